/*
 * Checks choosePort on a table: prefixed names, and a bare XYZ, set the flag and keep the text
 * after the prefix, while COM ports, device paths, sim: names and the empty string are kept whole
 * as the port.
 */
#include "link/port_name.h"

#include <gtest/gtest.h>

namespace zelbus {
namespace {

TEST(PortName, NameChoosesTheTransport) {
  const std::pair<std::string, PortChoice> cases[] = {
      {"Box ozm 1234", {true, "1234", ""}},
      {"Interface USB FT12AB", {true, "FT12AB", ""}},
      {"COM3", {false, "", "COM3"}},
      {"", {false, "", ""}},
      {"XYZ", {true, "XYZ", ""}},
      {"/dev/ttyS0", {false, "", "/dev/ttyS0"}},
      {"sim:", {false, "", "sim:"}},
      {"sim:data/boats/demo.json", {false, "", "sim:data/boats/demo.json"}},
  };
  for (const auto& [name, choice] : cases) EXPECT_EQ(choosePort(name), choice) << name;
}

}  // namespace
}  // namespace zelbus
