#include "usb/zelbus_usb.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/virtual_clock.h"
#include "support/scripted_box.h"
#include "support/sim_traffic.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::InstalledScriptedBox;
using testing::ScriptedBox;
using testing::SimTraffic;

class ZelbusUsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.emplace(ZELFTD2XX_SIM_PATH, script);
    ASSERT_TRUE(box->installed());
    ASSERT_TRUE(traffic.loaded());
    // Simulated time goes on only once the box has answered what was written to it and the
    // frames it sends on its own at this time have come through.
    dispatcher.setIdleStep([this] {
      if (!usb) return;
      traffic.waitQuiet(usb->port());
      script.sendDue(clock.monotonicMs());
      traffic.waitQuiet(usb->port());
    });
    usb = std::make_unique<TZelbusUsb>(clock, dispatcher);
    usb->port().FT_DLL_Name = ZELFTD2XX_SIM_PATH;
    usb->DeviceID = "SIM00001";
    usb->KeepAliveEnabled = false;
    usb->setOpen(true);
    ASSERT_TRUE(usb->Open());
  }
  void TearDown() override {
    usb.reset();
    box.reset();
  }
  void answer(int code, Bytes data) {
    std::lock_guard lock(script.mutex);
    answers[code] = std::move(data);
    script.answer = [this](int asked, const Bytes&) -> std::optional<Bytes> {
      if (auto it = answers.find(asked); it != answers.end()) return it->second;
      return std::nullopt;
    };
  }
  std::vector<std::pair<int, Bytes>> requests() {
    std::lock_guard lock(script.mutex);
    return script.requests;
  }

  VirtualClock clock;
  Dispatcher dispatcher{clock};
  ScriptedBox::Script script;
  SimTraffic traffic{ZELFTD2XX_SIM_PATH};
  std::map<int, Bytes> answers;
  std::optional<InstalledScriptedBox> box;
  std::unique_ptr<TZelbusUsb> usb;
};

TEST_F(ZelbusUsbTest, RepliesCarryTheirResults) {
  answer(box_command::kReadSubChannel, {0x01, 0x12, 0x34});
  answer(box_command::kGetUploadStatus, {0x01, 0xFF, 0x00});
  answer(box_command::kReqChannelID, {0x01, 45, 18, 60});
  std::uint16_t value = 0;
  ASSERT_TRUE(usb->ReadSubChannel(58, 81, value));
  EXPECT_EQ(value, 0x1234);
  ASSERT_TRUE(usb->GetUploadStatus(value));
  EXPECT_EQ(value, 255);
  Identity identity;
  ASSERT_TRUE(usb->ReqChannelID(58, identity));
  EXPECT_EQ(identity, (Identity{45, 18, 60}));
  EXPECT_EQ(requests()[0], (std::pair<int, Bytes>{0x47, {58, 81}}));
  answer(box_command::kGetMode, {0x00, 3});  // refused: bit 0 clear
  std::uint8_t mode = 0;
  EXPECT_FALSE(usb->GetMode(mode));
}

// The box answers every request once and in order, however late: a reply that comes after its
// request gave up is never taken for a later request's, of the same code or another.
TEST_F(ZelbusUsbTest, LateRepliesAreNotTakenForLaterRequests) {
  const auto reply = [](std::uint8_t code, Bytes data) {
    return box_frame::encode(static_cast<std::uint8_t>(code | box_frame::kReplyBit), data);
  };
  {
    std::lock_guard lock(script.mutex);
    // Channel 21's identity and the mode come after their time-outs, channel 22's behind them
    // (the later frames' times count from the requests of channel 21 and of the mode).
    script.after[box_command::kReqChannelID] = {
        1200,
        {reply(box_command::kReqChannelID, {0x01, 21, 18, 60}),
         reply(box_command::kGetMode, {0x01, 3})}};
    script.after[box_command::kGetMode] = {800,
                                           {reply(box_command::kReqChannelID, {0x01, 22, 18, 60})}};
  }
  Identity identity;
  EXPECT_FALSE(usb->ReqChannelID(21, identity));
  std::uint8_t mode = 0;
  EXPECT_FALSE(usb->GetMode(mode));
  ASSERT_TRUE(usb->ReqChannelID(22, identity));
  EXPECT_EQ(identity, (Identity{22, 18, 60}));
}

// A reply the box never sends holds up the later requests of its kind ten seconds at most: each
// of them takes the reply of the one before until then.
TEST_F(ZelbusUsbTest, LostReplyHoldsUpItsKindForALimitedTime) {
  int asked = 0;  // under the script's lock
  {
    std::lock_guard lock(script.mutex);
    script.answer = [&asked](int code, const Bytes&) -> std::optional<Bytes> {
      if (code != box_command::kReqChannelID || asked++ == 0) return std::nullopt;
      return Bytes{0x01, 12, 18, 250};
    };
  }
  const std::int64_t start = clock.monotonicMs();
  Identity identity;
  while (!usb->ReqChannelID(58, identity)) ASSERT_LT(clock.monotonicMs() - start, 11'000);
  EXPECT_GE(clock.monotonicMs() - start, 10'000);
  EXPECT_EQ(identity, (Identity{12, 18, 250}));
}

TEST_F(ZelbusUsbTest, ForwardedRequestsFollowTheMode) {
  answer(box_command::kSetMode, {0x01});
  answer(box_command::kForwardValues, {0x01});
  answer(box_command::kForwardPairs, {0x01});
  const Bytes stream = {0x55, 0, 0x12, 0};
  ASSERT_TRUE(usb->SetMode(4, 0x3A));
  ASSERT_TRUE(usb->ForwardRequests(stream));
  ASSERT_TRUE(usb->SetMode(1));
  ASSERT_TRUE(usb->ForwardRequests(stream));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], (std::pair<int, Bytes>{0x4B, {4, 0x3A}}));
  EXPECT_EQ(sent[1], (std::pair<int, Bytes>{0x48, {0x55, 0x12}}));
  EXPECT_EQ(sent[3], (std::pair<int, Bytes>{0x49, {0x00, 0x55, 0x00, 0x12}}));
}

