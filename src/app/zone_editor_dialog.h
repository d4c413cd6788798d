#pragma once

#include <QDialog>
#include <QPointer>

#include "app/conversion_test_tab.h"
#include "database/db_spy.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace maintix {

class NameListEditor;
class SyntaxHelpWindow;

// "Editeur de zone pour %s": edits a private copy of a zone; the caller copies it back only
// when the dialog ends with OK.
class ZoneEditorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ZoneEditorDialog(ConversionContextSource context, QWidget* parent = nullptr);

  // Copies `zone` into the editor and shows it.
  void setZone(const zelbus::TDBSpy& zone);
  // The edited copy.
  const zelbus::TDBSpy& zone() const { return zone_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* generalTab();
  QWidget* descriptionTab();
  QWidget* resetTab();
  void showHint();
  void storeHint();
  void showResetValue();
  void showHelp();

  zelbus::TDBSpy zone_;
  ConversionContextSource context_;
  QSpinBox* address_;
  QLabel* addressHex_;
  QSpinBox* length_;
  QLabel* lengthHex_;
  NameListEditor* names_;
  QComboBox* hintLanguage_;
  QPlainTextEdit* hint_;
  ConversionTestTab* rawToDisp_;
  ConversionTestTab* dispToRaw_;
  QButtonGroup* resetMode_;
  QSpinBox* resetValue_;
  QLabel* resetValueHex_;
  QPointer<SyntaxHelpWindow> help_;
  // Off while the dialog is hidden or being filled: the boxes then write nothing into zone_.
  bool writing_ = false;
};

}  // namespace maintix
