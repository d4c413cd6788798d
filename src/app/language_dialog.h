#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace maintix {

// "Choix de la langue": the language of a new translation in the database editors.
class LanguageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LanguageDialog(QWidget* parent = nullptr);
  // The chosen language's code, 0 when none is selected.
  int language() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* languages_;
  QPushButton* ok_;
};

}  // namespace maintix
