/*
 * Checks NetworkTree, which builds a tree of displays, instruments and channels from what the
 * engine listed and from the working database. It keeps captions, images, overlays and state marks
 * in step with the bus. BuiltTree sets French, lays out the images, opens and lists the session,
 * then builds. Tests read the roots and children, pump the dispatcher to move values, or edit the
 * database before building to shape overlays and captions. ChannelAnnounce is also checked alone:
 * bus words are fed to it one at a time until it yields a channel number.
 */
#include "session/network_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "database/database_json.h"
#include "database/language.h"
#include "session/channel_announce.h"
#include "session/link_session.h"

namespace zelbus::session {
namespace {

TZelbusDB demoDatabase() {
  std::ifstream file(std::string(MAINTIX_SOURCE_DIR) + "/data/database/demo.json");
  std::stringstream json;
  json << file.rdbuf();
  return DatabaseFromJson(json.str());
}

TDBInstrument& instrumentOf(TZelbusDB& database, int id, int version) {
  // Looks up the record by ID and version, so a test can edit it before the tree is built.
  TDBInstrument* instrument = database.FindInstrument(id, version);
  EXPECT_NE(instrument, nullptr) << id << " " << version;
  return *instrument;
}

// The demo boat joined as a slave, and its tree built from the working database.
struct BuiltTree {
  // The language is set before the images and the build, so captions come out in French. The tree
  // is built only after the network has been listed.
  explicit BuiltTree(TZelbusDB db = demoDatabase()) : database(std::move(db)) {
    SetCurrentLanguage(language::kFrench);
    tree.Images = layoutNodeImages(database);
    session.open();
    session.listNetwork();
    tree.build(session.engine());
  }
  // Clears the tree first, while the session and database it was built from are still alive.
  ~BuiltTree() { tree.clear(); }

  // Finds a root by caption. With no match it records a failure and returns the first root, so the
  // test can go on.
  const TreeNode& top(const std::string& caption) const {
    for (const auto& node : tree.roots())
      if (node->caption == caption) return *node;
    ADD_FAILURE() << "no top-level node " << caption;
    return *tree.roots().front();
  }
  static std::vector<int> channelsUnder(const TreeNode& node) {
    std::vector<int> channels;
    for (const auto& child : node.children)
      if (child->kind == NodeKind::kChannel) channels.push_back(child->number);
    return channels;
  }

