#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "box/box_parameters.h"
#include "diagnosis/named_spy.h"

// The writable controls of the box pages as named settings: what each one shows now,
// and the spy writes that a new value (as a user types it, UTF-8) turns into. The change
// handlers of a page and the command-line tool both go through them.
namespace zelbus::box {

// A change ready to be made: what it replaces, what it writes, and the question to ask first.
struct SettingChange {
  std::string oldText;
  std::string newText;
  // (spy name, value), written in this order with WriteNamedSpy.
  std::vector<std::pair<std::string, std::int32_t>> writes;
  std::optional<std::string> confirmation;
};

struct BoxSetting {
  const char* name;   // "ssid", "channel", "format-sd"…
  const char* label;  // what the page calls it
  // A command (the init key) takes no value.
  bool takesValue;
  // Whether the box then shows the value written: the init key's effects are the box's own.
  bool readBack;
  // 0 for both boxes, else the only instrument ID that shows it.
  int onlyFor;
  // The accepted values, for the help and the errors.
  const char* values;
  // The current value as the page shows it.
  std::string (*current)(NamedSpies& spies);
  // The change for a value; BoxInputError (or ConversionError for a duration that is no
  // integer) when the value is refused, and nothing is to be written.
  SettingChange (*plan)(NamedSpies& spies, std::string_view value);
};

std::span<const BoxSetting> BoxSettings();
const BoxSetting* FindBoxSetting(std::string_view name);
bool SettingShownFor(const BoxSetting& setting, int instrumentId);

// Writes a change; false when a write failed (WriteNamedSpy gave -1).
bool ApplySettingChange(NamedSpies& spies, const SettingChange& change);

// The item of a combo that a text names: its caption (case-insensitive), or the value it
// writes, given in decimal. None for anything else.
std::optional<int> ChoiceItemOf(const Choice& choice, std::string_view text);
// "SSID (1)", "aucun (9)".
std::string ChoiceText(const Choice& choice, std::int32_t value);

}  // namespace zelbus::box
