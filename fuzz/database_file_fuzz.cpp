// Any bytes read as a database file, or as the clipboard data of an instrument or a spy list,
// give a database or a StreamError / DatabaseError; never a crash or a runaway allocation.
#include <cstddef>
#include <cstdint>

#include "database/db_instrument.h"
#include "database/spy_list.h"
#include "database/zelbus_db.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses what the rest is read as; the file also through the windowed reader.
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0: {
        zelbus::ValueReader reader(bytes);
        zelbus::TZelbusDB().LoadFromStream(reader, [](std::string_view) { return true; });
        break;
      }
      case 1: {
        std::size_t offset = 0;
        zelbus::ValueReader reader(
            [&](std::span<std::uint8_t> into) {
              const std::size_t count =
                  std::min<std::size_t>({into.size(), bytes.size() - offset, 7});
              std::copy_n(bytes.begin() + offset, count, into.begin());
              offset += count;
              return count;
            },
            bytes.size());
        zelbus::TZelbusDB().LoadFromStream(reader, [](std::string_view) { return true; });
        break;
      }
      case 2: {
        zelbus::ValueReader reader(bytes);
        zelbus::TDBInstrument().ReadData(reader);
        break;
      }
      default: {
        zelbus::ValueReader reader(bytes);
        zelbus::TSpyList().ReadData(reader);
        break;
      }
    }
  } catch (const zelbus::StreamError&) {
  } catch (const zelbus::DatabaseError&) {
  }
  return 0;
}
