/*
 * Adds the box command with show and set subcommands for the instrument IDs kWiFiBoxId and
 * kGatewayId, and both refuse any other ID. show reads every parameter through ReadBox and prints
 * them by section, with the datalogger and NMEA2000 sections only when ShowsDatalogger or
 * ShowsNmea2000 accepts the ID. set checks the parameter name and value against the BoxSetting
 * list and plans the change from the current spies. It asks for confirmation when the plan carries
 * one, applies the writes, then reads the value back or lists what was written.
 */
#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "box/box_page.h"
#include "box/box_settings.h"
#include "cli/commands.h"
#include "cli/instrument_session.h"
#include "cli/terminal_question.h"

namespace zelbus::cli {

namespace {

using namespace zelbus::box;

struct BoxOptions {
  InstrumentOptions instrument;
  std::string parameter;
  std::string value;
  bool yes = false;
};

// Throws with the session caption when the instrument's ID is neither box ID, so the code after it
// can assume a box.
void requireBox(const InstrumentSession& session) {
  const int id = session.instrument().ID;
  if (id != kWiFiBoxId && id != kGatewayId)
    throw std::runtime_error(
        fmt::format("{} n'est ni un boîtier WiFi (ID 55) ni une passerelle NMEA2000 (ID 71)",
                    session.caption()));
}

// Lines separated by CR LF, each under the first.
std::string lines(std::string_view text, std::string_view indent) {
  std::string result;
  // Each CR LF ends a line. The last piece, found when find returns npos, runs to the end because
  // substr clamps the length, so "a\r\nb" with indent "  " gives "  a\n  b\n".
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("\r\n", start);
    result += std::string(indent) + std::string(text.substr(start, end - start)) + "\n";
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return result;
}

std::string item(const Choice& choice, const std::optional<int>& selected) {
  // An empty selection shows as (aucun), and a present index is used as it is on the choice's item
  // list.
  return selected ? choice.items[*selected] : "(aucun)";
}

void printHinted(std::string_view label, std::string_view value, std::string_view hint) {
  fmt::print("  {} {}\n", label, value);
  // An empty hint prints nothing, not an indented blank line.
  if (!hint.empty()) fmt::print("{}", lines(hint, "      "));
}

void printBox(const BoxView& view, int id) {
  const IdentificationView& identification = view.identification;
  fmt::print("Identification\n");
  fmt::print("  {}\n  {}\n  {}\n", identification.mac, identification.version,
             identification.deviceId);
  fmt::print("  SSID : {}\n  WPA : {}\n", identification.ssid, identification.wpaKey);

  fmt::print("Network\n");
  for (std::size_t i = 0; i < IpAddressSpies().size(); ++i)
    fmt::print("  {} {}\n", IpAddressSpies()[i].label, view.network.addresses[i]);

  fmt::print("Port\n");
  for (std::size_t i = 0; i < PortSpies().size(); ++i)
    fmt::print("  {} : {}\n", PortSpies()[i].hint, view.ports.ports[i]);

  fmt::print("Protocol IP\n");
  for (std::size_t bit = 0; bit < kProtocolCount; ++bit)
    fmt::print("  [{}]{}\n", view.protocol.flags[bit] ? "x" : " ", ProtocolNames()[bit]);

  const WiFiView& wifi = view.wifi;
  fmt::print("WiFi\n");
  fmt::print("  [{}] {}\n", wifi.power ? "x" : " ", wifi.powerCaption);
  printHinted("DHCP mode :", item(DhcpChoice(), wifi.dhcp), wifi.dhcpHint);
  printHinted("Associating :", item(JoinChoice(), wifi.join), wifi.joinHint);
  printHinted("Authentification :", item(AuthChoice(), wifi.auth), wifi.authHint);
  fmt::print("  Channel : {}  {}\n", item(ChannelChoice(), wifi.channel), wifi.frequency);

  const NmeaView& nmea = view.nmea;
  fmt::print("NMEA\n");
  fmt::print("  Time out NMEA In (sec) : {}\n", SecondsText(nmea.refresh));
  fmt::print("  Time out slow reload (sec) : {}\n", SecondsText(nmea.slowReload));
  fmt::print("  Time out fast reload (sec) : {}\n", SecondsText(nmea.fastReload));
  fmt::print("  Baudrate NMEA Out : {}\n", item(BaudChoice(), nmea.baud));

  if (ShowsDatalogger(id)) {
    const DataloggerView& logger = view.datalogger;
    fmt::print("Datalogger\n");
    fmt::print("  {}\n  {}\n", logger.size, logger.used);
    // The bar has 20 cells, one per 5 %: progress 65 gives 13 '#' padded to 20.
    if (logger.progress)
      fmt::print("  [{:<20}] {} %\n", std::string(*logger.progress / 5, '#'), *logger.progress);
    fmt::print("  Data input : {}\n", item(SourceChoice(), logger.source));
    fmt::print("  File format : {}\n", item(FormatChoice(), logger.format));
    fmt::print("  File duration : {} minutes\n", logger.duration);
  }
  if (ShowsNmea2000(id)) {
    const Nmea2000View& n2k = view.nmea2000;
    fmt::print("NMEA2000\n");
    fmt::print("  {}\n  {}\n", n2k.pgnUse, n2k.databaseVersion);
    for (std::size_t i = 0; i < InstanceSpies().size(); ++i)
      fmt::print("  {} : {}\n", InstanceSpies()[i].hint, n2k.instances[i]);
  }
}

void boxShow(const BoxOptions& options) {
  InstrumentSession session(options.instrument);
  requireBox(session);
  const int id = session.instrument().ID;
  printBox(ReadBox(session.spies(), id), id);
}

void boxSet(const BoxOptions& options) {
  // The arguments are checked before the session opens, so a wrong name or value fails without
  // touching the bus. An unknown name lists every known one, separated by commas.
  const BoxSetting* setting = FindBoxSetting(options.parameter);
  if (!setting) {
    std::string names;
    for (const BoxSetting& s : BoxSettings())
      names += std::string(names.empty() ? "" : ", ") + s.name;
    throw std::invalid_argument(
        fmt::format("paramètre « {} » inconnu : {} attendu", options.parameter, names));
  }
  if (setting->takesValue && options.value.empty())
    throw std::invalid_argument(
        fmt::format("{} : une valeur est attendue ({})", setting->name, setting->values));
  if (!setting->takesValue && !options.value.empty())
    throw std::invalid_argument(fmt::format("{} ne prend pas de valeur", setting->name));

  InstrumentSession session(options.instrument);
  requireBox(session);
  // A setting that SettingShownFor rejects for this ID is refused before anything is planned.
  if (!SettingShownFor(*setting, session.instrument().ID))
    throw std::runtime_error(
        fmt::format("{} : paramètre absent de {}", setting->name, session.caption()));
  NamedSpies& spies = session.spies();
  const SettingChange change = setting->plan(spies, options.value);
  if (setting->takesValue)
    fmt::print("{} : {} -> {}\n", setting->name, change.oldText, change.newText);
  else
    fmt::print("{}\n", setting->label);
  // A plan with no writes changes nothing, so no question is asked and nothing is written.
  if (change.writes.empty()) {
    fmt::print("rien à écrire\n");
    return;
  }
  if (change.confirmation && !options.yes) {
    // The confirmation text uses CR LF line ends, which become LF for the terminal. --yes skips
    // the question, and a no answer aborts with an error before any write.
    std::string question(*change.confirmation);
    for (std::size_t at; (at = question.find("\r\n")) != std::string::npos;)
      question.replace(at, 2, "\n");
    if (!AskYes(question)) throw std::runtime_error("commande abandonnée");
  }
  if (!ApplySettingChange(spies, change))
    throw std::runtime_error(fmt::format("{} : l'écriture a échoué", setting->name));
  // A readBack setting prints the value read again after the write; the others print each spy and
  // the value written to it.
  if (setting->readBack) {
    fmt::print("relu : {}\n", setting->current(spies));
  } else {
    for (const auto& [spy, value] : change.writes) fmt::print("écrit : {} := {}\n", spy, value);
  }
}

}  // namespace

void addBoxCommand(CLI::App& app) {
  auto* box = app.add_subcommand(
      "box", "Paramètres du boîtier WiFi NMEA (ID 55) et de la passerelle NMEA2000 (ID 71)");
  box->require_subcommand(1);

  // Each subcommand's options live in a shared_ptr held by its callback, because CLI11 writes
  // parsed values through references into them and they must outlive this function.
  auto showOptions = std::make_shared<BoxOptions>();
  auto* show = box->add_subcommand("show", "Lit et affiche tous les paramètres (« Lecture »)");
  addInstrumentOptions(*show, showOptions->instrument);
  show->callback([showOptions] { boxShow(*showOptions); });

  auto setOptions = std::make_shared<BoxOptions>();
  std::string help = "Change un paramètre :";
  for (const BoxSetting& setting : BoxSettings())
    help += fmt::format("\n  {}{}", setting.name,
                        setting.takesValue ? fmt::format(" ({})", setting.values) : "");
  auto* set = box->add_subcommand("set", help);
  addInstrumentOptions(*set, setOptions->instrument);
  set->add_option("PARAMETER", setOptions->parameter, "Le paramètre")->required();
  set->add_option("VALUE", setOptions->value, "Sa nouvelle valeur");
  set->add_flag("--yes", setOptions->yes, "Sans question sur le terminal");
  set->callback([setOptions] { boxSet(*setOptions); });
}

}  // namespace zelbus::cli
