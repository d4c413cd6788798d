#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "database/zelbus_db.h"
#include "firmware/ozm_flash_file.h"

namespace zelbus::session {

// A firmware container of the firmware folder, its header read.
struct FirmwareContainer {
  std::string file;  // its full name
  TOZMFlashFile container;
};

// The containers of `folder` ("*.ozm") made for an instrument ID: their Identifier is the ID, or
// their Compatible list names it. A file whose header cannot be read is passed over without a
// word; the list follows the file names.
std::vector<FirmwareContainer> ListContainers(const std::string& folder, int instrumentId);

// A row of the firmware list ("Mise à jour" page). Texts are UTF-8.
struct FirmwareRow {
  std::string caption;  // the database's name of the container's instrument and version
  std::string version;  // "1.8"
  std::string date;     // the container file's date, "15/01/2024 11:20"
  std::string comment;
  std::size_t container = 0;  // its place in the listed containers
};

// The rows of the containers whose ID and version the database knows (the version text read with
// a point, times ten, rounded): the name in the language `lcid`, "BETA_" kept in front of it
// when the French name has it and the language is not French, so that a beta never passes
// unnoticed.
std::vector<FirmwareRow> FirmwareRows(const std::vector<FirmwareContainer>& containers,
                                      const TZelbusDB& database, std::int32_t lcid);

}  // namespace zelbus::session
