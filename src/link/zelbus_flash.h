#pragma once

#include <string>

#include "link/zelbus_comm.h"
#include "platform/texts.h"

namespace zelbus {

// The link engine with the PC as the bus master: no display drives the bus (or the display
// master is silenced to be reprogrammed), so the PC enumerates the network, polls it, asks
// identities and carries sub-channel traffic itself, every request going on the bus at once as
// command and data words. The uploads are the plain engine's.
class TZelbusFlash : public TZelbusComm {
 public:
  TZelbusFlash(Clock& clock, Dispatcher& dispatcher, PortOpener& ports);

  std::string ChannelMsg = ZT("Enumération des canaux %2.2d%%");
  std::string FlashKillMsg = ZT("Le maitre n'a pas été neutralisé");
  std::string FlashAd0Msg = ZT("Recherche d'instrument programmable à l'adresse 0");
  // A display master drives the bus and NoKillMaster leaves it alone: the PC's polls would
  // collide with its own, and the listing would show nothing true.
  std::string ErrMasterActive = ZT(
      "Un maître est actif sur le bus : le PC ne peut pas énumérer le réseau sans le neutraliser");
  // The opening does not enumerate the network.
  bool NoBuildListOnOpen = false;
  // The opening leaves a display master alone.
  bool NoKillMaster = false;

  bool OpenLink() override;
  void CreateList() override;
  int GetZelbusID(int channel, Identity& identity) override;
  bool GetSch(TZelbusSocket* endpoint, int index) override;
  bool SetSch(TZelbusSocket* endpoint, int index, std::uint16_t value) override;
  bool SendNetworkCommand(std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) override;
  void DataReceived(const std::uint8_t* buffer, std::size_t length) override;
  void BuildFlashSlaves() override;
  // One pass of the polling cycle: one talker, two displays, five channels.
  void PollListenerIDs() override;
  bool isFlashEngine() const override { return true; }

  // Enumerates the network as master; raises FlashKillMsg when a display master stays active,
  // ErrMasterActive when one is active and NoKillMaster is set.
  void BuildNetworkList();
  // Silences a display master with bursts of data word 0; true when the bus is quiet.
  bool NeutraliseMaster();

 protected:
  void resetRoundRobins() override;
  void subChannelSeen(int channel, int index, bool write) override;

 private:
  // The steps of the identity reply: the query's echo, the echoed channel, ID, Version,
  // BufferSize.
  enum class IdentityStep {
    kIdle = 0,
    kQuery = 10,
    kChannel = 20,
    kId = 30,
    kVersion = 40,
    kBufferSize = 50
  };

  void parseIdentity(BusWord word);
  bool subChannelRequest(TZelbusSocket& endpoint, int index, bool write,
                         const RequestStream& request);
  void openMasterTransport();
  // Runs engine steps for `ms`, or until `done` holds.
  template <typename Done>
  void pumpFor(std::int64_t ms, Done done);
  void pumpFor(std::int64_t ms);
  void progress(const std::string& pattern, int percent);
  void pollDisplays();
  void pollChannels();

  IdentityStep identityStep_ = IdentityStep::kIdle;
  bool identityFailed_ = true;
  Identity identityReply_;
  Identity identityResult_;

  // The sub-channel request waiting for its reply on the bus.
  struct PendingSub {
    int channel = -1;
    int index = -1;
    bool write = false;
  };
  PendingSub pendingSub_;
  bool subPending_ = false;

  // The closing poll of an enumeration came back: every earlier reply has been heard.
  bool awaitingEnumerationEnd_ = false;

  std::size_t talkerPosition_ = 0;
  std::size_t displayPosition_ = 0;
  std::size_t channelPosition_ = 0;
};

}  // namespace zelbus
