/*
 * Registers the "sub" and "mem" commands, whose four verbs read or write one 16-bit word on a bus
 * channel: a sub-channel by index, or a memory word by address. Each verb parses its numbers first
 * and only then builds a ChannelAccess, so a bad argument fails before the link is opened.
 * ChannelAccess opens the link and points a TZelbusListener at the channel. The verb then makes
 * its one call on that listener and prints the channel as three digits and the word in hex and
 * decimal.
 */
#include <fmt/format.h>

#include <memory>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/link_session.h"
#include "link/zelbus_socket.h"

namespace zelbus::cli {

namespace {

// Every number stays text until a verb parses it with its own bound.
struct AccessOptions {
  std::string port = "sim:";
  std::string channel;
  std::string where;  // sub-channel index, or memory address
  std::string value;
};

// An open link and a listener on the channel, reading afresh every time.
struct ChannelAccess {
  // Members are built in declaration order, so a bad CHANNEL throws before the link session is
  // created.
  explicit ChannelAccess(const AccessOptions& options)
      : channel(parseNumber(options.channel, "canal", address::kLastChannel)),
        session(options.port, false) {
    openLink(session);
    session.engine().RaiseSubErrors = true;
    listener.SetChannel(channel);
    listener.ReadOnce = false;
    listener.setZelbusComm(&session.engine());
  }
  // The body runs before any member is destroyed, so the listener is detached while the engine of
  // session still exists.
  ~ChannelAccess() { listener.setZelbusComm(nullptr); }

  int channel;
  LinkSession session;
  TZelbusListener listener;
};

void subGet(const AccessOptions& options) {
  // The index is bounded to 0..kCount-1 before the link opens.
  const int index = parseNumber(options.where, "sous-canal", sub_channel::kCount - 1);
  ChannelAccess access(options);
  // Readability depends on both the channel and the index and is checked before any read on the
  // bus.
  if (!sub_channel::readable(access.channel, index))
    throw std::runtime_error(
        fmt::format("Le sous-canal {} du canal {} n'est pas lisible", index, access.channel));
  const std::uint16_t value = access.listener.ReadSub(index);
  fmt::print("canal {:03d} sous-canal {} = {:04X}h ({})\n", access.channel, index, value, value);
}

void subSet(const AccessOptions& options) {
  const int index = parseNumber(options.where, "sous-canal", sub_channel::kCount - 1);
  // Bounded at 0xFFFF, so the 16-bit cast below keeps the value whole.
  const int value = parseNumber(options.value, "valeur", 0xFFFF);
  ChannelAccess access(options);
  if (!sub_channel::writable(access.channel, index))
    throw std::runtime_error(
        fmt::format("Le sous-canal {} du canal {} n'est pas modifiable", index, access.channel));
  access.listener.WriteSub(index, static_cast<std::uint16_t>(value));
  // E.g. a value of 6699 prints as "1A2Bh (6699)".
  fmt::print("canal {:03d} sous-canal {} := {:04X}h ({})\n", access.channel, index, value, value);
}

std::string zoneName(int address) {
  // Names the word in the listener's read and write calls, e.g. address 256 gives "la mémoire
  // 0100h".
  return fmt::format("la mémoire {:04X}h", address);
}

void memRead(const AccessOptions& options) {
  const int address = parseNumber(options.where, "adresse", 0xFFFF);
  ChannelAccess access(options);
  const std::uint16_t value =
      access.listener.ReadMemory(static_cast<std::uint16_t>(address), zoneName(address));
  fmt::print("canal {:03d} mémoire {:04X}h = {:04X}h ({})\n", access.channel, address, value,
             value);
}

void memWrite(const AccessOptions& options) {
  const int address = parseNumber(options.where, "adresse", 0xFFFF);
  const int value = parseNumber(options.value, "valeur", 0xFFFF);
  ChannelAccess access(options);
  access.listener.WriteMemory(static_cast<std::uint16_t>(address),
                              static_cast<std::uint16_t>(value), zoneName(address));
  fmt::print("canal {:03d} mémoire {:04X}h := {:04X}h ({})\n", access.channel, address, value,
             value);
}

// whereName is the name of the second positional, INDEX or ADDRESS, and the options are shared
// with the callback so they outlive this function.
CLI::App* addAccess(CLI::App& parent, const char* name, const char* help, const char* whereName,
                    bool withValue, void (*run)(const AccessOptions&)) {
  auto options = std::make_shared<AccessOptions>();
  auto* command = parent.add_subcommand(name, help);
  command
      ->add_option("--port", options->port,
                   "Port : /dev/ttyS0, sim:, sim:FICHIER ou play:FICHIER.tss")
      ->capture_default_str();
  command->add_option("CHANNEL", options->channel, "Canal (21..238) ou adresse d'afficheur")
      ->required();
  command->add_option(whereName, options->where, "Décimal, 0x… ou …h")->required();
  if (withValue)
    command->add_option("VALUE", options->value, "Valeur 0..65535 (décimal, 0x… ou …h)")
        ->required();
  command->callback([options, run] { run(*options); });
  return command;
}

}  // namespace

void addSubCommand(CLI::App& app) {
  auto* sub = app.add_subcommand("sub", "Lit ou écrit un sous-canal d'un canal");
  sub->require_subcommand(1);
  addAccess(*sub, "get", "Lit un sous-canal", "INDEX", false, subGet);
  addAccess(*sub, "set", "Écrit un sous-canal", "INDEX", true, subSet);
  auto* mem = app.add_subcommand("mem", "Lit ou écrit un mot de la mémoire d'un instrument");
  mem->require_subcommand(1);
  addAccess(*mem, "read", "Lit un mot de mémoire", "ADDRESS", false, memRead);
  addAccess(*mem, "write", "Écrit un mot de mémoire", "ADDRESS", true, memWrite);
}

}  // namespace zelbus::cli
