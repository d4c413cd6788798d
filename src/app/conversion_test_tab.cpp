/*
 * Runs one conversion script's formula box and its test line. The box shows the record's script as
 * UTF-8 with LF line ends, and each edit is handed back in record form (Windows-1252, CR LF). The
 * constructor picks an integer or a real test input according to the direction. Edits reach
 * onScriptChanged only while writing_ is set and filling_ is clear. test() runs the runner on the
 * input, and either shows the output or reports the failure and puts the caret where the
 * interpreter stopped.
 */
#include "app/conversion_test_tab.h"

#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "platform/conversion_error.h"
#include "platform/text_1252.h"

namespace maintix {

// Removes every CR, not only those of CR LF pairs. For example, "a\r\nb" shows as "a\nb".
QString scriptText(const std::string& script) {
  QString text = QString::fromStdString(zelbus::text1252::toUtf8(script));
  text.remove(QLatin1Char('\r'));
  return text;
}

// Each LF becomes CR LF before the text goes back to Windows-1252. For example, "a\nb" is stored
// as "a\r\nb".
std::string recordScript(const QString& text) {
  QString lines = text;
  lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return zelbus::text1252::fromUtf8(lines.toStdString());
}

// Clamps position - 1 into the record's byte range, then subtracts the CRs before that point. For
// example, in "ab\r\ncd", position 6 (the 'd') gives end index 5 with one CR before it, so the
// result is 4, the 'd' in "ab\ncd".
int scriptTextPosition(const std::string& script, int position) {
  // One character of the box per byte of the record, less the CR of each line end.
  const auto end =
      script.begin() +
      std::clamp<std::ptrdiff_t>(position - 1, 0, static_cast<std::ptrdiff_t>(script.size()));
  return static_cast<int>((end - script.begin()) - std::count(script.begin(), end, '\r'));
}

ConversionTestTab::ConversionTestTab(Direction direction, const QString& note, QWidget* parent)
    : QWidget(parent), direction_(direction) {
  const bool rawToDisp = direction == Direction::kRawToDisp;
  formula_ = new QPlainTextEdit(this);
  formula_->setObjectName(rawToDisp ? "MemoRawToDisp" : "MemoRealToRaw");
  formula_->setAccessibleName(rawToDisp ? tr("Formule Raw->Disp") : tr("Formule Disp->Raw"));
  formula_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  formula_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* noteLabel = new QLabel(note, this);
  noteLabel->setWordWrap(true);

  auto* inputLabel = new QLabel(tr("Valeur test d'entrée"), this);
  if (rawToDisp) {
    auto* raw = new QSpinBox(this);
    raw->setObjectName("SEIn");
    // The raw input accepts the full int range. Narrowing to the record's raw width is left to the
    // runner.
    raw->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    input_ = raw;
  } else {
    auto* real = new QDoubleSpinBox(this);
    real->setObjectName("SERin");
    // The display values of the instruments stay far inside this range.
    real->setRange(-1e9, 1e9);
    real->setSingleStep(0.1);
    // Seven decimals unless setInputDecimals() lowers the count. The channel editor sets one.
    real->setDecimals(7);
    input_ = real;
  }
  // Both tabs have such an input: the name tells them apart.
  input_->setAccessibleName(rawToDisp ? tr("Valeur test Raw->Disp") : tr("Valeur test Disp->Raw"));
  inputLabel->setBuddy(input_);
  test_ = new QPushButton(tr("Tester"), this);
  test_->setObjectName(rawToDisp ? "BtnTestRawToDisp" : "TestRealToRaw");
  test_->setAccessibleName(rawToDisp ? tr("Tester Raw->Disp") : tr("Tester Disp->Raw"));
  output_ = new QLabel(this);
  output_->setObjectName(rawToDisp ? "LblOutRawToDisp" : "LblOutRealToRaw");
  output_->setAccessibleName(rawToDisp ? tr("Sortie Raw->Disp") : tr("Sortie Disp->Raw"));
  output_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  resetOutput();

  // textChanged also fires for setPlainText(). filling_ keeps the record's own script from being
  // written back, and writing_ keeps a hidden editor from writing.
  connect(formula_, &QPlainTextEdit::textChanged, this, [this] {
    if (writing_ && !filling_ && onScriptChanged)
      onScriptChanged(recordScript(formula_->toPlainText()));
  });
  connect(test_, &QPushButton::clicked, this, &ConversionTestTab::test);

  auto* testLine = new QHBoxLayout;
  testLine->addWidget(inputLabel);
  testLine->addWidget(input_);
  testLine->addWidget(test_);
  testLine->addWidget(output_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(formula_, 1);
  layout->addWidget(noteLabel);
  layout->addLayout(testLine);
}

void ConversionTestTab::setScript(const std::string& script) {
  // Keeps filling_ set across setPlainText(), so the textChanged slot sees a fill and not an edit.
  filling_ = true;
  formula_->setPlainText(scriptText(script));
  filling_ = false;
}

void ConversionTestTab::setInput(long double value) {
  // Only one of the two casts succeeds, matching the spin box the constructor built. The raw input
  // truncates the value toward zero.
  if (auto* raw = qobject_cast<QSpinBox*>(input_)) raw->setValue(static_cast<int>(value));
  if (auto* real = qobject_cast<QDoubleSpinBox*>(input_))
    real->setValue(static_cast<double>(value));
}

void ConversionTestTab::setInputDecimals(int decimals) {
  // Has no effect on a raw input.
  if (auto* real = qobject_cast<QDoubleSpinBox*>(input_)) real->setDecimals(decimals);
}

void ConversionTestTab::resetOutput() {
  output_->setText(tr("Sortie : ????"));
}

long double ConversionTestTab::input() const {
  if (auto* raw = qobject_cast<QSpinBox*>(input_)) return raw->value();
  // When the input is not a QSpinBox it is the QDoubleSpinBox the constructor made, so this cast
  // never yields null.
  return static_cast<long double>(qobject_cast<QDoubleSpinBox*>(input_)->value());
}

void ConversionTestTab::test() {
  // Without a runner, "Tester" does nothing.
  if (!runner_) return;
  // A value typed but not yet confirmed counts, as the user sees it.
  input_->interpretText();
  // The script is taken in record form before the run, because the error position refers to this
  // form and is mapped back to the box with it.
  const std::string script = recordScript(formula_->toPlainText());
  Outcome outcome;
  // A conversion that cannot be made at all (a value out of range) fails as a script does.
  try {
    outcome = runner_(input());
  } catch (const zelbus::ConversionError& error) {
    // Drops anything the runner may have filled in, so only the exception's message remains.
    outcome = Outcome{};
    outcome.error = QString::fromStdString(error.what());
  }
  // An output means success. Without one, the outcome is a failure, whatever its message.
  if (outcome.output) {
    output_->setText(tr("Sortie : %1").arg(*outcome.output));
    return;
  }
  output_->setText(tr("Sortie : Erreur !"));
  QMessageBox::warning(this, window()->windowTitle(), outcome.error);
  // An error position of 0 means there is none, so the caret stays where it is.
  if (outcome.errorPos > 0) {
    // The caret goes before the character the interpreter stopped at: its position minus one,
    // counted from 0.
    QTextCursor caret = formula_->textCursor();
    // The result is clamped to the box's length, in case the reported position lies past the end
    // of the text.
    caret.setPosition(std::clamp(scriptTextPosition(script, outcome.errorPos), 0,
                                 static_cast<int>(formula_->toPlainText().size())));
    formula_->setTextCursor(caret);
    formula_->setFocus();
  }
}

}  // namespace maintix
