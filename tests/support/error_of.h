#pragma once

#include <exception>
#include <functional>
#include <string>

namespace zelbus::test {

// The text of the exception an action raises; empty when it raises none.
inline std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace zelbus::test
