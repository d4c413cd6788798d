#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace maintix {

// "Contenu du fichier à envoyer": the lines of a firmware file before it is sent, which the
// user may change when the debug switch allows it.
class DebugView : public QDialog {
  Q_OBJECT

 public:
  explicit DebugView(const QStringList& lines, QWidget* parent = nullptr);
  // The lines as the memo holds them.
  QStringList lines() const;

 private:
  QPlainTextEdit* memo_;
};

}  // namespace maintix