  // Declaration order matters: the database and the session are constructed before the tree, which
  // takes both.
  TZelbusDB database;
  LinkSession session{"sim:", false};
  NetworkTree tree{database, session.clock()};
};

TEST(NetworkTreeTest, TheDemoBoatShowsItsDisplaysInstrumentsAndChannels) {
  BuiltTree built;
  std::vector<std::string> captions;
  for (const auto& node : built.tree.roots()) captions.push_back(node->caption);
  const std::string driver = built.session.engine().DriverVersion();
  // The displays come first, with their hex addresses and versions, the PC driver with the
  // engine's driver version, then the instruments.
  EXPECT_EQ(captions,
            (std::vector<std::string>{
                "(01h) Afficheur maître v2.3", "(02h) Serial PC-Driver v" + driver,
                "(03h) Afficheur v1.1", "Loch-speedo sondeur v1.8", "Anémomètre girouette v2.1",
                "Compas v1.4", "Boîtier WiFi NMEA v1.2", "Passerelle NMEA2000 v1.3",
                "Contrôleur de batterie v0.5", "Capteur d'inclinaison de mât"}));
  const auto& speedo = built.top("Loch-speedo sondeur v1.8");
  // Declared first in the instrument's order, then nothing more: every one was seen.
  EXPECT_EQ(BuiltTree::channelsUnder(speedo), (std::vector<int>{58, 21, 22, 31, 32, 49}));
  // -1 means no overlay: every declared channel was seen, and none of the channels is undeclared.
  EXPECT_EQ(speedo.overlay, -1);
  EXPECT_EQ(speedo.state, kStateFlashable);
  EXPECT_EQ(speedo.instrument->NodeNumber, 21);
  ASSERT_TRUE(speedo.instrument->BusNode);
  // A channel declared only in its second state appears once seen, and only then.
  EXPECT_EQ(BuiltTree::channelsUnder(built.top("Boîtier WiFi NMEA v1.2")), std::vector<int>{27});
  // The PC driver node uses the tree's own-node image, while the other display takes the image of
  // the database's first kind.
  EXPECT_EQ(built.top("(02h) Serial PC-Driver v" + driver).image, built.tree.Images.ownNode());
  EXPECT_EQ(built.top("(03h) Afficheur v1.1").image, built.database.Kinds[0]->ImageIndex);
  EXPECT_EQ(built.tree.findDisplayNode(), &built.top("(01h) Afficheur maître v2.3"));
  EXPECT_EQ(built.tree.displayInstrument()->ID, 1);

  // The same channels as the engine's picture, each once.
  std::multiset<int> shown;
  for (const auto& node : built.tree.roots())
    for (int channel : BuiltTree::channelsUnder(*node)) shown.insert(channel);
  std::multiset<int> listed;
  for (const auto& [key, channel] : built.session.engine().Channels()) listed.insert(channel);
  EXPECT_EQ(shown, listed);
}

TEST(NetworkTreeTest, ChannelCaptionsFollowTheBusInTheirUnits) {
  BuiltTree built;
  // Set before pumping, so depth captions come in unit 1 until the refresh below switches back to
  // 0.
  built.tree.Units.DepthUnit = 1;
  std::map<int, int> changes;
  built.tree.OnCaptionChange = [&changes](TreeNode& node) { ++changes[node.number]; };
  built.session.dispatcher().PumpFor(3000);
  const TreeNode* depth = built.tree.findChannelNode(22);
  ASSERT_NE(depth, nullptr);
  EXPECT_TRUE(depth->caption.starts_with("(16h) Profondeur..")) << depth->caption;
  EXPECT_EQ(depth->caption.find("????"), std::string::npos) << depth->caption;
  // Channel 58's caption changed while time was pumped.
  EXPECT_GT(changes[58], 0);

  // A steady value, told while the tree was built, is not told again at every poll.
  EXPECT_EQ(changes[31], 0);
  EXPECT_EQ(built.tree.findChannelNode(31)->caption, "(1fh) Loch journalier..1.24 NM");
  const std::string metres = depth->caption;
  built.tree.Units.DepthUnit = 0;
  // Prefix replaces the hex address: channel 22 now starts with "(22) ".
  built.tree.Prefix = [](int number) { return "(" + std::to_string(number) + ") "; };
  built.tree.refreshChannelCaptions();
  EXPECT_TRUE(depth->caption.starts_with("(22) Profondeur..")) << depth->caption;
  // "(16h) " is six characters and "(22) " five, so substr(5) and substr(4) both start at the
  // space before the name. The rest differs only by the depth unit.
  EXPECT_NE(depth->caption.substr(4), metres.substr(5));
}

TEST(NetworkTreeTest, OverlaysTellUndeclaredAndUnseenChannels) {
  TZelbusDB database = demoDatabase();
  // The compass declares 61 and a channel the boat never shows, but not 25, which it sends.
  instrumentOf(database, 60, 14).ChannelList = {61, 26};
  BuiltTree built(std::move(database));
  const TreeNode& compass = built.top("Compas v1.4");
  std::map<int, int> overlays;
  for (const auto& child : compass.children) overlays[child->number] = child->overlay;
  // An undeclared channel that was seen (25) gets 0, a declared and seen one (61) gets -1, and a
  // declared channel never seen (26) gets 1. The compass node itself gets 2.
  EXPECT_EQ(overlays, (std::map<int, int>{{25, 0}, {61, -1}, {26, 1}}));
  EXPECT_EQ(compass.overlay, 2);
  // The undeclared channel is placed first.
  EXPECT_EQ(compass.children.front()->number, 25);
}

TEST(NetworkTreeTest, AChannelNobodyDeclaresGoesUnderInstrumentInconnu) {
  TZelbusDB database = demoDatabase();
  // Channel 110 has no identity: without its instrument or channel record, it is unknown.
  std::erase_if(database.Instruments, [](const auto& instrument) { return instrument->ID == 0; });
  std::erase_if(database.Channels, [](const auto& channel) { return channel->Address == 110; });
  BuiltTree built(std::move(database));
  const TreeNode* unknown = built.tree.unknownInstrumentNode();
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->caption, "Instrument inconnu");
  EXPECT_EQ(unknown->image, built.tree.Images.plain());
  ASSERT_EQ(unknown->children.size(), 1u);
  built.session.dispatcher().PumpFor(1000);
  // Once a value arrives, the unknown channel's caption shows the raw value as four hex digits.
  EXPECT_EQ(unknown->children[0]->caption, "(6eh) Canal inconnu..00b9");
  EXPECT_EQ(unknown->children[0]->image, built.tree.Images.plain());
}

TEST(NetworkTreeTest, BetaIsRedWithoutItsMarkAndANewerFirmwareIsGrey) {
  TZelbusDB database = demoDatabase();
  // Marks only the French name, the one the tree shows.
  for (auto& name : instrumentOf(database, 52, 21).Names)
    if (name.Language == language::kFrench) name.Text = "BETA_" + name.Text;
  BuiltTree built(std::move(database));

  const TreeNode& wind = built.top("BETA_Anémomètre girouette v2.1");
  const NodeLook beta = built.tree.look(wind);
  // look removes the BETA_ mark from the caption and reports it through beta.
  EXPECT_EQ(beta.caption, "Anémomètre girouette v2.1");
  EXPECT_TRUE(beta.beta);
  // Its v2.2 is a beta too: no newer firmware to offer.
  EXPECT_FALSE(beta.newerFirmware);
  EXPECT_EQ(beta.state, kStateFlashable);

  const NodeLook speedo = built.tree.look(built.top("Loch-speedo sondeur v1.8"));
  EXPECT_FALSE(speedo.beta);
  // A newer firmware changes the speedo's state from flashable to kStateNewerFirmware.
  EXPECT_TRUE(speedo.newerFirmware);
  EXPECT_EQ(speedo.state, kStateNewerFirmware);
  // Not flashable: never offered one.
  EXPECT_FALSE(built.tree.look(built.top("Contrôleur de batterie v0.5")).newerFirmware);
}

TEST(NetworkTreeTest, SleepAndStatisticsFollowTheNodes) {
  TZelbusDB database = demoDatabase();
  BuiltTree built(std::move(database));
  const TreeNode& speedo = built.top("Loch-speedo sondeur v1.8");
  // The node passed in is left out of the check.
  EXPECT_TRUE(built.tree.allOtherNodesSleepable(&speedo));
  // The battery monitor's own copy says it cannot sleep.
  const_cast<TreeNode&>(built.top("Contrôleur de batterie v0.5")).instrument->Sleepable = false;
  EXPECT_FALSE(built.tree.allOtherNodesSleepable(&speedo));
  // The battery monitor's own flag is ignored when it is the node left out.
  EXPECT_TRUE(built.tree.allOtherNodesSleepable(&built.top("Contrôleur de batterie v0.5")));

  TreeNode& channel = *speedo.children.front();
  // The text is empty until statistics are switched on.
  EXPECT_EQ(NetworkTree::statisticsText(channel), "");
  StatisticsMenu menu = built.tree.statisticsMenu(&channel);
  EXPECT_TRUE(menu.channelEnabled && menu.identityEnabled);
  EXPECT_FALSE(menu.channelChecked || menu.identityChecked);
  // Channel statistics are offered only on channel nodes, not on an instrument.
  EXPECT_FALSE(built.tree.statisticsMenu(&speedo).channelEnabled);
  // The mast sensor has no ID nor version: no identity statistics.
  const TreeNode& mast = built.top("Capteur d'inclinaison de mât");
  EXPECT_FALSE(built.tree.statisticsMenu(mast.children.front().get()).identityEnabled);

  NetworkTree::setChannelStatistics(channel, true);
  NetworkTree::setIdentityStatistics(channel, true);
  built.session.dispatcher().PumpFor(2000);
  // Eight poll rounds so that identity requests are made and counted.
  for (int i = 0; i < 8; ++i) built.session.engine().PollListenerIDs();
  const ListenerCounters& counters = channel.listener->counters();
  EXPECT_GT(counters.polls, 0);
  EXPECT_GT(counters.identityRequests, 0);
  // Five counters, each after its label and separated by spaces.
  EXPECT_EQ(NetworkTree::statisticsText(channel),
            "tcr:" + std::to_string(counters.polls) +
                " ecr:" + std::to_string(counters.valueErrors) +
                " ncr:" + std::to_string(counters.brokenReceptions) +
                " tir:" + std::to_string(counters.identityRequests) +
                " eir:" + std::to_string(counters.identityErrors));
  menu = built.tree.statisticsMenu(&channel);
  EXPECT_TRUE(menu.channelChecked && menu.identityChecked);
}

TEST(ChannelAnnounceTest, ThreeWordsAnnounceAChannelUnlessAbandonedOrEmpty) {
  LinkSession session("sim:", false);
  struct Case {
    std::vector<std::uint16_t> words;
    std::optional<int> announced;
  };
  // An announcement word, then two data words. The low byte of the first word is the channel: 0x30
  // gives 48, 0x15 gives 21 and 0xEE gives 238, while 0x14 and 0xEF announce nothing. Two 0x00FF
  // data words, or a data word with high byte 0x02, end the sequence with no channel.
  const Case cases[] = {
      {{0x0130, 0x0012, 0x0034}, 48},
      {{0x0130, 0x00FF, 0x00FF}, std::nullopt},
      {{0x0130, 0x0200, 0x0012, 0x0034}, std::nullopt},
      // A new announcement restarts the sequence.
      {{0x0130, 0x0012, 0x0131, 0x0000, 0x0001}, 49},
      {{0x0114, 0x0012, 0x0034}, std::nullopt},
      {{0x01EF, 0x0012, 0x0034}, std::nullopt},
      {{0x0115, 0x0000, 0x0000}, 21},
      {{0x01EE, 0x0000, 0x0000}, 238},
  };
  for (const auto& [words, expected] : cases) {
    ChannelAnnounce announce;
    std::optional<int> announced;
    for (std::uint16_t word : words)
      if (auto channel = announce.feed(session.engine(), word)) announced = channel;
    EXPECT_EQ(announced, expected) << std::hex << words.front();
    // After each case the machine is back to waiting for a channel.
    EXPECT_EQ(announce.step(), ChannelAnnounce::Step::kWaitChannel);
  }
  // A channel already followed is not announced again.
  TZelbusListener listener;
  listener.SetChannel(48);
  // A listener on 48 attached to the engine makes 48 a followed channel.
  listener.setZelbusComm(&session.engine());
  ChannelAnnounce announce;
  std::optional<int> announced;
  for (std::uint16_t word : {0x0130, 0x0012, 0x0034})
    if (auto channel = announce.feed(session.engine(), word)) announced = channel;
  EXPECT_EQ(announced, std::nullopt);
  // Detaches the listener before the session goes away.
  listener.setZelbusComm(nullptr);
}

TEST(NetworkTreeTest, AnAnnouncedChannelHangsUnderTheDisplay) {
  BuiltTree built;
  int told = 0;
  built.tree.OnStructureChange = [&told] { ++told; };
  const TreeNode* added =
      built.tree.addChannelNode(built.session.engine(), built.tree.displayInstrument(), true, 48);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->parent, built.tree.findDisplayNode());
  EXPECT_EQ(added->overlay, -1);
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace zelbus::session
