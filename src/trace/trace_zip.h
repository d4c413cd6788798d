#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

// The zlib stream of ".ctz" trace files, made and read a piece at a time.
namespace zelbus::trace {

// Compresses a text at the highest level as one zlib stream.
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Appends to `out` what the stream has ready after `text`.
  void Add(std::string_view text, std::string& out);
  // Appends the rest of what was added and an empty block, so that whatever reads the bytes so
  // far gets all the text so far.
  void Flush(std::string& out);
  // Appends the end of the stream.
  void Finish(std::string& out);

 private:
  void run(std::string_view text, int flush, std::string& out);
  std::unique_ptr<z_stream_s> stream_;
};

// Inflates a zlib stream given in pieces, handing its text on in pieces of bounded size.
class Inflater {
 public:
  enum class Status { kMore, kEnd, kDamaged, kNotZlib };

  Inflater();
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // kMore while the stream goes on, kEnd at its end; bytes after the end are damage.
  Status Add(std::string_view bytes, const std::function<void(std::string_view text)>& text);
  // Whether the bytes given so far stop where Deflater::Flush left them: the stream of a
  // recording that is still being written, or was interrupted.
  bool AtFlushPoint() const;

 private:
  std::unique_ptr<z_stream_s> stream_;
  std::string buffer_;
  bool ended_ = false;
  bool started_ = false;
  unsigned tail_ = 0;  // the last 4 bytes given
};

}  // namespace zelbus::trace
