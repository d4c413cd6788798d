#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "formula/conversion.h"

class QAbstractSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace maintix {

// Where an editor's conversions take their language, units and clock from.
using ConversionContextSource = std::function<zelbus::ConversionContext()>;

// One conversion tab of the zone and channel editors: the formula, a note on its variables, a
// test input, "Tester" and the output line. A failing script is reported in a message box and
// the caret is put where the interpreter stopped.
class ConversionTestTab : public QWidget {
  Q_OBJECT

 public:
  enum class Direction { kRawToDisp, kDispToRaw };

  // What a test gave: the output after "Sortie : ", or the failure's message and its 1-based
  // position in the record's script (0: none).
  struct Outcome {
    std::optional<QString> output;
    QString error;
    int errorPos = 0;
  };
  // Runs the record's conversion on the test input (a raw integer or a real).
  using Runner = std::function<Outcome(long double input)>;

  ConversionTestTab(Direction direction, const QString& note, QWidget* parent = nullptr);

  // The record's script (Windows-1252, CR LF), shown without writing it back.
  void setScript(const std::string& script);
  // While writing, each change of the formula is handed to `onScriptChanged` in the record's
  // form; an editor that is not shown stops writing.
  void setWriting(bool writing) { writing_ = writing; }
  void setRunner(Runner runner) { runner_ = std::move(runner); }
  // The test input: a 32-bit integer for raw values, a real with `decimals` digits otherwise.
  void setInput(long double value);
  void setInputDecimals(int decimals);
  // "Sortie : ????" again, as before any test.
  void resetOutput();

  std::function<void(const std::string&)> onScriptChanged;

 private:
  void test();
  long double input() const;

  Direction direction_;
  QPlainTextEdit* formula_;
  QAbstractSpinBox* input_;
  QPushButton* test_;
  QLabel* output_;
  Runner runner_;
  bool writing_ = false;
  bool filling_ = false;
};

// The record's script from the text of a formula box and back: Windows-1252 with CR LF line
// ends in the record, UTF-8 with LF in the box.
QString scriptText(const std::string& script);
std::string recordScript(const QString& text);
// The place in the box's text of a 1-based position in the record's script.
int scriptTextPosition(const std::string& script, int position);

}  // namespace maintix
