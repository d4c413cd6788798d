#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace maintix {

// The trace page's search: a text and the match-case option; each "Suivant" looks for the next
// match. It stays open beside the trace, as a find dialog does.
class TraceFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TraceFindDialog(QWidget* parent);

  QString text() const;
  bool matchCase() const;

 Q_SIGNALS:
  void findNext(const QString& text, bool matchCase);

 private:
  QLineEdit* text_;
  QCheckBox* matchCase_;
};

}  // namespace maintix
