#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace maintix {

// The check of the way to the bus, the same as `zelbus doctor`: the port to check (the
// window's own to start with), then, on "Vérifier", what carries it and a short listen to the
// bus, each check ✓ or ✗ with what to do. The check opens the port itself: while the window's
// link is open it is not offered.
class DoctorDialog : public QDialog {
  Q_OBJECT

 public:
  DoctorDialog(const std::vector<std::string>& ports, const std::string& port, bool linkClosed,
               QWidget* parent = nullptr);

 private:
  void check();

  QComboBox* port_;
  QPushButton* checkButton_;
  QTreeWidget* checks_;
};

}  // namespace maintix