TEST_F(ZelbusUsbTest, LowBatteryIsToldOncePerChange) {
  std::vector<bool> told;
  usb->OnLowBattery = [&](TZelbusUsb&, bool low) { told.push_back(low); };
  std::uint8_t flags = 0;
  answer(box_command::kGetInterfaceFlags, {0x03, 0x00});
  EXPECT_TRUE(usb->GetInterfaceFlags(flags));
  EXPECT_TRUE(usb->GetInterfaceFlags(flags));
  answer(box_command::kGetInterfaceFlags, {0x01, 0x00});
  EXPECT_TRUE(usb->GetInterfaceFlags(flags));
  dispatcher.drain();
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_FALSE(usb->WarningVoltage());
}

TEST_F(ZelbusUsbTest, ForwardedTrafficReachesTheSinkAsBusWords) {
  Bytes words;
  usb->setFrameSink([&](const std::uint8_t* buffer, std::size_t length) {
    words.insert(words.end(), buffer, buffer + length);
  });
  EXPECT_FALSE(usb->IsBusActive());
  const Bytes traffic = box_frame::encode(0x20, Bytes{0xA1, 0x02});
  usb->ReceiveData(traffic.data(), traffic.size());
  EXPECT_EQ(words, (Bytes{0xA1, 0x01, 0x02, 0x00}));
  EXPECT_TRUE(usb->IsBusActive());
}

TEST_F(ZelbusUsbTest, ClosedBoxRefusesEverything) {
  usb->setOpen(false);
  std::uint8_t mode = 0;
  EXPECT_FALSE(usb->GetMode(mode));
  EXPECT_TRUE(requests().empty());
  const Bytes huge(TZelbusUsb::kOversizeChunk, 0);
  EXPECT_THROW(usb->ReceiveData(huge.data(), huge.size()), std::runtime_error);
}

TEST(ZelbusUsbTimeOuts, IdentityWaitsLongerForDisplays) {
  ScriptedBox::Script silent;  // answers nothing
  InstalledScriptedBox box(ZELFTD2XX_SIM_PATH, silent);
  ASSERT_TRUE(box.installed());
  {
    VirtualClock clock;
    Dispatcher dispatcher(clock);
    TZelbusUsb usb(clock, dispatcher);
    usb.port().FT_DLL_Name = ZELFTD2XX_SIM_PATH;
    usb.DeviceID = "SIM00002";
    usb.KeepAliveEnabled = false;
    usb.setOpen(true);
    ASSERT_TRUE(usb.Open());
    for (const auto& [channel, waited] : {std::pair{10, 3000}, std::pair{11, 500}}) {
      const std::int64_t start = clock.monotonicMs();
      Identity identity;
      EXPECT_FALSE(usb.ReqChannelID(static_cast<std::uint8_t>(channel), identity));
      // The library's own thread takes the bytes: the one-second drain wait before the
      // request may count too, on this virtual clock.
      EXPECT_GE(clock.monotonicMs() - start, waited) << channel;
      EXPECT_LE(clock.monotonicMs() - start, waited + 1000) << channel;
    }
  }
}

TEST(ZelbusUsbKeepAlive, PollsTheBoxEveryFiveSecondsBetweenRequests) {
  ScriptedBox::Script script;
  InstalledScriptedBox box(ZELFTD2XX_SIM_PATH, script);
  ASSERT_TRUE(box.installed());
  {
    VirtualClock clock;
    Dispatcher dispatcher(clock);
    TZelbusUsb usb(clock, dispatcher);
    usb.port().FT_DLL_Name = ZELFTD2XX_SIM_PATH;
    usb.DeviceID = "SIM00001";
    usb.setOpen(true);
    ASSERT_TRUE(usb.Open());
    const Bytes traffic = box_frame::encode(0x21, Bytes{0x01});
    clock.sleepMs(4000);
    usb.ReceiveData(traffic.data(), traffic.size());  // too early
    clock.sleepMs(1000);
    usb.ReceiveData(traffic.data(), traffic.size());  // five seconds since the box opened
    usb.ReceiveData(traffic.data(), traffic.size());  // and not again at once
    // The box takes the writes on a thread of its own: every write has reached it once the
    // library is quiet.
    SimTraffic sim(ZELFTD2XX_SIM_PATH);
    ASSERT_TRUE(sim.loaded());
    sim.waitQuiet(usb.port());
    std::lock_guard lock(script.mutex);
    EXPECT_EQ(script.requests, (std::vector<std::pair<int, Bytes>>{{0x10, {}}}));
  }
}

}  // namespace
}  // namespace zelbus
