#include "database/clip_object.h"

namespace zelbus {

namespace {
// Closes the clipboard on every way out.
class OpenClipboard {
 public:
  explicit OpenClipboard(Clipboard& clipboard) : clipboard_(clipboard) {
    if (!clipboard_.Open()) throw ClipboardError();
  }
  ~OpenClipboard() { clipboard_.Close(); }
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;

 private:
  Clipboard& clipboard_;
};
}  // namespace

void TClipObject::PasteFromClipboard(Clipboard& clipboard) {
  OpenClipboard open(clipboard);
  const std::optional<std::vector<std::uint8_t>> data = clipboard.Data(Format);
  if (!data) return;
  // Trailing bytes past the object are ignored: other programs may pad the block.
  ValueWriter before;
  WriteData(before);
  try {
    ValueReader reader(*data);
    ReadData(reader);
  } catch (const StreamError&) {
    ValueReader restore(before.bytes());
    ReadData(restore);
    throw;
  }
}

void TClipObject::CopyToClipboard(Clipboard& clipboard) const {
  OpenClipboard open(clipboard);
  ValueWriter writer;
  WriteData(writer);
  clipboard.SetData(Format, writer.take());
}

}  // namespace zelbus
