#pragma once

#include <QDialog>

class QCheckBox;

namespace maintix {

// "Configuration de débogage": which debug messages this session writes.
class DebugConfigDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DebugConfigDialog(QWidget* parent = nullptr);

  QCheckBox* listCreation;
  QCheckBox* productUpdate;
  QCheckBox* uploadFile;
  QCheckBox* usbMessages;
  QCheckBox* usbFrames;
};

}  // namespace maintix
