#pragma once

#include <memory>
#include <string>

#include "database/language.h"
#include "database/zelbus_db.h"

namespace zelbus {

// A large database: 2000 instruments of 100 spies, each with two names, a French and an English
// hint and a conversion script each way, as the instrument files of a full catalogue look.
inline TZelbusDB largeDatabase() {
  TZelbusDB database;
  for (int i = 0; i < 2000; ++i) {
    auto instrument = std::make_unique<TDBInstrument>();
    instrument->ID = static_cast<std::uint8_t>(i);
    instrument->Version = static_cast<std::uint8_t>(i / 256);
    instrument->Names = {{"Instrument de mesure " + std::to_string(i), language::kFrench},
                         {"Measuring instrument " + std::to_string(i), language::kEnglish}};
    instrument->ChannelList = {21, 22, 58, 60 + 256};
    for (int s = 0; s < 100; ++s) {
      auto spy = std::make_unique<TDBSpy>();
      spy->Address = 0x100 + 2 * s;
      spy->Length = 1 + s % 2;
      spy->Names = {{"Coefficient d'étalonnage " + std::to_string(s), language::kFrench},
                    {"Calibration factor " + std::to_string(s), language::kEnglish}};
      spy->Hints[0].Text = "Facteur appliqué à la mesure brute avant affichage.";
      spy->Hints[1].Text = "Factor applied to the raw reading before display.";
      spy->RawToDisp = "r := x / 100\r\ns := NumberToText(r, 2) + ' kn'";
      spy->DispToRaw = "x := ToInteger(r * 100)";
      spy->ResetMode = 1;
      spy->ResetValue = 1000;
      instrument->Spies.push_back(std::move(spy));
    }
    database.Instruments.push_back(std::move(instrument));
  }
  return database;
}

}  // namespace zelbus
