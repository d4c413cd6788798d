/*
 * Test front end for the update check, plus small file helpers. UpdateViewLog records every text
 * it is shown in call order and answers questions and cancellation checks through optional
 * callbacks, so a test can script a user and then inspect what was said. The helpers write and
 * read files as raw bytes and set or read a file's modification time to the nanosecond, so tests
 * can place local files before or after remote ones.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "update/update_check.h"

namespace zelbus::test {

// A front end that writes down what the check shows and asks, and answers as told.
class UpdateViewLog : public update::UpdateView {
 public:
  // Answers each question; Yes to all when unset.
  std::function<bool(const std::string&)> answer;
  // Asked at every wait; cancels when it returns false.
  std::function<bool()> goOn;

  // Each vector grows by one entry per matching call, in call order; memo holds the noteDownload
  // lines.
  std::vector<std::string> questions, warnings, failures, steps, memo;
  std::vector<update::TransferView> transfers;
  std::vector<std::string> foundFiles;

  bool ask(const std::string& question) override {
    questions.push_back(question);
    return answer ? answer(question) : true;
  }
  void warn(const std::string& text) override { warnings.push_back(text); }
  void fail(const std::string& text) override { failures.push_back(text); }
  void showStep(const std::string& text) override { steps.push_back(text); }
  // Progress bars and the end of transfers are not recorded.
  void showBar(bool, std::uint64_t) override {}
  void showTransfer(const update::TransferView& transfer) override {
    transfers.push_back(transfer);
  }
  void endTransfers() override {}
  void noteDownload(const std::string& line) override { memo.push_back(line); }
  void found(const update::FolderStep& step,
             const std::vector<update::SelectedFile>& files) override {
    // One entry per found file: the step's kind, a space, then the file name.
    for (const auto& file : files) foundFiles.push_back(std::string(step.kind) + " " + file.name);
  }
  bool keepGoing() override { return !goOn || goOn(); }
};

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  // Parent folders are created first, so a test can write a deep path in one call.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void setModified(const std::filesystem::path& path,
                        std::chrono::system_clock::time_point when) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  timespec times[2];
  // Access and modification times are both set to the same instant, split into whole seconds and
  // the nanosecond rest.
  times[0].tv_sec = ns / 1'000'000'000;
  times[0].tv_nsec = ns % 1'000'000'000;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::chrono::system_clock::time_point modified(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Seconds and nanoseconds are recombined and cast to the system clock's duration, the same
  // resolution setModified wrote.
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) +
          std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

}  // namespace zelbus::test
