#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "database/value_stream.h"
#include "platform/texts.h"

namespace zelbus {

// Names of the clipboard formats the database records travel under.
namespace clipboard_format {
inline constexpr std::string_view kInstrument = "CF_TDBInstrument";
inline constexpr std::string_view kSpy = "CF_TDBSpy";
inline constexpr std::string_view kSpyList = "CF_TSpyList";
}  // namespace clipboard_format

// The clipboard as the records see it: bytes under a format name. The GUI serves it with the
// desktop's clipboard; tests with a map.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when another program holds the clipboard.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The bytes under `format`; none when the clipboard holds nothing of that format.
  virtual std::optional<std::vector<std::uint8_t>> Data(std::string_view format) = 0;
  virtual void SetData(std::string_view format, std::vector<std::uint8_t> bytes) = 0;
};

class ClipboardError : public std::runtime_error {
 public:
  ClipboardError() : std::runtime_error(ZT("Impossible d'ouvrir le Presse-papiers")) {}
};

// A record that can be copied and pasted: its clipboard data is the value stream of WriteData,
// with nothing before or after.
class TClipObject {
 public:
  explicit TClipObject(std::string_view format) : Format(format) {}
  virtual ~TClipObject() = default;

  // Leaves the object as it was when the clipboard holds nothing of its format, or when the
  // data cannot be read (the StreamError passes on).
  void PasteFromClipboard(Clipboard& clipboard);
  void CopyToClipboard(Clipboard& clipboard) const;
  virtual void ReadData(ValueReader& reader) = 0;
  virtual void WriteData(ValueWriter& writer) const = 0;

  // The clipboard format of the next copy or paste.
  std::string_view Format;

 protected:
  TClipObject(const TClipObject&) = default;
  TClipObject& operator=(const TClipObject&) = default;
};

}  // namespace zelbus
