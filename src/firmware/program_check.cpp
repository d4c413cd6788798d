/*
 * Checks a container's unscrambled program before it is written. For S2, each line must be an S
 * record other than S1 or S3. The address span of the S2 data records then sizes a TFileS2 image,
 * which loads the lines the way the uploads load them. For Intel HEX, each record type must be 0
 * to 5, and an extended address must be 0.
 */
#include "firmware/program_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "firmware/file_s2.h"
#include "firmware/firmware_error.h"
#include "firmware/image_file.h"
#include "firmware/upload_payload.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

[[noreturn]] void badLine(std::size_t index, std::string_view what) {
  throw FirmwareError(fmt::format(fmt::runtime(ZT("Ligne {} du programme : {}")), index, what));
}

void verifyS2(const std::vector<std::string>& lines) {
  // first starts at the largest value and end at 0, so the first data record sets both. data tells
  // whether any S2 record was seen.
  std::uint32_t first = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t end = 0;
  bool data = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto record = ReadSRecordLine(lines[i]);
    if (!record) badLine(i, ZT("enregistrement incorrect"));
    if (record->Type == 1 || record->Type == 3)
      badLine(
          i, fmt::format(fmt::runtime(ZT("enregistrement S{}, que le téléchargement n'envoie pas")),
                         record->Type));
    if (record->Type != 2) continue;
    const UploadPayload payload = DecodeS2Record(lines[i]);
    data = true;
    first = std::min(first, PayloadAddress(payload));
    // end is one past the record's last byte, since the payload is four header bytes plus the
    // data. For example, 16 bytes at 0x1000 give a payload of 20 and an end of 0x1010.
    end = std::max(end, PayloadAddress(payload) + static_cast<std::uint32_t>(payload.size() - 4));
  }
  // A program without S2 data records loads nothing and passes.
  if (!data) return;
  TFileS2 image;
  image.ZoneStart = first;
  image.ZoneEnd = end;
  image.AllocateImage();
  image.LoadRecords(lines, 0, 0);
}

void verifyHex(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto record = ReadHexRecordLine(lines[i]);
    // Types 2 and 4 are the extended segment and linear address records.
    if (!record || record->Type > 5) badLine(i, ZT("enregistrement incorrect"));
    const bool extended = record->Type == 2 || record->Type == 4;
    // Any nonzero byte in an extended address fails, because DecodeHexRecord builds 16-bit
    // addresses with AH 0.
    if (extended && std::ranges::any_of(record->Data, [](std::uint8_t byte) { return byte != 0; }))
      badLine(i, ZT("adresse étendue, que le téléchargement ignore"));
  }
}

}  // namespace

void VerifyProgram(const std::vector<std::string>& lines, std::int32_t format) {
  // Format 0 selects S2; every other value selects Intel HEX.
  if (format == 0)
    verifyS2(lines);
  else
    verifyHex(lines);
}

}  // namespace zelbus
