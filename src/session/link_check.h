#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelbus::session {

// One line of the link check: what was found and, when it is wrong, what to do about it.
struct LinkCheck {
  bool passed = false;
  std::string text;
  std::string remedy;

  bool operator==(const LinkCheck&) const = default;
};

// The checks of one thing on the way to the bus (a serial port, the USB boxes, the bus itself)
// under a heading.
struct LinkCheckGroup {
  std::string title;
  std::vector<LinkCheck> checks;
  // Whether the bus can be tried through it at all, whatever else is wrong.
  bool usable = false;

  void pass(std::string text) { checks.push_back({true, std::move(text), {}}); }
  void fail(std::string text, std::string remedy) {
    checks.push_back({false, std::move(text), std::move(remedy)});
  }
};

// Where the checks look at the system: sysfs and the device folder, a test's own tree in tests.
struct SystemRoots {
  std::filesystem::path sysfs = "/sys";
  std::filesystem::path dev = "/dev";
};

}  // namespace zelbus::session
