#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelbus {

// The width of a text as the window draws it (its font's metrics).
using TextWidth = std::function<int(std::string_view text)>;

// The path shortened until its width is at most `width`: folders are dropped from the front and
// replaced by ".../" ("/home/anne/Traces/a.ctz" -> "/.../Traces/a.ctz" -> "/.../a.ctz" ->
// ".../a.ctz" -> "a.ctz"). The file name is always kept, even when it alone is too wide; a path
// that fits is returned as it is.
std::string minimizePath(std::string_view path, const TextWidth& textWidth, int width);

}  // namespace zelbus
