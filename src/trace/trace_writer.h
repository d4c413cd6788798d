#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "trace/trace_format.h"

namespace zelbus::trace {

class Deflater;
class Scrambler;

// A trace file written as the recording goes, so that an interrupted recording keeps what it
// held up to its last Flush. Until Finish the file is named "<stamp>.partiel<extension>", a name
// the trace readers take in the same format; Finish renames it "<stamp><extension>". A second
// recording of the same second in the same folder gets "<stamp>-2", and so on: no recording
// takes the name of another, finished or not.
class TraceFileWriter {
 public:
  // Creates the file in `folder` (ending with '/'); TraceError naming the folder and the reason
  // when it cannot.
  TraceFileWriter(const std::string& folder, const std::string& stamp, int format);
  // Without Finish the file keeps its partial name and what the last Flush wrote.
  ~TraceFileWriter();
  TraceFileWriter(const TraceFileWriter&) = delete;
  TraceFileWriter& operator=(const TraceFileWriter&) = delete;

  // Text for the text formats, whole records for the binary one. Kept in memory until Flush, or
  // written once enough has gathered.
  void Add(std::string_view bytes);
  // Writes what was added so that the file reads whole up to here; TraceError when it cannot.
  void Flush();
  // Ends the file, puts it on the disk and gives it its final name; TraceError when it cannot.
  void Finish();

  // The final name, and the name while the file is written.
  const std::string& Path() const { return path_; }
  const std::string& PartialPath() const { return partialPath_; }

 private:
  void write(std::string_view bytes);
  [[noreturn]] void fail(const std::string& path, int error) const;

  int format_;
  std::string folder_;
  std::string path_;
  std::string partialPath_;
  int fd_ = -1;
  std::string pending_;  // added, not yet written
  std::string encoded_;
  std::unique_ptr<Deflater> deflater_;
  std::unique_ptr<Scrambler> scrambler_;
};

}  // namespace zelbus::trace
