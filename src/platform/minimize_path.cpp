#include "platform/minimize_path.h"

namespace zelbus {

namespace {

constexpr std::string_view kElided = ".../";

// The folder part without its first folder, which ".../" replaces.
std::string withoutFirstFolder(std::string folder) {
  if (folder == "/") return {};
  const bool rooted = folder.starts_with('/');
  if (rooted) folder.erase(0, 1);
  // A folder dropped before stands in front.
  if (folder.starts_with(kElided)) folder.erase(0, kElided.size());
  const auto separator = folder.find('/');
  folder = separator == std::string::npos ? std::string()
                                          : std::string(kElided) + folder.substr(separator + 1);
  return rooted ? '/' + folder : folder;
}

}  // namespace

std::string minimizePath(std::string_view path, const TextWidth& textWidth, int width) {
  const auto nameStart = path.rfind('/') + 1;
  std::string folder(path.substr(0, nameStart));
  const std::string_view name = path.substr(nameStart);
  std::string result(path);
  while (!folder.empty() && textWidth(result) > width) {
    // The root goes last, once every folder has gone.
    folder = folder == "/.../" ? std::string(kElided) : withoutFirstFolder(folder);
    result = folder;
    result += name;
  }
  return result;
}

}  // namespace zelbus
