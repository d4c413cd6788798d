#pragma once

#include <QLabel>
#include <array>

#include "diagnosis/status_bar.h"

namespace maintix {

// The window's status panels as the bus operations of the core write to them; each change is
// painted at once, since the operation holds the window's thread.
class PanelStatusBar final : public zelbus::StatusBar {
 public:
  explicit PanelStatusBar(const std::array<QLabel*, 4>& panels) : panels_(panels) {}
  std::string Text(int panel) const override {
    return valid(panel) ? panels_[panel]->text().toStdString() : std::string();
  }
  void SetText(int panel, const std::string& text) override {
    if (!valid(panel)) return;
    panels_[panel]->setText(QString::fromStdString(text));
    panels_[panel]->repaint();
  }

 private:
  bool valid(int panel) const { return panel >= 0 && panel < 4 && panels_[panel]; }
  std::array<QLabel*, 4> panels_;
};

}  // namespace maintix
