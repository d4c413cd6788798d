#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// What the trace files' writer and reader share.
namespace zelbus::trace {

// A trace file that cannot be written or read, with the system's reason.
class TraceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum Format : int { kZipped = 0, kCrypted = 1, kBinary = 2 };
inline constexpr const char* kExtensions[] = {".ctz", ".ctc", ".ctb"};

// A ".ctb" record: 8 chained data bytes, the 8 ninth bits, 27 zero bytes.
inline constexpr std::size_t kRecordSize = 36;
inline constexpr std::size_t kWordsPerRecord = 8;

// The most text one trace file may hold. A file covers an hour; the bus runs at up to
// 115 200 baud (firmware uploads), 11 bits a word, so 37.7 million words an hour, and a word
// makes at most 8 bytes of text (a command word alone on its line: "@0115 " and CR LF): 302 MB,
// time stamps (one a second) adding 83 kB. 512 MiB leaves a margin of 1.7 over that.
inline constexpr std::size_t kMaxTraceText = std::size_t{512} << 20;

// The format that the extension of `path` gives (.ctz, .ctc, .ctb, in any case), `current` for
// another extension.
int FormatOfName(const std::string& path, int current);

}  // namespace zelbus::trace
