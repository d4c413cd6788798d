#pragma once

#include <QDialog>

#include "diagnosis/instrument_settings.h"

namespace maintix {

// The zones where an instrument and a settings file differ: the zone, its address, the value on
// the instrument and in the file, and what becomes of a zone that is not simply a value apart.
// With a question (a restore), OK writes and Cancel leaves the instrument alone; otherwise the
// list is only shown.
class SettingsDifferencesDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsDifferencesDialog(const zelbus::SettingsComparison& comparison, const QString& question,
                            QWidget* parent = nullptr);
};

}  // namespace maintix
