/*
 * Checks and derives local file names for downloads. temporaryName inserts "_tmp" before the
 * extension and leftoverName recognises exactly that pattern, so plainFileName can refuse a server
 * name that the clean-up would later delete; shownName escapes control bytes for messages.
 */
#include "update/local_names.h"

#include <fmt/format.h>

namespace zelbus::update {

namespace {

// The extension starts at the last point, unless that point begins the name.
std::size_t extensionStart(std::string_view name) {
  const auto point = name.rfind('.');
  // A leading point, as in ".profile", does not start an extension, so the temporary name becomes
  // ".profile_tmp".
  return point == std::string_view::npos || point == 0 ? name.size() : point;
}

}  // namespace

bool plainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || leftoverName(name)) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Refuses any slash and control byte, the same bytes that shownName escapes.
    if (c == '/' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string shownName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      shown += fmt::format("\\x{:02X}", byte);
    else
      shown += c;
  }
  return shown;
}

std::string temporaryName(std::string_view name) {
  const std::size_t extension = extensionStart(name);
  return std::string(name.substr(0, extension)) + "_tmp" + std::string(name.substr(extension));
}

bool leftoverName(std::string_view name) {
  return name.substr(0, extensionStart(name)).ends_with("_tmp");
}

}  // namespace zelbus::update
