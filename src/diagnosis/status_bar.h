#pragma once

#include <array>
#include <functional>
#include <string>

namespace zelbus {

// The main window's status bar as the diagnosis operations write to it: panel 0 carries the
// activity ("Lecture de la zone …"), panel 3 the statistics that a reading clears. The texts
// are UTF-8.
class StatusBar {
 public:
  static constexpr int kActivity = 0;
  static constexpr int kStatistics = 3;

  virtual ~StatusBar() = default;
  virtual std::string Text(int panel) const = 0;
  virtual void SetText(int panel, const std::string& text) = 0;
};

// A status bar that only keeps its four texts: for the command-line tool and the tests, and
// for callers that show nothing.
class TextStatusBar final : public StatusBar {
 public:
  std::string Text(int panel) const override { return inRange(panel) ? panels_[panel] : ""; }
  void SetText(int panel, const std::string& text) override {
    if (!inRange(panel)) return;
    panels_[panel] = text;
    if (OnChange) OnChange(panel, text);
  }

  // Every change, as it happens.
  std::function<void(int panel, const std::string& text)> OnChange;

 private:
  static bool inRange(int panel) { return panel >= 0 && panel < 4; }
  std::array<std::string, 4> panels_;
};

// Puts a panel's text back when the scope ends, whatever happens.
class StatusRestorer {
 public:
  StatusRestorer(StatusBar* status, int panel)
      : status_(status), panel_(panel), saved_(status ? status->Text(panel) : std::string()) {}
  ~StatusRestorer() {
    if (status_) status_->SetText(panel_, saved_);
  }
  StatusRestorer(const StatusRestorer&) = delete;
  StatusRestorer& operator=(const StatusRestorer&) = delete;

 private:
  StatusBar* status_;
  int panel_;
  std::string saved_;
};

}  // namespace zelbus
