#pragma once

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace zelbus {

// The USB ids under which the interface boxes show: FTDI's vendor id with the products of the
// chips the boxes are built on. The udev rule shipped with the packages names the same ids.
// Both our D2XX library and the link check read them here, so that they look for the same
// devices; inline, as the library links nothing of the core.
inline constexpr int kBoxVendorId = 0x0403;
inline constexpr std::array<int, 3> kBoxProductIds = {0x6001, 0x6015, 0x6014};

// A USB id in hexadecimal, with or without "0x".
inline std::optional<int> parseUsbId(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

// MAINTIX_FTDI_VID: one vendor id; anything unreadable keeps the default.
inline int boxVendorId() {
  const char* text = std::getenv("MAINTIX_FTDI_VID");
  return text ? parseUsbId(text).value_or(kBoxVendorId) : kBoxVendorId;
}

// MAINTIX_FTDI_PID: product ids separated by commas; the unreadable ones are skipped.
inline std::vector<int> boxProductIds() {
  const char* text = std::getenv("MAINTIX_FTDI_PID");
  if (!text) return {kBoxProductIds.begin(), kBoxProductIds.end()};
  std::vector<int> ids;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (const auto id = parseUsbId(rest.substr(0, comma))) ids.push_back(*id);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return ids;
}

}  // namespace zelbus
