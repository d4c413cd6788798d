/*
 * Appends to the download history: folderAccepted writes a blank line and the acceptance text,
 * fileDownloaded an indented path. Each call goes through append, which creates the parent
 * folders, opens the file in append mode, writes once and closes it, ignoring every failure.
 */
#include "update/download_history.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>

namespace zelbus::update {

std::string acceptedText(std::chrono::system_clock::time_point when, unsigned count,
                         const std::string& kind) {
  // The time is formatted in local time as day/month/four-digit year and hours:minutes.
  return fmt::format("{:%d/%m/%Y %H:%M} : Téléchargement de {} fichier(s) {}",
                     fmt::localtime(std::chrono::system_clock::to_time_t(when)), count, kind);
}

void DownloadHistory::folderAccepted(std::chrono::system_clock::time_point when, unsigned count,
                                     const std::string& kind) const {
  append("\n" + acceptedText(when, count, kind) + "\n");
}

void DownloadHistory::fileDownloaded(const std::string& localPath) const {
  append("   " + localPath + "\n");
}

void DownloadHistory::append(const std::string& text) const {
  // An empty path turns the history off.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
  // O_APPEND places each write at the current end of the file, even when another program appends
  // too.
  const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0) return;
  // One write: blocks of two programs never mix.
  [[maybe_unused]] const ssize_t written = ::write(file, text.data(), text.size());
  ::close(file);
}

}  // namespace zelbus::update
