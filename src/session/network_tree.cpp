/*
 * Builds the network view's tree from the engine's picture and the instrument database, and keeps
 * its channel captions current. build clears the tree and adds a top node for a station answering
 * at address 0 and for each display address. It then gives every listed channel a node under its
 * instrument node, the display node or one shared "Instrument inconnu" node, creating instrument
 * nodes as needed. Each channel node owns a listener on the engine whose data rewrites its caption
 * and is passed on through OnCaptionChange. Structure changes go through changed, which stays
 * silent while building_ is set, so a build sends one OnStructureChange at its end.
 */
#include "session/network_tree.h"

#include <fmt/format.h>

#include <algorithm>

#include "database/language.h"
#include "platform/text_1252.h"
#include "platform/texts.h"

namespace zelbus::session {

namespace {

// An instrument whose French name starts with this mark is beta, and withoutBeta strips it from
// captions.
constexpr std::string_view kBetaMark = "BETA_";
// The identity byte of a display that is no instrument.
constexpr std::uint8_t kNoInstrumentId = 33;
// Sub-channels of a channel's instrument that tell which NMEA input it is.
constexpr int kNmeaInputIndex = 25;
constexpr int kNmeaSecondIndex = 26;
// Sub-channels of the display reporting on channel 184: a write of 0 to 22 asks, 23 answers
// the display's address (65535: none).
constexpr int kDisplayQueryIndex = 22;
constexpr int kDisplayAnswerIndex = 23;
constexpr std::uint8_t kReportingDisplayId = 16;

// Beta status is read from the French name only, whatever the current language.
bool isBeta(const TDBInstrument& instrument) {
  return NameIn(instrument.Names, language::kFrench).starts_with(kBetaMark);
}

// The search restarts after each erase, so every occurrence goes: "BETA_xBETA_y" becomes "xy".
std::string withoutBeta(std::string caption) {
  for (auto at = caption.find(kBetaMark); at != std::string::npos; at = caption.find(kBetaMark))
    caption.erase(at, kBetaMark.size());
  return caption;
}

bool declaresPlain(const TDBInstrument& instrument, int channel) {
  return std::ranges::find(instrument.ChannelList, channel) != instrument.ChannelList.end();
}

// A grayed declaration sits in the same ChannelList as the channel plus kGrayedChannel.
bool declaresGrayed(const TDBInstrument& instrument, int channel) {
  return std::ranges::find(instrument.ChannelList, channel + TDBInstrument::kGrayedChannel) !=
         instrument.ChannelList.end();
}

// Each entry is taken modulo 256, sorted and deduplicated, so findInstrumentNode compares two
// instruments' declared channels whatever their order in the list.
std::vector<int> channelSet(const TDBInstrument& instrument) {
  std::vector<int> channels;
  for (const int entry : instrument.ChannelList) channels.push_back(entry % 256);
  std::ranges::sort(channels);
  channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
  return channels;
}

// The slave list is keyed by the decimal text of the address, hence the to_string lookup.
const FlashSlave* slaveAt(const TZelbusComm& engine, int node) {
  const auto found = engine.FlashSlaves().find(std::to_string(node));
  return found == engine.FlashSlaves().end() ? nullptr : &found->second;
}

// The version text of the PC's own node: the box's firmware over USB, the driver's otherwise.
std::string ownVersion(TZelbusComm& engine) {
  if (!engine.IsUSB()) return engine.DriverVersion();
  const int version = engine.BoxVersion();
  // The box version is in tenths: 23 gives "2.3".
  return fmt::format("{}.{}", version / 10, version % 10);
}

}  // namespace

// Identifies a node from its kind and numbers. A channel node adds its parent's key, so channel 12
// under display 5 gives "display 5/channel 12". Every unknown-instrument node gives the same
// "unknown".
std::string TreeNode::key() const {
  switch (kind) {
    case NodeKind::kInstrument:
      return fmt::format("instrument {} {} {}", number, instrument->ID, instrument->Version);
    case NodeKind::kOwnNode: return fmt::format("pc {}", number);
    case NodeKind::kDisplay: return fmt::format("display {}", number);
    case NodeKind::kUnknownInstrument: return "unknown";
    case NodeKind::kChannel:
      return fmt::format("{}/channel {}", parent ? parent->key() : std::string(), number);
  }
  return {};
}

// The default prefix is the number in at least two hex digits: 10 gives "(0ah) ".
NetworkTree::NetworkTree(TZelbusDB& database, Clock& clock)
    : Prefix([](int number) { return fmt::format("({:02x}h) ", number); }),
      database_(database),
      clock_(clock) {}

NetworkTree::~NetworkTree() {
  // Listeners let go of the engine before the nodes go; no view is told any more.
  OnStructureChange = nullptr;
  OnCaptionChange = nullptr;
  clear();
}

// Notices are held back while building_ is set; build's Done guard sends a single one once the
// build ends.
void NetworkTree::changed() {
  if (!building_ && OnStructureChange) OnStructureChange();
}

const TDBInstrument* NetworkTree::displayInstrument() const {
  const TreeNode* node = findDisplayNode();
  return node ? node->instrument.get() : nullptr;
}

TreeNode& NetworkTree::addTop(std::unique_ptr<TreeNode> node) {
  roots_.push_back(std::move(node));
  return *roots_.back();
}

// The parent pointer set here is what key, statisticsMenu and the display move in build use to
// walk upward.
TreeNode& NetworkTree::addChild(TreeNode& parent, std::unique_ptr<TreeNode> node) {
  node->parent = &parent;
  parent.children.push_back(std::move(node));
  return *parent.children.back();
}

// The version is in tenths: 23 gives " v2.3". It is shown whenever the prefix is, and otherwise
// only when the record carries a bus node.
std::string NetworkTree::instrumentCaption(const TDBInstrument& instrument, bool withPrefix) const {
  std::string caption = withPrefix ? Prefix(instrument.NodeNumber) : std::string();
  caption += text1252::toUtf8(instrument.GetName());
  if (withPrefix || instrument.BusNode)
    caption += fmt::format(" v{:.1f}", instrument.Version / 10.0);
  return caption;
}

std::unique_ptr<TreeNode> NetworkTree::instrumentNode(const TDBInstrument& record,
                                                      bool withPrefix) const {
  auto node = std::make_unique<TreeNode>();
  node->kind = NodeKind::kInstrument;
  node->number = record.NodeNumber;
  // The node owns a separate TDBInstrument filled by Assign, while build keeps writing NodeNumber
  // and BusNode into the database record for each new address.
  node->instrument = std::make_unique<TDBInstrument>();
  node->instrument->Assign(record);
  node->caption = instrumentCaption(record, withPrefix);
  // A KindIndex outside the kinds list, negative included, falls back to the plain image.
  const bool hasKind =
      record.KindIndex >= 0 && record.KindIndex < static_cast<int>(database_.Kinds.size());
  node->image = hasKind ? database_.Kinds[record.KindIndex]->ImageIndex : Images.plain();
  node->state = record.Flashable ? kStateFlashable : kStateNormal;
  return node;
}

std::unique_ptr<TreeNode> NetworkTree::plainNode(NodeKind kind, int number, std::string caption,
                                                 int image) const {
  auto node = std::make_unique<TreeNode>();
  node->kind = kind;
  node->number = number;
  node->caption = std::move(caption);
  node->image = image;
  return node;
}

// Reads ownVersion_, the version stored by the last build, and shows the low-voltage warning only
// over USB.
std::string NetworkTree::ownNodeCaption(const TZelbusComm& engine, bool lowVoltage) const {
  std::string caption = Prefix(engine.DisplayChannel());
  if (engine.IsUSB()) {
    caption += fmt::format(fmt::runtime(ZT("Interface USB Zelbus v{}")), ownVersion_);
    if (lowVoltage) caption += ZT(" -Tension bus faible-");
  } else {
    caption += fmt::format(fmt::runtime(ZT("Serial PC-Driver v{}")), ownVersion_);
  }
  return caption;
}

void NetworkTree::build(TZelbusComm& engine) {
  // The view lets go of the old nodes before the build's waits, and takes the new ones once.
  clear();
  building_ = true;
  // This guard clears building_ and sends the one structure notice on every exit from build,
  // including a throw from an engine call below.
  struct Done {
    NetworkTree& tree;
    ~Done() {
      tree.building_ = false;
      tree.changed();
    }
  } done{*this};
  // Stored once per build, before any own-node caption is made from it.
  ownVersion_ = ownVersion(engine);
  // Writes the address and the slave into the database's own record before making the node from
  // it. It returns null when the database has no instrument with that identity, so the caller
  // falls back to a plain node.
  const auto instrumentAt = [&](int node, const FlashSlave& slave) -> std::unique_ptr<TreeNode> {
    TDBInstrument* record = database_.FindInstrument(slave.identity.id, slave.identity.version);
    if (!record) return nullptr;
    record->NodeNumber = node;
    record->BusNode = slave;
    return instrumentNode(*record, true);
  };
  const std::string display = ZT("Afficheur");

  // Address 0 gets a top node only when a slave answered there: an instrument node if the database
  // knows it, else "(00h) Afficheur".
  if (const FlashSlave* slave = slaveAt(engine, 0)) {
    auto node = instrumentAt(0, *slave);
    addTop(node ? std::move(node)
                : plainNode(NodeKind::kDisplay, 0, Prefix(0) + display, Images.plain()));
  }
  // For each display address, an instrument node is made when a slave there has an identity other
  // than kNoInstrumentId and the database knows it. Otherwise the engine's own display channel
  // becomes the PC's node, and any other address a plain display node.
  for (const auto& [key, address] : engine.DispChannels()) {
    const FlashSlave* slave = slaveAt(engine, address);
    std::unique_ptr<TreeNode> node;
    if (slave && slave->identity.id != kNoInstrumentId) node = instrumentAt(address, *slave);
    if (!node && address == engine.DisplayChannel()) {
      node =
          plainNode(NodeKind::kOwnNode, address, ownNodeCaption(engine, false), Images.ownNode());
      // The PC's own node is marked flashable only over USB.
      node->state = engine.IsUSB() ? kStateFlashable : kStateNormal;
    } else if (!node) {
      node = plainNode(NodeKind::kDisplay, address, Prefix(address) + display, Images.plain());
    }
    addTop(std::move(node));
  }

  // One listener serves every sub-channel read in the loop and is moved from channel to channel by
  // SetChannel.
  TZelbusListener probe;
  probe.ReadOnce = false;
  probe.setZelbusComm(&engine);
  for (const auto& [key, channel] : engine.Channels()) {
    const FlashSlave* slave = slaveAt(engine, channel);
    TDBInstrument* instrument = nullptr;
    std::string reportedDisplay;
    // On the display-report channel, writing 0 to sub-channel 22 makes sub-channel 23 hold a
    // display address. The caption built from it names that display's top node, which is moved
    // below. Without a slave, the database is searched for identity 16 with version 0 when the
    // answer is 65535, and version 14 otherwise.
    if (channel == kDisplayReportChannel) {
      probe.SetChannel(channel);
      probe.WriteSub(kDisplayQueryIndex, 0);
      const std::uint16_t answer = probe.ReadSub(kDisplayAnswerIndex);
      // An answer of 10 gives "(0ah) Afficheur", the same text a plain display node at that
      // address got above.
      reportedDisplay = Prefix(answer) + display;
      if (!slave)
        instrument = database_.FindInstrument(kReportingDisplayId, answer == 0xFFFF ? 0 : 14);
    } else if (!slave) {
      instrument = database_.FindInstrumentByChannel(channel);
    }
    // A slave's identity takes precedence over any lookup above. For NMEA instruments, sub-channel
    // 25 is read, and 26 only when 25 could not be, so findInstrumentNode can tell apart
    // instruments of the same type.
    if (slave) {
      instrument = database_.FindInstrument(slave->identity.id, slave->identity.version);
      if (instrument && instrument->HasNMEAInput) {
        probe.SetChannel(channel);
        instrument->SubValue25 = readOrNotRead(engine, probe, kNmeaInputIndex);
        if (instrument->SubValue25 == TDBInstrument::kNotRead)
          instrument->SubValue26 = readOrNotRead(engine, probe, kNmeaSecondIndex);
      }
    }
    // instrument points at the database record itself. BusNode is reset when no slave answered, so
    // that a slave written for an earlier channel does not stay on the record.
    if (instrument) {
      instrument->NodeNumber = channel;
      instrument->BusNode = slave ? std::optional<FlashSlave>(*slave) : std::nullopt;
    }
    TreeNode* added = addChannelNode(engine, instrument, false, channel);
    // Only the display-report channel, and only when a node was added for it, goes on to the
    // display move.
    if (reportedDisplay.empty() || !added) continue;
    const auto moved = std::ranges::find_if(
        roots_, [&](const auto& node) { return node->caption == reportedDisplay; });
    if (moved == roots_.end()) continue;
    // The unique_ptr keeps the display node alive between its removal from roots_ and its
    // re-insertion.
    std::unique_ptr<TreeNode> node = std::move(*moved);
    roots_.erase(moved);
    node->image = Images.noPicture();
    // The node may be the display the new node hangs under: it then stays where it was.
    if (node.get() == added || node.get() == added->parent) {
      // The node goes back among the top nodes, at the end.
      roots_.push_back(std::move(node));
      continue;
    }
    addChild(*added, std::move(node));
    // The view is told after each display has been hung under a channel.
    if (OnCollapse) OnCollapse();
  }
}

// Returns the sub-channel's value when GetSch succeeds, and kNotRead when it returns false or
// throws.
std::int32_t NetworkTree::readOrNotRead(TZelbusComm& engine, TZelbusListener& probe, int index) {
  try {
    if (engine.GetSch(&probe, index)) return probe.subChannel(index);
  } catch (const std::exception&) {
    // Which NMEA input an instrument uses only refines the view: the build goes on.
  }
  return TDBInstrument::kNotRead;
}

// The callbacks below capture a reference to the TreeNode, not its unique_ptr. That reference
// stays valid when vectors grow or when build moves a display subtree, because the node itself
// never moves.
TreeNode& NetworkTree::addChannel(TZelbusComm& engine, TreeNode& parent, int channel, int overlay) {
  auto node = std::make_unique<TreeNode>();
  node->kind = NodeKind::kChannel;
  node->number = channel;
  node->overlay = overlay;
  const TDBChannel* known = database_.FindChannel(static_cast<std::uint8_t>(channel));
  node->image = known && known->ImageIndex >= 0 ? known->ImageIndex : Images.plain();
  node->listener = std::make_unique<TZelbusListener>();
  TZelbusListener& listener = *node->listener;
  listener.SetChannel(channel);
  TreeNode& added = addChild(parent, std::move(node));
  // Set only after addChild, since channelCaption reads the node's number and listener.
  added.caption = channelCaption(added);
  // The first word tells the value; later ones only when it changes.
  listener.OnReceiveData = [this, &added](TZelbusListener& sender, int, std::uint16_t) {
    sender.OnReceiveData = nullptr;
    sender.OnDataChange = [this, &added](TZelbusListener&, int, std::uint16_t) {
      updateCaption(added);
    };
    updateCaption(added);
  };
  // Attached last, so both the handlers and the caption are in place before the listener joins the
  // engine.
  listener.setZelbusComm(&engine);
  return added;
}

// The observer is told only when the text differs, so a repeated value causes no redraw.
void NetworkTree::updateCaption(TreeNode& node) {
  std::string caption = channelCaption(node);
  if (caption == node.caption) return;
  node.caption = std::move(caption);
  if (OnCaptionChange) OnCaptionChange(node);
}

// An unknown channel shows its raw word in hex: channel 12 holding 0x1a2 gives "(0ch) Canal
// inconnu..01a2".
std::string NetworkTree::channelCaption(const TreeNode& node) {
  const std::uint16_t data = node.listener->Data();
  TDBChannel* known = database_.FindChannel(static_cast<std::uint8_t>(node.number));
  if (!known)
    return Prefix(node.number) + fmt::format(fmt::runtime(ZT("Canal inconnu..{:04x}")), data);
  // Before the channel's first word, or once it has fallen silent, there is no value to convert.
  std::string value = "????";
  if (data != TZelbusSocket::kNoData && !node.listener->stale()) {
    // The converted text is read back from the channel record's DisplayText just after this call.
    known->RawToReal(data, ConversionContext{clock_, Units, CurrentLanguage()});
    value = text1252::toUtf8(known->DisplayText);
  }
  return Prefix(node.number) + text1252::toUtf8(known->GetName()) + ".." + value;
}

// An instrument gets overlay 2 when any of its channel children has an overlay of 0 or more (heard
// but undeclared, or declared but not yet heard), and -1 otherwise.
void NetworkTree::setOverlayFromChildren(TreeNode& node) const {
  node.overlay =
      std::ranges::any_of(node.children,
                          [](const auto& child) {
                            return child->kind == NodeKind::kChannel && child->overlay >= 0;
                          })
          ? 2
          : -1;
}

// The Told guard sends a structure notice on every return from this method, which changed mutes
// during build.
TreeNode* NetworkTree::addChannelNode(TZelbusComm& engine, const TDBInstrument* instrument,
                                      bool underDisplay, int channel) {
  struct Told {
    NetworkTree& tree;
    ~Told() { tree.changed(); }
  } told{*this};
  // A channel of no known instrument goes under the display node when asked, and otherwise under
  // the single "Instrument inconnu" node, created on first need.
  if (!instrument) {
    TreeNode* parent = underDisplay ? findDisplayNode() : nullptr;
    if (!parent) parent = unknownInstrumentNode();
    if (!parent)
      parent = &addTop(
          plainNode(NodeKind::kUnknownInstrument, -1, ZT("Instrument inconnu"), Images.plain()));
    return &addChannel(engine, *parent, channel, -1);
  }

  // The instrument already has a node, so its declared children for this channel become -1,
  // meaning heard. A channel declared plainly and not grayed already has its node, so none is
  // added and null is returned; build then skips the display move.
  if (TreeNode* parent = underDisplay ? findDisplayNode() : findInstrumentNode(*instrument)) {
    for (auto& child : parent->children)
      if (child->kind == NodeKind::kChannel && child->number == channel) child->overlay = -1;
    TreeNode* added = nullptr;
    const bool plainOnly =
        declaresPlain(*instrument, channel) && !declaresGrayed(*instrument, channel);
    if (underDisplay || !plainOnly) {
      const bool declared = underDisplay || declaresGrayed(*instrument, channel);
      added = &addChannel(engine, *parent, channel, declared ? -1 : 0);
    }
    if (parent->kind == NodeKind::kInstrument) setOverlayFromChildren(*parent);
    return added;
  }

  // A new instrument node is made. A heard channel it does not declare gets overlay 0. Every plain
  // declaration gets a node, and a grayed one only when it is the heard channel. For ChannelList
  // {10, 11} with 11 heard, channel 10 gets overlay 1 and 11 gets -1, and the instrument then gets
  // 2.
  TreeNode& node = addTop(instrumentNode(*instrument, false));
  TreeNode* added = nullptr;
  if (!declaresPlain(*instrument, channel) && !declaresGrayed(*instrument, channel))
    added = &addChannel(engine, node, channel, 0);
  for (const int entry : instrument->ChannelList) {
    const int declared = entry % 256;
    if (entry >= TDBInstrument::kGrayedChannel && declared != channel) continue;
    addChannel(engine, node, declared, declared == channel ? -1 : 1);
  }
  setOverlayFromChildren(node);
  // For a declared channel the instrument node is returned, so a display moved by build hangs
  // under the instrument.
  return added ? added : &node;
}

// A notice is sent only when there were nodes to remove.
void NetworkTree::clear() {
  const bool hadNodes = !roots_.empty();
  roots_.clear();
  if (hadNodes) changed();
}

// Every channel node at any depth is collected first, then updated from the last collected to the
// first.
void NetworkTree::refreshChannelCaptions() {
  std::vector<TreeNode*> channels;
  const auto collect = [&channels](auto& self, TreeNode& node) -> void {
    if (node.kind == NodeKind::kChannel) channels.push_back(&node);
    for (auto& child : node.children) self(self, *child);
  };
  for (auto& root : roots_) collect(collect, *root);
  for (auto node = channels.rbegin(); node != channels.rend(); ++node) updateCaption(**node);
}

// Matches an instrument node at kDisplayAddress, or a plain display node by its caption at that
// address.
TreeNode* NetworkTree::findDisplayNode() const {
  const std::string caption = Prefix(kDisplayAddress) + ZT("Afficheur");
  for (const auto& node : roots_)
    if ((node->instrument && node->instrument->NodeNumber == kDisplayAddress) ||
        node->caption == caption)
      return node.get();
  return nullptr;
}

// A match needs the same ID, Version and channel set. For NMEA instruments it also needs
// sub-channel 25 equal to the held NodeNumber, or, when 25 was not read, an equal sub-channel 26.
// With neither read, nothing matches and a new instrument node is made.
TreeNode* NetworkTree::findInstrumentNode(const TDBInstrument& instrument) const {
  const std::vector<int> channels = channelSet(instrument);
  for (const auto& node : roots_) {
    const TDBInstrument* held = node->instrument.get();
    if (!held || held->ID != instrument.ID || held->Version != instrument.Version ||
        channelSet(*held) != channels)
      continue;
    if (!instrument.HasNMEAInput) return node.get();
    if (instrument.SubValue25 != TDBInstrument::kNotRead) {
      if (held->NodeNumber == instrument.SubValue25) return node.get();
    } else if (instrument.SubValue26 != TDBInstrument::kNotRead &&
               held->SubValue26 == instrument.SubValue26) {
      return node.get();
    }
  }
  return nullptr;
}

TreeNode* NetworkTree::unknownInstrumentNode() const {
  for (const auto& node : roots_)
    if (node->kind == NodeKind::kUnknownInstrument) return node.get();
  return nullptr;
}

// Only searches channel nodes directly under a top node, not deeper ones.
TreeNode* NetworkTree::findChannelNode(int channel) const {
  for (const auto& root : roots_)
    for (const auto& child : root->children)
      if (child->kind == NodeKind::kChannel && child->number == channel) return child.get();
  return nullptr;
}

// Only top nodes are checked; the selected node counts as sleepable.
bool NetworkTree::allOtherNodesSleepable(const TreeNode* selected) const {
  return std::ranges::all_of(roots_, [selected](const auto& node) {
    if (node.get() == selected) return true;
    if (node->instrument) return node->instrument->Sleepable;
    // A display or an unknown instrument may not sleep; only the PC itself surely does.
    return node->kind == NodeKind::kOwnNode;
  });
}

// A newer firmware is any database instrument with the same ID and KindIndex, a higher Version
// other than 255, and no beta mark: version 23 is flagged when 25 exists.
NodeLook NetworkTree::look(const TreeNode& node) const {
  NodeLook look{.caption = node.caption, .state = node.state};
  const TDBInstrument* instrument = node.instrument.get();
  if (!instrument) return look;
  look.caption = withoutBeta(node.caption);
  look.beta = isBeta(*instrument);
  if (instrument->Flashable)
    look.newerFirmware = std::ranges::any_of(database_.Instruments, [&](const auto& other) {
      return other->ID == instrument->ID && other->KindIndex == instrument->KindIndex &&
             other->Version > instrument->Version && other->Version != 255 && !isBeta(*other);
    });
  if (look.newerFirmware) look.state = kStateNewerFirmware;
  return look;
}

// For example "tcr:5 ecr:0 ncr:1 tir:2 eir:0". A node without a listener gives an empty text.
std::string NetworkTree::statisticsText(const TreeNode& node) {
  if (!node.listener) return {};
  const TZelbusListener& listener = *node.listener;
  const ListenerCounters& counters = listener.counters();
  std::string text;
  if (listener.TrafficCounting())
    text += fmt::format("tcr:{} ecr:{} ncr:{} ", counters.polls, counters.valueErrors,
                        counters.brokenReceptions);
  if (listener.IdentityCounting())
    text += fmt::format("tir:{} eir:{}", counters.identityRequests, counters.identityErrors);
  return text;
}

// Identity counting is offered only when the channel's parent carries an instrument whose ID or
// Version is not zero. Channel nodes always have a listener, since addChannel makes one.
StatisticsMenu NetworkTree::statisticsMenu(const TreeNode* node) const {
  StatisticsMenu menu;
  if (!node || node->kind != NodeKind::kChannel) return menu;
  menu.channelEnabled = true;
  menu.channelChecked = node->listener->TrafficCounting();
  const TDBInstrument* owner = node->parent ? node->parent->instrument.get() : nullptr;
  menu.identityEnabled = owner && (owner->ID != 0 || owner->Version != 0);
  menu.identityChecked = node->listener->IdentityCounting();
  return menu;
}

void NetworkTree::setChannelStatistics(TreeNode& node, bool on) {
  if (!node.listener) return;
  // The current word becomes the ReferenceValue each time traffic counting is switched, on or off.
  node.listener->ReferenceValue = node.listener->Data();
  node.listener->setTrafficCounting(on);
}

void NetworkTree::setIdentityStatistics(TreeNode& node, bool on) {
  if (node.listener) node.listener->setIdentityCounting(on);
}

}  // namespace zelbus::session
