/*
 * Shows a fixed summary of what the formulas and scripts accept, as one constant English text in a
 * read-only dialog. The summary is laid out in columns aligned with spaces, so the editor uses the
 * system's fixed-width font and never wraps. The static text method returns the same summary
 * without opening the window. The only button, Fermer, has the reject role, and the box's rejected
 * signal closes the dialog.
 */
#include "app/syntax_help_window.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/accessible_names.h"

namespace maintix {

namespace {

// Written from what the calculator and the interpreter accept; kept in English, like their
// messages, whatever the language of the window.
constexpr const char* kSummary = R"(Basic operations
----------------
  a + b    a - b    a * b    -a
  a / b             quotient (0 when |b| < 0.00000001)
  a ^ b             power; b is one number, name or text, or (b)
  a div b           integer quotient (0 when b = 0)
  a mod b           remainder, with the sign of a
  a = b   a <> b    exact comparison of the texts (2 = 2.0 gives 0)
  a < b   a <= b    numeric comparison; texts are compared as texts
  a > b   a >= b
  a and b  a or b   1 or 0; b is skipped when a decides
  a & b             bitwise and of 32-bit integers
  a shr n  a shl n  logical shifts (n modulo 32)
  a in [l1,l2,...]  1 when a is one of the list
  a ; b             a, then b: the value is b
  All operators bind equally, left to right: 1+2=3 is 1+(2=3).
  Use parentheses: 2*(-3), not 2*-3.

Type conversion
---------------
  numeric(s)        s without blanks, "," read as ".", as a number
  string(x)         x as a text
  logic(x)          1 when x >= 1, else 0
  not(x)            0 when x >= 1, else 1
  char(n)           the character of code n
  ascii(s)          the code of the first character of s
  numbase(x,b)      x written in base b (2..16)
  basenum(s,b)      s read in base b (2..16)
  Numbers: 12  12.5  1.5e3   texts: "abc" ("" for a quote inside)

Math operations
---------------
  sign(x)           -1, 0 or 1
  heaviside(x), h(x)  1 when x >= 0, else 0
  frac(x)  trunc(x)   fractional part, integer part
  maxval(a,b,...)  minval(a,b,...)  sumval(a,b,...)  avgval(a,b,...)
  iff(c,a,b)        a when c is 1, else b

Math functions
--------------
  abs(x)  sqrt(x)  exp(x)  ln(x)
  sin(x)  cos(x)  tg(x)  ctg(x)                  radians
  arcsin(x)  arccos(x)  arctg(x)  arcctg(x)
  sh(x)  ch(x)  th(x)  cth(x)                    hyperbolic

String operations
-----------------
  a | b   a || b    concatenation
  s like p          SQL mask: % any text, _ one character
  s wildcard p      mask: * any text, ? one character, [a-z] [!0-9]
                    (letters of any case)

String functions
----------------
  length(s)                 number of characters
  trim(s)  trimleft(s)  trimright(s)
  upper(s)  lower(s)
  copy(s,from[,count])      count characters from position from (1..)
  copyto(s,from[,to])       characters from position from to position to
  delete(s,from[,count])
  insert(s,t,at)            t inserted before position at
  pos(t,s)                  position of t in s, 0 when none
  replace(s,old,new[,all[,ignorecase]])   all and ignorecase are 1 by default
  eval(s)                   s calculated as a formula
  existvar(name)  freevar(name)   a variable exists; delete a variable

Date & Time functions
---------------------
  date  now  time           today, now, the time: "yyyy/mm/dd hh:nn:ss.zzz"
  year(d)  month(d)  day(d)  weekday(d)     Monday 1 .. Sunday 7
  hour(d)  minute(d)  sec(d)
  strtostamp(d)             days since 1899/12/30, the time as a fraction
  stamptodatestr(n)  stamptotimestr(n)  stamptostr(n)
  lastday(n)                days in the month of stamp n

Interpreter,  key words & syntax
--------------------------------
  name:=expression;         assignment; every variable is global
  IF condition THEN { ... } ELSE { ... }
  WHILE condition DO { ... }          at most 65000 rounds
  BREAK                     leaves the loop
  CONTINUE                  tests the condition again
  PROCEDURE Name { ... }    placed after END. or behind EXIT
  EXEC Name                 runs the procedure
  EXIT                      leaves the procedure, or ends the script
  BEEP                      the system sound
  END.                      ends the script
  /* comment */
  Statements still pending at the end of the script do not run: end it
  with END. or a closing brace.

  Raw -> Disp:  in  x (raw), l (language), uvb, up, uvv, ut (units)
                out s (text shown), r (real value)
  Disp -> Raw:  in  r, l, uvb, up, uvv, ut     out x

  Example:
    IF x>=32768 THEN { r:=x-65536; } ELSE { r:=x; }
    r:=r/10;
    s:=string(r)|" kn";
    END.
)";

}  // namespace

SyntaxHelpWindow::SyntaxHelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("THelpForm");
  setWindowTitle(tr("Syntaxe de l'interpréteur"));
  auto* text = new QPlainTextEdit(this);
  text->setObjectName("MemoHelp");
  text->setAccessibleName(tr("Syntaxe"));
  text->setReadOnly(true);
  // A wrapped line would break the aligned columns; long lines scroll sideways instead.
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The columns line up only when every character has the same width.
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The method is called by its class name because the local pointer named text hides it here.
  text->setPlainText(SyntaxHelpWindow::text());
  auto* buttons = new QDialogButtonBox(this);
  // The reject role makes a click emit the box's rejected signal, connected below to close.
  auto* close = buttons->addButton(tr("Fermer"), QDialogButtonBox::RejectRole);
  close->setObjectName("BtnClose");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
  resize(620, 560);
  nameControls(this);
}

// Converted from the UTF-8 literal on each call; the text never changes.
QString SyntaxHelpWindow::text() {
  return QString::fromUtf8(kSummary);
}

}  // namespace maintix
