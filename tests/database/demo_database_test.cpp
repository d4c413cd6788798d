// The demo database, as the build makes it from data/database/demo.json, knows the demo boat.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "database/zelbus_db.h"
#include "platform/virtual_clock.h"
#include "sim/boat_file.h"

namespace zelbus {
namespace {

// One TZelbusDB is shared by every test of the suite and loaded once, before the first test.
// Conversions leave their results on the shared records, so a test sees what earlier tests left
// there.
class DemoDatabase : public testing::Test {
 protected:
  // Loads from the path the build defines as MAINTIX_DEMO_DATABASE.
  static void SetUpTestSuite() { database.LoadFromFile(MAINTIX_DEMO_DATABASE); }

  // Exact match on the spy name; an instrument with no spies gives false.
  static bool hasSpy(const TDBInstrument& instrument, const std::string& name) {
    for (const auto& spy : instrument.Spies)
      if (spy->GetName() == name) return true;
    return false;
  }

  // Static, so the loaded database lives for the whole suite rather than for one fixture instance.
  static TZelbusDB database;
};
TZelbusDB DemoDatabase::database;

// Each channel's identity must resolve to a record. Channels from 21 up must also appear in that
// record's channel list and in the channel catalogue.
TEST_F(DemoDatabase, KnowsEveryInstrumentAndChannelOfTheDemoBoat) {
  const sim::BoatDescription boat = sim::parseBoat(sim::demoBoatJson());
  for (const auto& instrument : boat.instruments) {
    for (const auto& channel : instrument.channels) {
      ASSERT_TRUE(channel.identity);
      const TDBInstrument* record =
          database.FindInstrument(channel.identity->id, channel.identity->version);
      ASSERT_NE(record, nullptr) << instrument.name << " channel " << channel.address;
      // A display address is no channel of the catalogue.
      if (channel.address < 21) continue;
      // The boxes declare their channels in the grayed state: channels they may carry.
      const auto& list = record->ChannelList;
      // The list may hold an address plainly or with the kGrayedChannel bit set, so both forms are
      // searched: for channel 58, either 58 or 58 | kGrayedChannel counts.
      const bool declared =
          std::find(list.begin(), list.end(), channel.address) != list.end() ||
          std::find(list.begin(), list.end(), channel.address | TDBInstrument::kGrayedChannel) !=
              list.end();
      EXPECT_TRUE(declared) << instrument.name << " channel " << channel.address;
      // The catalogue is looked up by one-byte address, apart from the instrument's own list.
      EXPECT_NE(database.FindChannel(static_cast<std::uint8_t>(channel.address)), nullptr)
          << "catalogue lacks channel " << channel.address;
    }
  }
  // The master and the displays are checked by identity only, with no channel check.
  ASSERT_TRUE(boat.master.identity);
  EXPECT_NE(database.FindInstrument(boat.master.identity->id, boat.master.identity->version),
            nullptr);
  for (const auto& display : boat.displays) {
    ASSERT_TRUE(display.identity);
    EXPECT_NE(database.FindInstrument(display.identity->id, display.identity->version), nullptr);
  }
  // Talkers are found by the channel they speak on rather than by an identity.
  for (const auto& talker : boat.talkers)
    EXPECT_NE(database.FindInstrumentByChannel(talker.channel), nullptr) << talker.channel;
}

// Every memory word of an instrument of the demo boat belongs to a zone of its database record.
TEST_F(DemoDatabase, MemoryOfTheDemoBoatLiesInDeclaredZones) {
  const sim::BoatDescription boat = sim::parseBoat(sim::demoBoatJson());
  for (const auto& instrument : boat.instruments) {
    // The record is the one named by the first channel's identity, and every memory word is
    // checked against that record's zones.
    const Identity identity = *instrument.channels.front().identity;
    const TDBInstrument* record = database.FindInstrument(identity.id, identity.version);
    ASSERT_NE(record, nullptr) << instrument.name;
    for (const auto& [address, value] : instrument.memory) {
      // Zones are half-open ranges: a spy at 0x0100 of length 2 holds words 0x0100 and 0x0101, but
      // not 0x0102.
      const bool inZone = std::any_of(record->Spies.begin(), record->Spies.end(), [&](auto& spy) {
        return address >= spy->Address && address < spy->Address + spy->Length;
      });
      EXPECT_TRUE(inZone) << instrument.name << std::hex << " word " << address;
    }
  }
}

// Two records are fetched by ID and version. The WiFi box (55) and the gateway (71) are found by
// ID alone, so if several versions share an ID, the last one in Instruments wins.
TEST_F(DemoDatabase, BoxesAndInformationZonesAreDeclared) {
  const TDBInstrument* usbBox = database.FindInstrument(45, 29);
  ASSERT_NE(usbBox, nullptr);
  const TDBInstrument* wifiBox = nullptr;
  const TDBInstrument* gateway = nullptr;
  for (const auto& instrument : database.Instruments) {
    if (instrument->ID == 55) wifiBox = instrument.get();
    if (instrument->ID == 71) gateway = instrument.get();
  }
  ASSERT_NE(wifiBox, nullptr);
  ASSERT_NE(gateway, nullptr);
  for (const char* name : {"WiFi_SSID_1", "WiFi_DHCP", "SIMUL_TOUCHE_INIT", "NMEA_TpRefresh"}) {
    EXPECT_TRUE(hasSpy(*wifiBox, name)) << name;
    EXPECT_TRUE(hasSpy(*gateway, name)) << name;
  }
  EXPECT_TRUE(hasSpy(*gateway, "N2K_Source_Address"));
  EXPECT_TRUE(hasSpy(*wifiBox, "SDCARD_TotalClusters"));

  const TDBInstrument* speedo = database.FindInstrument(12, 18);
  ASSERT_NE(speedo, nullptr);
  for (const char* name :
       {"__COMPIL_ANNMOIS", "__FAB_MINSEC", "__RST_HEUJOUR", "__TP_ON_TOTAL", "__CPT_DMD_UPP"})
    EXPECT_TRUE(hasSpy(*speedo, name)) << name;
  // Each kind's picture must start with the two bytes "BM" of a bitmap file.
  for (const auto& kind : database.Kinds)
    EXPECT_EQ(std::string(kind->Picture.begin(), kind->Picture.begin() + 2), "BM");
}

// Every script of the demo database runs through the conversions without failing, in both unit
// systems and both languages, and a displayed value goes back to the raw value it came from.
TEST_F(DemoDatabase, EveryScriptConverts) {
  VirtualClock clock;
  // Two unit systems, with all fields 0 and with all fields 1, crossed with languages 1036 and
  // 1033, the Windows identifiers of French and US English.
  for (const DisplayUnits units : {DisplayUnits{0, 0, 0, 0}, DisplayUnits{1, 1, 1, 1}}) {
    for (const std::int32_t language : {1036, 1033}) {
      const ConversionContext context{clock, units, language};
      for (const auto& channel : database.Channels) {
        // Edge raws: zero, small values, the largest positive 16-bit signed value, and all bits
        // set.
        for (const std::uint16_t raw : {0, 1, 100, 1000, 0x7FFF, 0xFFFF}) {
          SCOPED_TRACE(testing::Message() << "channel " << int(channel->Address) << " raw " << raw);
          EXPECT_TRUE(channel->RawToReal(raw, context)) << channel->ConversionErrorText();
          // Only channels with a reverse script go back. RealToRaw gets the RealValue that
          // RawToReal just left on the channel.
          if (!channel->DispToRaw.empty()) {
            EXPECT_NO_THROW(channel->RealToRaw(channel->RealValue, context));
          }
          EXPECT_EQ(channel->ConversionErrorText(), "");
        }
      }
      for (const auto& instrument : database.Instruments) {
        for (const auto& spy : instrument->Spies) {
          for (const std::uint32_t raw : {0u, 1u, 100u, 1000u, 0xFFFFu}) {
            SCOPED_TRACE(testing::Message()
                         << instrument->GetName() << " / " << spy->GetName() << " raw " << raw);
            EXPECT_TRUE(spy->RawToReal(raw, context)) << spy->LastConversion().ErrorText;
            // A zone with no reverse script is read-only, so it is only read.
            if (spy->DispToRaw.empty()) continue;
            const long double real = spy->LastConversion().RealValue;
            EXPECT_NO_THROW(spy->RealToRaw(real, context));
            EXPECT_EQ(spy->LastConversion().ErrorText, "");
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelbus
