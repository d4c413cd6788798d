#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "session/app_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace maintix {

// "Préférences": the bus port, the units, the display of channel numbers, the boat's name and
// the automatic update check.
class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PreferencesDialog(QWidget* parent = nullptr);

  // Fills the controls; the port list replaces the drop-down's items.
  void load(const zelbus::session::ApplicationSettings& settings,
            const std::vector<std::string>& ports, const std::string& port);
  // Takes back what the user chose; `port` stays when no item is selected.
  void store(zelbus::session::ApplicationSettings& settings, std::string& port) const;
  // The port and the number format can change only while the link is closed.
  void setLinkClosed(bool closed);

 Q_SIGNALS:
  // Closed with the automatic check just turned on: the update check runs at once.
  void updateCheckRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  QButtonGroup* radioGroup(QGroupBox* box, const QStringList& choices);

  QLabel* portLabel_;
  QComboBox* port_;
  QCheckBox* useNetworkUnits_;
  QCheckBox* manageLinkFailure_;
  QSpinBox* displayVersion_;
  QCheckBox* lastValue_;
  QGroupBox* displayFormatBox_;
  QButtonGroup* boatSpeed_;
  QButtonGroup* depth_;
  QButtonGroup* windSpeed_;
  QButtonGroup* temperature_;
  QButtonGroup* displayFormat_;
  QLineEdit* boatName_;
  QCheckBox* updateAuto_;
  bool checkNow_ = false;
};

}  // namespace maintix
