#pragma once

#include <QDialog>

namespace maintix {

// "Syntaxe de l'interpréteur": what the formulas and scripts can use, in a read-only text.
class SyntaxHelpWindow : public QDialog {
  Q_OBJECT

 public:
  explicit SyntaxHelpWindow(QWidget* parent = nullptr);

  // The summary shown, section by section.
  static QString text();
};

}  // namespace maintix
