#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/zelbus_db.h"
#include "formula/conversion.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "session/node_images.h"

namespace zelbus::session {

enum class NodeKind {
  kInstrument,         // an instrument of the database, found at an address or through a channel
  kOwnNode,            // the PC's own display address
  kDisplay,            // a display address with no known instrument
  kUnknownInstrument,  // "Instrument inconnu": the parent of channels nobody declares
  kChannel,
};

// A node of the network view. An instrument node owns a copy of its database record, with the
// node number and bus identity filled in; a channel node owns the listener that follows its
// channel on the engine that built the tree.
struct TreeNode {
  NodeKind kind = NodeKind::kDisplay;
  // The display address or channel of the node; for "Instrument inconnu", -1.
  int number = -1;
  std::string caption;
  int image = 0;
  int overlay = -1;
  int state = kStateNormal;
  std::unique_ptr<TDBInstrument> instrument;
  std::unique_ptr<TZelbusListener> listener;
  TreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> children;

  // What stays the same for this node across rebuilds of the tree, for a view to remember.
  std::string key() const;
};

// How the view draws an instrument node: the caption without "BETA_", red for a beta
// firmware, grey with the state image of a newer firmware when the database has one.
struct NodeLook {
  std::string caption;
  bool beta = false;
  bool newerFirmware = false;
  int state = kStateNormal;
};

// What the statistics entries of the node's menu allow.
struct StatisticsMenu {
  bool channelEnabled = false;
  bool channelChecked = false;
  bool identityEnabled = false;
  bool identityChecked = false;
};

// The network view's tree: displays, instruments and the channels under them, built from an
// engine's picture of the bus and the working database, with live captions.
class NetworkTree {
 public:
  // The display address whose caption reads "Afficheur" when no instrument answers there.
  static constexpr int kDisplayAddress = 1;
  // A display that reports on channel 184 through its sub-channels 22 and 23.
  static constexpr int kDisplayReportChannel = 184;

  NetworkTree(TZelbusDB& database, Clock& clock);
  ~NetworkTree();

  NetworkTree(const NetworkTree&) = delete;
  NetworkTree& operator=(const NetworkTree&) = delete;

  // "(%2.2xh) " or "(%3.3d) " filled with a node number: how the captions begin.
  std::function<std::string(int number)> Prefix;
  DisplayUnits Units;
  // The images the view shows, from layoutNodeImages of the same database.
  NodeImageLayout Images;

  // Nodes came, went or moved: the view takes the tree again.
  std::function<void()> OnStructureChange;
  // A node's caption changed.
  std::function<void(TreeNode& node)> OnCaptionChange;
  // The tree asks to be shown collapsed.
  std::function<void()> OnCollapse;

  const std::vector<std::unique_ptr<TreeNode>>& roots() const { return roots_; }
  bool empty() const { return roots_.empty(); }
  // The instrument of the display node, if it is one.
  const TDBInstrument* displayInstrument() const;

  // Takes the engine's lists (firmware slaves, displays, channels) as the tree; sub-channel
  // reads of the build wait on the engine. Raises what the engine raises but for the NMEA
  // sub-channels, whose failure stores 65535.
  void build(TZelbusComm& engine);
  // Adds a channel to the tree: under the display node when `underDisplay`, else under its
  // instrument's node (made when missing, with the instrument's declared channels), or under
  // "Instrument inconnu" without instrument. Returns the channel node added for `channel`, else
  // the new instrument node, else nothing.
  TreeNode* addChannelNode(TZelbusComm& engine, const TDBInstrument* instrument, bool underDisplay,
                           int channel);
  // Frees every node and its listener.
  void clear();
  // Every channel caption again from its listener's data (units or prefix changed).
  void refreshChannelCaptions();

  TreeNode* findDisplayNode() const;
  TreeNode* findInstrumentNode(const TDBInstrument& instrument) const;
  TreeNode* unknownInstrumentNode() const;
  TreeNode* findChannelNode(int channel) const;
  // Every top-level node but `selected` can sleep through an upload.
  bool allOtherNodesSleepable(const TreeNode* selected) const;

  NodeLook look(const TreeNode& node) const;
  // "tcr:%d ecr:%d ncr:%d tir:%d eir:%d", each half when its counting is on.
  static std::string statisticsText(const TreeNode& node);
  StatisticsMenu statisticsMenu(const TreeNode* node) const;
  // The checks of the statistics entries: switching on resets the counters.
  static void setChannelStatistics(TreeNode& node, bool on);
  static void setIdentityStatistics(TreeNode& node, bool on);

  // The caption of the PC's own node, with the low bus voltage suffix when it applies.
  std::string ownNodeCaption(const TZelbusComm& engine, bool lowVoltage) const;

 private:
  TreeNode& addTop(std::unique_ptr<TreeNode> node);
  TreeNode& addChild(TreeNode& parent, std::unique_ptr<TreeNode> node);
  std::unique_ptr<TreeNode> instrumentNode(const TDBInstrument& record, bool withPrefix) const;
  std::unique_ptr<TreeNode> plainNode(NodeKind kind, int number, std::string caption,
                                      int image) const;
  TreeNode& addChannel(TZelbusComm& engine, TreeNode& parent, int channel, int overlay);
  std::string instrumentCaption(const TDBInstrument& instrument, bool withPrefix) const;
  std::string channelCaption(const TreeNode& node);
  // Recomputes a channel node's caption; the view hears of it when it changed.
  void updateCaption(TreeNode& node);
  // A sub-channel of the probe's channel, or 65535 when it cannot be read.
  static std::int32_t readOrNotRead(TZelbusComm& engine, TZelbusListener& probe, int index);
  void setOverlayFromChildren(TreeNode& node) const;
  void changed();

  TZelbusDB& database_;
  Clock& clock_;
  std::vector<std::unique_ptr<TreeNode>> roots_;
  // The version of the PC's own node: the USB box's firmware, or the serial driver's.
  std::string ownVersion_;
  bool building_ = false;
};

}  // namespace zelbus::session
