#pragma once

#include <chrono>
#include <string>

namespace zelbus::update {

// The download history, "DownloadFTP.log": a text file appended to (created when missing), one
// block per folder whose download the user accepted. It is a record for the user: a line that
// cannot be written is dropped without a word, and the update goes on.
class DownloadHistory {
 public:
  explicit DownloadHistory(std::string path) : path_(std::move(path)) {}

  // An empty line, then "dd/mm/yyyy hh:mm : Téléchargement de N fichier(s) KIND".
  void folderAccepted(std::chrono::system_clock::time_point when, unsigned count,
                      const std::string& kind) const;
  // Three blanks and the file's full local path.
  void fileDownloaded(const std::string& localPath) const;

  const std::string& path() const { return path_; }

 private:
  void append(const std::string& text) const;
  std::string path_;
};

// The acceptance text of a folder, as the history and the list of downloads show it.
std::string acceptedText(std::chrono::system_clock::time_point when, unsigned count,
                         const std::string& kind);

}  // namespace zelbus::update
