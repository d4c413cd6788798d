#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelbus {

// Checks that every line of a container's program (unscrambled) serves the uploads: each is a
// data record they send, S2 for `format` 0 and Intel HEX type 00 otherwise, or a record that
// carries no data for them (header, count, end, start address, or an extended address of 0). An
// S2 program must also load into a memory image as the sector and box uploads load it. Throws
// FirmwareError naming the first faulty line, counted from 0 as the image loading counts.
void VerifyProgram(const std::vector<std::string>& lines, std::int32_t format);

}  // namespace zelbus
