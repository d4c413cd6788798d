#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bus/identity.h"
#include "link/upload_report.h"
#include "platform/clock.h"
#include "session/data_folders.h"

namespace zelbus {
class TZelbusComm;
}

namespace zelbus::session {

// The account of one firmware update, success or failure: what the user is told once it is
// over, and the line the update history keeps.
struct UpdateAccount {
  std::string date;  // UpdateDate's text
  std::string port;
  std::string instrument;  // its name
  int id = 0;
  int address = 0;                // its display address or channel
  int oldVersion = 0;             // in tenths, as the bus gives it
  std::optional<int> newVersion;  // as it reports once restarted; none when it did not answer
  std::string containerVersion;
  std::string containerFile;
  UploadReport report;
  std::string error;  // the text the update failed with
};

// The version the instrument reports once restarted, asked again through the engine on its open
// link (the USB box's own firmware from the box); none when it does not answer.
std::optional<int> VersionAfterRestart(TZelbusComm& engine, const FlashSlave& target);

// The account's date: local date and time, "2024-05-17 14:03:09".
std::string UpdateDate(Clock::WallTime when);

// What the user is told once an update is over, one text a line, in the interface's language.
std::vector<std::string> UpdateSummaryLines(const UpdateAccount& account);

// The account as one line of the update history, without its line break: fields separated by
// " | " (date, port, instrument, ID, node, version before, version after, container, result,
// detail), none of which holds the separator or a line break. The result is "réussie",
// "interrompue" or "échec", whatever the interface's language.
std::string UpdateHistoryLine(const UpdateAccount& account);

// The update history of the data folders: "mises-a-jour.txt" in the application folder.
std::string UpdateHistoryFile(const DataFolders& folders);

// Appends the line and its line break in one write, creating the folder and the file when they
// are missing. Raises, naming the file and the cause, when it cannot; lines already there are
// left as they were.
void AppendUpdateHistory(const std::string& file, const std::string& line);

}  // namespace zelbus::session
