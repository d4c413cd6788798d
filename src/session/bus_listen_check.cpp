/*
 * Runs a bus listening check and records each step as a pass or a fail in a LinkCheckGroup.
 * listenToBus opens the port without an address, with a word counter on OnLogData, and pumps the
 * engine for kListenCheckMs before closing. judgeActivity then grades the words heard, and
 * joinAsSlave tries to obtain an address only when command words were seen. Any exception, from
 * the session's construction on, becomes a failure that points at the port name.
 */
#include "session/bus_listen_check.h"

#include <fmt/format.h>

#include <exception>
#include <set>

#include "bus/bus_word.h"
#include "platform/texts.h"
#include "session/link_session.h"

namespace zelbus::session {

namespace {

template <typename... Fields>
std::string format(const char* text, const Fields&... fields) {
  // fmt::runtime lets the translated texts from ZT serve as formats, checked when formatting
  // rather than at compile time.
  return fmt::format(fmt::runtime(text), fields...);
}

struct Heard {
  std::uint64_t words = 0;
  // The addresses the master called (its command words).
  std::set<std::uint8_t> called;
};

// The link's failure text: opening it as a slave says why the transport did not open.
std::string openingFailure(LinkSession& session) {
  // Called after OpenMaster failed; when this open succeeds, the link is closed again and a
  // generic text is returned.
  try {
    session.open();
  } catch (const std::exception& e) {
    return e.what();
  }
  session.engine().CloseLink();
  return ZT("le port ne s'ouvre pas");
}

void judgeActivity(const Heard& heard, LinkCheckGroup& group) {
  const double seconds = kListenCheckMs / 1000.0;
  if (heard.words == 0) {
    group.fail(format(ZT("Aucune activité sur le bus en {} s"), seconds),
               ZT("Vérifiez le câblage et l'alimentation du bus, et qu'un afficheur maître "
                  "tourne ; sans afficheur maître, le PC peut être le maître"));
    return;
  }
  group.pass(format(ZT("Activité sur le bus : {} mots en {} s"), heard.words, seconds));
  // Words without any command word mean the port loses the bit that marks command words.
  if (heard.called.empty())
    group.fail(ZT("Aucun appel du maître : aucun mot n'a son neuvième bit"),
               ZT("Le port ne rend pas le neuvième bit ; utilisez un port série natif (UART "
                  "16550) ou l'interface USB Zelbus"));
  else
    group.pass(format(ZT("Appels du maître : {} adresses appelées"), heard.called.size()));
}

void joinAsSlave(LinkSession& session, LinkCheckGroup& group) {
  try {
    session.open();
  } catch (const std::exception& e) {
    group.fail(format(ZT("Pas d'adresse obtenue : {}"), e.what()),
               ZT("Le maître n'a pas d'adresse libre à donner, ou les réponses du PC ne lui "
                  "parviennent pas : vérifiez le câblage dans les deux sens"));
    return;
  }
  group.pass(format(ZT("Adresse obtenue : {}"), session.engine().DisplayChannel()));
  // Only a successful open makes the group usable; the link is closed straight after.
  group.usable = true;
  session.engine().CloseLink();
}

}  // namespace

LinkCheckGroup listenToBus(const std::string& port) {
  LinkCheckGroup group{format(ZT("Écoute du bus sur {}"), port), {}, false};
  try {
    LinkSession session(port, false);
    TZelbusComm& engine = session.engine();
    Heard heard;
    engine.OnLogData = [&heard](TZelbusComm&, std::uint16_t raw) {
      const BusWord word(raw);
      ++heard.words;
      // Command word values are the addresses the master polled; the set keeps each one once.
      if (word.isCommand()) heard.called.insert(word.value());
    };
    if (!engine.OpenMaster()) {
      group.fail(openingFailure(session), ZT("Corrigez d'abord ce que disent les lignes "
                                             "ci-dessus"));
      return group;
    }
    if (engine.IsUSBInBoot()) {
      engine.CloseLink();
      group.fail(ZT("L'interface USB attend dans son chargeur d'amorçage"),
                 ZT("Rechargez son micrologiciel : zelbus fw box-update"));
      return group;
    }
    Clock& clock = session.clock();
    const std::int64_t deadline = clock.monotonicMs() + kListenCheckMs;
    while (clock.monotonicMs() < deadline) engine.PumpOnce();
    engine.CloseLink();
    // Cleared before joinAsSlave: words of the join are not counted, and the callback holding a
    // reference to heard is removed.
    engine.OnLogData = nullptr;
    judgeActivity(heard, group);
    // Only the master gives addresses: without its calls there is none to ask for.
    if (!heard.called.empty()) joinAsSlave(session, group);
  } catch (const std::exception& e) {
    group.fail(e.what(), ZT("Vérifiez le nom du port"));
  }
  return group;
}

}  // namespace zelbus::session
