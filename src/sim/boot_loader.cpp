/*
 * Simulates an instrument's boot loader in download mode. Handle takes one decoded frame from the
 * PC, records its code and address, and builds the answer bytes, status first, over the program
 * zone held in flash_. The Faults counts are checked on each call and used up one per message they
 * hit, so tests can make replies vanish, carry a bad CRC or refuse writes. ProgramVersion reads
 * the version back out of whatever image has been written.
 */
#include "sim/boot_loader.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "bus/data_frame.h"

namespace zelbus::sim {

BootLoader::BootLoader(Config config) : config_(config) {
  flash_.ZoneStart = config_.zoneFirst;
  // ZoneEnd is one past the last address, so a zone of 0 to 0x1FFFF gets an image of 0x20000
  // bytes.
  flash_.ZoneEnd = config_.zoneLast + 1;
  flash_.AllocateImage();
}

std::optional<std::uint8_t> ProgramVersion(std::span<const std::uint8_t> image) {
  static constexpr std::string_view kMark = "ZELBUS ";
  static constexpr std::size_t kLongestText = 64;
  const auto start = std::search(image.begin(), image.end(), kMark.begin(), kMark.end());
  if (start == image.end()) return std::nullopt;
  // The zero byte must lie within 64 bytes of the mark; with more than 64 bytes left, the search
  // stops there.
  const auto limit = image.end() - start > static_cast<std::ptrdiff_t>(kLongestText)
                         ? start + kLongestText
                         : image.end();
  const auto end = std::find(start, limit, std::uint8_t{0});
  if (end == limit) return std::nullopt;
  const std::string text(start, end);
  // The mark itself holds a space, so rfind always finds one and the version is the last word.
  const std::string_view version = std::string_view(text).substr(text.rfind(' ') + 1);
  const std::size_t dot = version.find('.');
  unsigned major = 0, minor = 0;
  // For example "ZELBUS log 1.2" gives 1 and 2, hence 12. "1.10" fails on minor, and "25.6" fails
  // because 256 does not fit in a byte.
  if (dot == std::string_view::npos ||
      std::from_chars(version.data(), version.data() + dot, major).ptr != version.data() + dot ||
      std::from_chars(version.data() + dot + 1, version.data() + version.size(), minor).ptr !=
          version.data() + version.size() ||
      minor > 9 || major * 10 + minor > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(major * 10 + minor);
}

std::uint32_t BootLoader::sectorSize() const {
  const std::uint32_t zone = config_.zoneLast + 1 - config_.zoneFirst;
  // With no sectors, the whole zone counts as one. For example a zone of 0x20000 bytes in 4
  // sectors gives 0x8000.
  return config_.sectorCount ? zone / config_.sectorCount : zone;
}

void BootLoader::append24(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Writes the low byte first and drops any bits above 24.
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> BootLoader::reply(std::initializer_list<std::uint8_t> bytes) const {
  std::vector<std::uint8_t> data;
  data.reserve(1 + bytes.size());
  // The fault status, when set, replaces the usual 0 in every reply built here.
  data.push_back(faults.status.value_or(0));
  for (const std::uint8_t byte : bytes) data.push_back(byte);
  return data;
}

std::optional<BootLoader::Answer> BootLoader::Handle(std::uint8_t code, std::uint32_t address,
                                                     std::span<const std::uint8_t> data) {
  // A lost reply is consumed before the message is recorded, so it never shows in messages().
  if (faults.lostReplies > 0) {
    --faults.lostReplies;
    return std::nullopt;
  }
  messages_.push_back({code, address});
  Answer answer;
  answer.code = code;
  switch (code) {
    case kVersion: {
      const std::uint32_t count = config_.sectorCount;
      // The third byte is kSectorMark for a sectored instrument, else 'w'. The count follows in
      // three bytes, so 4 sectors gives status, 1, 0, 'i', 4, 0, 0.
      answer.data = reply({1, 0, static_cast<std::uint8_t>(count ? kSectorMark : 'w')});
      append24(answer.data, count);
      break;
    }
    case kSpeed:
      answer.data = reply({});
      // For example a byte of 4 asks for 38400. Only the first data byte counts, and the answer
      // goes out before SimInstrument switches speed.
      if (!data.empty()) requestedBaud_ = 9600u * data[0];
      break;
    case data_frame::kWrite: {
      // Refused writes are counted too.
      ++writes_;
      longestWrite_ = std::max(longestWrite_, data.size());
      if (faults.refusedWrites > 0) {
        --faults.refusedWrites;
        // A refused write answers status 1 alone and leaves flash untouched.
        answer.data = {1};
        break;
      }
      answer.data = reply({});
      for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        // Bytes outside the zone are dropped, so a write that overlaps its edge stores only its
        // inside part.
        if (at >= config_.zoneFirst && at <= config_.zoneLast)
          flash_.Image[at - config_.zoneFirst] = data[i];
      }
      break;
    }
    case data_frame::kUploadTotal:
      // The total upload erases the whole image first, then answers like the partial one with the
      // zone's bounds.
      std::fill(flash_.Image.begin(), flash_.Image.end(), std::uint8_t{0xFF});
      [[fallthrough]];
    case data_frame::kUploadPartial:
      answer.data = reply({});
      append24(answer.data, config_.zoneFirst);
      append24(answer.data, config_.zoneLast);
      break;
    case data_frame::kUploadSector: {
      // Here the address is a sector index: with 0x8000-byte sectors from 0, sector 1 gives 0x8000
      // and 0x10000, the end one past the sector.
      const std::uint32_t first = config_.zoneFirst + address * sectorSize();
      const std::uint32_t last = first + sectorSize();
      answer.data = reply({});
      append24(answer.data, first);
      append24(answer.data, last);
      answer.data.push_back(static_cast<std::uint8_t>(config_.checksumKind));
      const std::uint32_t sum = flash_.ImageChecksum(config_.checksumKind, first, last);
      // The checksum goes out in four bytes, low first.
      for (int i = 0; i < 4; ++i) answer.data.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
      break;
    }
    case data_frame::kRestart:
      answer.data = reply({});
      restarted_ = true;
      break;
    default: answer.data = {2}; break;  // a message it does not know
  }
  // This also marks the answer to an unknown code.
  if (faults.badCrcReplies > 0) {
    --faults.badCrcReplies;
    answer.badCrc = true;
  }
  return answer;
}

}  // namespace zelbus::sim
