// Any bytes read as a value stream, in any order of reads, give values or a StreamError.
#include <cstddef>
#include <cstdint>

#include "database/value_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the reads, two bits each, round and round.
  const std::uint8_t plan = data[0];
  zelbus::ValueReader reader({data + 1, size - 1});
  try {
    for (int step = 0; !reader.atEnd(); ++step) {
      switch ((plan >> (2 * (step % 4))) & 3) {
        case 0: reader.readInteger(); break;
        case 1: reader.readString(); break;
        case 2: reader.endOfList() ? reader.readListEnd() : reader.readListBegin(); break;
        default: reader.readRaw(); break;
      }
    }
  } catch (const zelbus::StreamError&) {
  }
  return 0;
}
