/*
 * Tests the texts of an instrument's information page, each built from words read through named
 * spies: a build date packed into three words, a running-time counter, firmware update counts, bus
 * values read by sub-channel index, and the newest user manual found in a folder tree.
 * FillInformationPage places these texts into nine slots, held as three stacks of three slots
 * each. TableSpies stands in for the instrument.
 */
#include "diagnosis/information.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "support/temp_folder.h"

namespace zelbus {
namespace {

// Named spies from a table; a name that is not there reads -1.
class TableSpies final : public NamedSpies {
 public:
  // A name missing from the table reads -1, which the texts below treat as unreadable. Writes
  // always return -1.
  explicit TableSpies(std::map<std::string, std::int32_t> values) : values_(std::move(values)) {}
  std::int32_t Read(std::string_view name) override {
    const auto it = values_.find(std::string(name));
    return it == values_.end() ? -1 : it->second;
  }
  std::int32_t Write(std::string_view, std::int32_t) override { return -1; }

 private:
  std::map<std::string, std::int32_t> values_;
};

TEST(SpyDate, ThreeWordsMakeADateInTheInterfaceLanguage) {
  struct Case {
    std::int32_t ym, hd, ms, language;
    const char* text;
  };
  // Each word holds two bytes. 0x170B is year 2000 + 0x17 = 2023 and month 11, 0x0E09 is hour 14
  // and day 9, and 0x0500 has minute 5 in its high byte, giving 9 November 2023 at 14h05. Any
  // impossible field, or words that read -1, give the unavailable text.
  for (const Case& c : {
           Case{0x170B, 0x0E09, 0x0500, 1036, "jeudi 9 novembre 2023 à 14h05"},
           Case{0x170B, 0x0E09, 0x0500, 1033, "Thursday 9 November 2023 at 14:05"},
           Case{0x1802, 0x001D, 0x3B3B, 1036, "jeudi 29 février 2024 à 0h59"},
           Case{0x1802, 0x001D, 0x3B3B, 1033, "Thursday 29 February 2024 at 00:59"},
           Case{0x1702, 0x001D, 0x0000, 1036, "Date indisponible"},  // 29 February 2023
           Case{0x170D, 0x0E09, 0x0500, 1036, "Date indisponible"},  // month 13
           Case{0x170B, 0x1809, 0x0500, 1036, "Date indisponible"},  // 24 h
           Case{0x170B, 0x0E09, 0x3C00, 1036, "Date indisponible"},  // 60 min
           Case{-1, -1, -1, 1036, "Date indisponible"},              // unreadable
       }) {
    EXPECT_EQ(SpyDate(c.ym, c.hd, c.ms, c.language), c.text) << std::hex << c.ym;
  }
}

TEST(InformationTexts, CountersAndBusValues) {
  // 100 counts print as 1 day 9 h 20 min, which is 2000 minutes, so one count is 20 minutes.
  EXPECT_EQ(RunningTimeText(100, "de fonctionnement cumulé"),
            "1 jours 9 heures 20 minutes de fonctionnement cumulé");
  EXPECT_EQ(RunningTimeText(-1, "x"), std::nullopt);

  // The failure rate is (requests − successes) / requests: (4 − 3) / 4 = 25,00 %, printed with the
  // comma separator.
  EXPECT_EQ(UpdateStatisticsText(4, 3, "partielle", ','),
            "25,00 % d'échec de mise à jour partielle de firmware (sur 4 téléchargement(s))");
  // With no request the success word is not needed, so -1 there still gives a text. Otherwise,
  // either word at -1 gives no text at all.
  EXPECT_EQ(UpdateStatisticsText(0, -1, "partielle", '.'),
            "Aucune demande de mise à jour partielle de firmware");
  EXPECT_EQ(UpdateStatisticsText(4, -1, "totale", '.'), std::nullopt);
  EXPECT_EQ(UpdateStatisticsText(-1, 3, "totale", '.'), std::nullopt);

  std::map<int, std::uint16_t> sub{{32, 1240}, {33, 770}, {34, 2}, {35, 0}};
  // Stands in for a sub-channel read: an index missing from the map throws, as an instrument that
  // does not answer would.
  const auto read = [&sub](int index) {
    if (!sub.contains(index)) throw std::runtime_error("Non réponse sous-canal en lecture");
    return sub.at(index);
  };
  // Sub-channel 32 is Vbus in hundredths of a volt (1240 is 12.40 V), 33 is the temperature, and
  // 34 and 35 are the two counters.
  EXPECT_EQ(BusValuesText(read, '.'),
            "Vbus : 12.40V  T° : 25.0°C  NbCollision : 2  NbPerteEcho : 0");
  // 65535 in Vbus or temperature prints as dashes instead of a number.
  sub = {{32, 65535}, {33, 65535}, {34, 1}, {35, 3}};
  EXPECT_EQ(BusValuesText(read, ','), "Vbus : --.-V  T° : ---°C  NbCollision : 1  NbPerteEcho : 3");
  sub = {{32, 905}, {33, 770}, {34, 0}};  // the last read fails: what was built stays
  EXPECT_EQ(BusValuesText(read, ','), "Vbus : 9,05V  ");
}

TEST(UserManual, TheNewestVersionFoundDownFromTheInstruments) {
  test::TempFolder notices;
  std::filesystem::create_directories(notices.path() / "FR");
  std::filesystem::create_directories(notices.path() / "UK");
  // Names follow ID_label_kind_language_version.pdf. The 550 file and the IN kind must not match
  // ID 55 with kind UM.
  for (const char* name : {"FR/55_Boitier_WiFi_UM_FR_10.pdf", "FR/55_Boitier_UM_FR_8.pdf",
                           "FR/55_Boitier_IN_FR_12.pdf", "FR/550_Autre_UM_FR_12.pdf",
                           "UK/55_WiFi_box_UM_UK_12.pdf", "FR/05_Sonde_UM_FR_3.pdf"})
    std::ofstream(notices.file(name)) << "%PDF";
  EXPECT_EQ(UserManualPattern(55, 12, "UM", "FR"), "55_*_UM_FR_12.pdf");
  // The exact search wants version 12 of the UM kind, but the FR folder holds only versions 10 and
  // 8.
  EXPECT_EQ(FindUserManual(notices.path(), "FR", 55, 12, "UM"), "");
  // Searching down from version 12 finds 10 before 8.
  EXPECT_EQ(FindInstrumentManual(notices.path(), "FR", 55, 12), "55_Boitier_WiFi_UM_FR_10.pdf");
  // Language 1033 maps to the UK folder.
  EXPECT_EQ(FindInstrumentManual(notices.path(), ManualLanguageFolder(1033), 55, 12),
            "55_WiFi_box_UM_UK_12.pdf");
  // ID 5 is written with two digits, and version 4 goes down to 3.
  EXPECT_EQ(FindInstrumentManual(notices.path(), "FR", 5, 4), "05_Sonde_UM_FR_3.pdf");
  EXPECT_EQ(FindInstrumentManual(notices.path() / "absent", "FR", 55, 12), "");
}

TEST(InformationPage, SlotsFillTheirStacksInOrder) {
  TDBInstrument instrument;
  instrument.ID = 55;
  instrument.Version = 12;
  TableSpies spies({{"__COMPIL_ANNMOIS", 0x170B},
                    {"__COMPIL_HEUJOUR", 0x0E09},
                    {"__COMPIL_MINSEC", 0x0500},
                    {"__TP_ON_TOTAL", 100},
                    {"__CPT_DMD_UPP", 4},
                    {"__CPT_SCS_UPP", 3},
                    {"__CPT_DMD_UPT", 0},
                    {"__CPT_RESET", 12}});
  // Gives the spies, a function returning the bus text, the manual name, the decimal separator and
  // the language.
  const InformationSources sources{spies, [] { return std::string("Vbus : 12.40V  "); },
                                   "55_Boitier_UM_FR_12.pdf", '.', 1036};
  const InformationPage page = FillInformationPage(instrument, sources);
  // Stack 0 (slots 0–2) gets the identification and running time. Stack 1 (slots 3–5) gets the
  // partial and total update texts and the reset count. Stack 2 (slots 6–8) gets the bus values.
  // Version 12 prints as 1.2.
  EXPECT_EQ(page.slots, (std::array<std::string, 9>{
                            "Identifiant n°55 Version 1.2 du jeudi 9 novembre 2023 à 14h05",
                            "1 jours 9 heures 20 minutes de fonctionnement cumulé",
                            "",
                            "25.00 % d'échec de mise à jour partielle de firmware (sur 4 "
                            "téléchargement(s))",
                            "Aucune demande de mise à jour totale de firmware",
                            "12 mise(s) sous tension depuis la dernière réinitialisation",
                            "Vbus : 12.40V  ",
                            "",
                            "",
                        }));
  EXPECT_EQ(page.manual, "55_Boitier_UM_FR_12.pdf");

  // Nothing readable: the identification line alone.
  TableSpies none({});
  // An empty bus-text function and an empty manual name add nothing.
  const InformationPage empty = FillInformationPage(instrument, {none, {}, "", '.', 1036});
  EXPECT_EQ(empty.slots[0], "Identifiant n°55 Version 1.2");
  for (std::size_t slot = 1; slot < empty.slots.size(); ++slot) EXPECT_EQ(empty.slots[slot], "");

  // A text with no empty slot left in its stack is dropped.
  InformationPage full;
  // Stack 0 covers slots 0 to 2, so a fourth push fails rather than spilling into slot 3.
  for (const char* text : {"a", "b", "c"}) EXPECT_TRUE(full.Push(0, text));
  EXPECT_FALSE(full.Push(0, "d"));
  EXPECT_EQ(full.slots[3], "");
}

}  // namespace
}  // namespace zelbus
