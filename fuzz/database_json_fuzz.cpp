// Any text read as a database in JSON gives a database or a DatabaseError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "database/database_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const zelbus::TZelbusDB database =
        zelbus::DatabaseFromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    zelbus::DatabaseToJson(database);
  } catch (const zelbus::DatabaseError&) {
  }
  return 0;
}
