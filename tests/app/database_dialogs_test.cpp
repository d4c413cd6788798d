/*
 * Drives the zone, channel, instrument kind, language and syntax help dialogs through their
 * widgets as a user would, with the French texts, and checks what each dialog gives back. A modal
 * window cannot be answered after it opens, so each helper queues a handler with whenShown before
 * the call that opens it: readMessage answers a message box, chooseFile a file chooser,
 * chooseLanguage a language dialog, and runAndEnd the dialog under test, ending it with a named
 * button. Controls are looked up with named by the texts the tests give, and settle lets queued
 * events run before a check. Conversions gives every dialog a context on a clock owned by the
 * test, which the help test also hands to a FormulaEngine.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/channel_editor_dialog.h"
#include "app/gui_support.h"
#include "app/kind_editor_dialog.h"
#include "app/language_dialog.h"
#include "app/name_list_editor.h"
#include "app/record_picture.h"
#include "app/syntax_help_window.h"
#include "app/zone_editor_dialog.h"
#include "database/language.h"
#include "platform/virtual_clock.h"

namespace maintix {
namespace {

using test::named;
using test::press;
using test::settle;
using test::whenShown;

// Conversions in French with the default units, on a clock of the test's own.
struct Conversions {
  // The callable captures this, so the Conversions must outlive every dialog given its source;
  // each call builds a fresh context with the default units and French.
  ConversionContextSource source() {
    return [this] { return zelbus::ConversionContext{clock, {}, zelbus::language::kFrench}; };
  }
  // The clock every context reads; the help test runs its own engine on this same clock.
  zelbus::VirtualClock clock;
};

// Tests compare against a second call of this to check that names and other untouched fields come
// back unchanged.
zelbus::TDBSpy zoneAt(int address) {
  zelbus::TDBSpy zone;
  zone.Address = address;
  zone.Names = {{"Vitesse", zelbus::language::kFrench}, {"Speed", zelbus::language::kEnglish}};
  return zone;
}

// Types into a spin box as a user does: select all, type, confirm.
void typeInto(QAbstractSpinBox* box, const QString& text) {
  // An ASSERT in a void helper only leaves the helper; the calling test goes on and fails on its
  // next check.
  ASSERT_NE(box, nullptr);
  box->setFocus();
  box->selectAll();
  // Selecting all first makes the typed text replace the old value, and the Tab moves the focus
  // away so the box commits what was typed before the test reads the dialog.
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Tab);
}

void replaceText(QPlainTextEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  // Each line break becomes a Return key press, so "a\nb" is sent as 'a', Return, 'b' and passes
  // through the editor's own key handling; the first key press replaces the selection.
  const QStringList lines = text.split('\n');
  for (qsizetype line = 0; line < lines.size(); ++line) {
    if (line > 0) QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, lines[line]);
  }
}

// The text of the next message box, answered OK.
void readMessage(QString* text) {
  // The handler stores the text and presses OK, which lets the modal box return to the code that
  // opened it.
  whenShown<QMessageBox>([text](QMessageBox* box) {
    *text = box->text();
    test::answer(box, QMessageBox::Ok);
  });
}

void chooseFile(const QString& file) {
  whenShown<QFileDialog>([file](QFileDialog* chooser) {
    // Sets the name in the chooser's file name field and accepts, so the dialog under test
    // receives that path as if it were typed and confirmed.
    chooser->findChild<QLineEdit*>("fileNameEdit")->setText(file);
    static_cast<QDialog*>(chooser)->accept();
  });
}

// Brings the tab holding `control` to the front, as a click on its tab does.
void showTabOf(QWidget* control) {
  ASSERT_NE(control, nullptr);
  // A tab page's parent is the tab widget's internal stack, whose parent is the QTabWidget itself,
  // hence the check two levels up; if no ancestor sits in a tab widget nothing changes.
  for (QWidget* page = control; page->parentWidget(); page = page->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget())) {
      tabs->setCurrentWidget(page);
      settle();
      return;
    }
  }
}

// Runs the dialog as the window does and ends it with the button named `end`.
template <typename Dialog>
int runAndEnd(Dialog& dialog, const QString& end, std::function<void(Dialog*)> act) {
  // Registered before exec, so the handler runs once the modal dialog is on screen; exec returns
  // Accepted or Rejected according to the button pressed.
  whenShown<Dialog>([act, end](Dialog* shown) {
    act(shown);
    press(shown, end);
  });
  return dialog.exec();
}

TEST(DatabaseEditorDialogs, ZoneEditorCopiesTheZoneBackOnlyOnOk) {
  Conversions conversions;
  const zelbus::TDBSpy original = zoneAt(0x10);

  // Cancelled run: 255 typed into the address shows 00FFh in the hex label while the dialog is
  // open.
  ZoneEditorDialog cancelled(conversions.source());
  cancelled.setZone(original);
  EXPECT_EQ(cancelled.windowTitle(), "Editeur de zone pour Vitesse");
  QString hexShown;
  EXPECT_EQ(runAndEnd<ZoneEditorDialog>(cancelled, "Annuler",
                                        [&hexShown](ZoneEditorDialog* shown) {
                                          typeInto(named<QSpinBox>(shown, "Adresse"), "255");
                                          hexShown =
                                              named<QLabel>(shown, "Adresse hexadécimale")->text();
                                        }),
            QDialog::Rejected);
  EXPECT_EQ(hexShown, "00FFh");
  // The window copies back only on OK: what it would copy is still the zone it gave.
  EXPECT_EQ(original.Address, 0x10);

  ZoneEditorDialog accepted(conversions.source());
  accepted.setZone(original);
  // Accepted run: 4660 is 0x1234; the names, not touched, must come back equal to the original
  // ones.
  EXPECT_EQ(runAndEnd<ZoneEditorDialog>(accepted, "OK",
                                        [](ZoneEditorDialog* shown) {
                                          typeInto(named<QSpinBox>(shown, "Adresse"), "4660");
                                          typeInto(named<QSpinBox>(shown, "Longueur"), "2");
                                        }),
            QDialog::Accepted);
  EXPECT_EQ(accepted.zone().Address, 4660);
  EXPECT_EQ(accepted.zone().Length, 2);
  EXPECT_EQ(accepted.zone().Names, original.Names);
}

// One formula check: rawToDisp picks the tab, script uses '\n' line ends, input is typed as the
// test value, output is the expected label text, and fails says an error box is expected.
struct FormulaCase {
  const char* name;
  bool rawToDisp;
  const char* script;
  double input;
  const char* output;
  bool fails;
};

TEST(DatabaseEditorDialogs, ZoneTestButtonsShowTheOutputOrTheFailureWithTheCaretThere) {
  const FormulaCase cases[] = {
      {"display of a raw value", true, "r:=x/10;\ns:=string(r)|\" kn\";\nEND.", 125,
       "Sortie : s=12.5 kn; r=12.5", false},
      {"raw value of a display", false, "x:=r*10;\nEND.", 2.5, "Sortie : x=25", false},
      // The failing statements stand after line ends, which are CR LF in the record.
      {"raw to display failing", true, "r:=x;\nIF r>0 THEN {\ns:=y*2;\n}\nEND.", 1,
       "Sortie : Erreur !", true},
      {"display to raw failing", false, "x:=r;\nIF x>0 THEN {\nx:=q+1;\n}\nEND.", 1,
       "Sortie : Erreur !", true},
  };
  Conversions conversions;
  for (const FormulaCase& formula : cases) {
    SCOPED_TRACE(formula.name);
    ZoneEditorDialog dialog(conversions.source());
    dialog.setZone(zoneAt(0));
    dialog.show();
    settle();
    const QString tab = formula.rawToDisp ? "Raw->Disp" : "Disp->Raw";
    auto* memo = named<QPlainTextEdit>(&dialog, "Formule " + tab);
    auto* output = named<QLabel>(&dialog, "Sortie " + tab);
    ASSERT_NE(output, nullptr);
    // Before any test run the output label shows the placeholder.
    EXPECT_EQ(output->text(), "Sortie : ????");
    replaceText(memo, formula.script);
    showTabOf(memo);
    // QLocale formats the input as the spin box expects it, so 2.5 is typed with the locale's
    // decimal separator.
    typeInto(named<QAbstractSpinBox>(&dialog, "Valeur test " + tab),
             QLocale().toString(formula.input));
    QString message;
    // The failure opens a modal box, so its handler must be queued before the button is pressed.
    if (formula.fails) readMessage(&message);
    press(&dialog, "Tester " + tab);
    settle();
    EXPECT_EQ(output->text(), formula.output);
    // The formula is stored in record form as soon as it is tested, with the '\n' line ends turned
    // into what recordScript produces.
    const std::string stored =
        formula.rawToDisp ? dialog.zone().RawToDisp : dialog.zone().DispToRaw;
    EXPECT_EQ(stored, recordScript(formula.script));
    if (formula.fails) {
      EXPECT_TRUE(message.startsWith("Unknown variable:")) << message.toStdString();
      // The caret stands before the character the interpreter stopped at.
      const int errorPos = dialog.zone().LastConversion().ErrorPos;
      ASSERT_GT(errorPos, 0);
      const QString rest =
          QString::fromStdString(stored.substr(static_cast<std::size_t>(errorPos) - 1))
              .remove('\r');
      EXPECT_EQ(memo->toPlainText().mid(memo->textCursor().position()), rest);
      // The failing statements come after the first line, so the caret must be past its line end.
      EXPECT_GT(memo->textCursor().position(), memo->toPlainText().indexOf('\n'));
    }
  }
}

TEST(DatabaseEditorDialogs, FixedResetValueShowsFourOrEightHexDigitsAfterTheLength) {
  Conversions conversions;
  // A one-byte zone shows 255 as four hex digits (00FFh), a two-byte zone as eight (000000FFh).
  for (const auto& [length, hex] : {std::pair{1, "00FFh"}, std::pair{2, "000000FFh"}}) {
    ZoneEditorDialog dialog(conversions.source());
    zelbus::TDBSpy zone = zoneAt(0);
    zone.Length = length;
    dialog.setZone(zone);
    dialog.show();
    settle();
    auto* value = named<QSpinBox>(&dialog, "Valeur fixe de reset");
    ASSERT_NE(value, nullptr);
    showTabOf(value);
    // The fixed value can be edited only while the fixed reset mode is chosen; choosing it sets
    // ResetMode to 1, and Min/Sec sets it to 4 and disables the field again.
    EXPECT_FALSE(value->isEnabled());
    press(&dialog, "Valeur fixe");
    ASSERT_TRUE(value->isEnabled());
    typeInto(value, "255");
    EXPECT_EQ(named<QLabel>(&dialog, "Valeur fixe hexadécimale")->text(), hex);
    EXPECT_EQ(dialog.zone().ResetMode, 1);
    EXPECT_EQ(dialog.zone().ResetValue, 255);
    press(&dialog, "Min/Sec");
    EXPECT_FALSE(value->isEnabled());
    EXPECT_EQ(dialog.zone().ResetMode, 4);
  }
}

TEST(DatabaseEditorDialogs, DescriptionsAreKeptPerLanguageOnlyWhereTheZoneHasOne) {
  Conversions conversions;
  ZoneEditorDialog dialog(conversions.source());
  zelbus::TDBSpy zone = zoneAt(0);
  // The English description exists but is empty, and there is no German one.
  zone.Hints = {{"Vitesse surface", zelbus::language::kFrench}, {"", zelbus::language::kEnglish}};
  dialog.setZone(zone);
  dialog.show();
  settle();
  auto* languages = named<QComboBox>(&dialog, "Choix de la langue");
  auto* hint = named<QPlainTextEdit>(&dialog, "Texte descriptif de la fonction");
  ASSERT_NE(hint, nullptr);
  showTabOf(hint);
  EXPECT_EQ(hint->toPlainText(), "Vitesse surface");

  // Switching to English and typing there must leave the French description as it was when French
  // is shown again.
  languages->setCurrentIndex(languages->findData(zelbus::language::kEnglish));
  replaceText(hint, "Speed through water\nin knots");
  // Beyond the limit, the end is cut.
  QTest::keyClicks(hint, QString(2048, 'x'));
  languages->setCurrentIndex(languages->findData(zelbus::language::kFrench));
  EXPECT_EQ(hint->toPlainText(), "Vitesse surface");
  ASSERT_EQ(dialog.zone().Hints.size(), 2u);
  EXPECT_EQ(dialog.zone().Hints[1].Text.size(), 2048u + 1);  // the line end is CR LF
  EXPECT_TRUE(dialog.zone().Hints[1].Text.starts_with("Speed through water\r\nin knots"));

  // A language the zone has no description in cannot be given one here.
  languages->setCurrentIndex(languages->findData(zelbus::language::kGerman));
  EXPECT_TRUE(hint->isReadOnly());
  EXPECT_EQ(dialog.zone().Hints.size(), 2u);
}

// Chooses `language` in the next language dialog.
void chooseLanguage(int language) {
  whenShown<LanguageDialog>([language](LanguageDialog* dialog) {
    // The combo box is found by object name and the language chosen by its item data, then OK
    // closes the dialog.
    auto* languages = dialog->findChild<QComboBox*>("CBLanguage");
    languages->setCurrentIndex(languages->findData(language));
    press(dialog, "OK");
  });
}

void trigger(QWidget* root, const char* menu, const char* action) {
  auto* popup = root->findChild<QMenu*>(menu);
  ASSERT_NE(popup, nullptr) << menu;
  // Emitting aboutToShow lets the menu update its actions' enabled state as opening it would,
  // before the check that the action can be used.
  Q_EMIT popup->aboutToShow();
  auto* item = popup->findChild<QAction*>(action);
  ASSERT_NE(item, nullptr) << action;
  ASSERT_TRUE(item->isEnabled()) << action;
  item->trigger();
  settle();
}

TEST(DatabaseEditorDialogs, OtherNamesRefuseALanguageAlreadyPresent) {
  Conversions conversions;
  ZoneEditorDialog dialog(conversions.source());
  dialog.setZone(zoneAt(0));
  dialog.show();
  settle();
  // The list shows the zone's other names only; the French name is not among its rows.
  auto* names = named<QTreeWidget>(&dialog, "Autres désignations");
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->topLevelItemCount(), 1);
  EXPECT_EQ(names->topLevelItem(0)->text(0), "Speed");

  QString message;
  // Both answers are queued before the menu action: first the language dialog, then the refusal
  // box it leads to.
  chooseLanguage(zelbus::language::kEnglish);
  readMessage(&message);
  trigger(&dialog, "PopupMenuSpyNames", "Ajouter");
  EXPECT_EQ(message, "Langue déjà supportée !");
  EXPECT_EQ(dialog.zone().Names, zoneAt(0).Names);

  // The row's own language is refused too.
  names->setCurrentItem(names->topLevelItem(0));
  message.clear();
  chooseLanguage(zelbus::language::kEnglish);
  readMessage(&message);
  trigger(&dialog, "PopupMenuSpyNames", "Modifierlangue");
  EXPECT_EQ(message, "Langue déjà supportée !");

  // German is new, so it is added as a third entry named Nouveau.
  chooseLanguage(zelbus::language::kGerman);
  trigger(&dialog, "PopupMenuSpyNames", "Ajouter");
  ASSERT_EQ(dialog.zone().Names.size(), 3u);
  EXPECT_EQ(dialog.zone().Names[2], (zelbus::NameEntry{"Nouveau", zelbus::language::kGerman}));
  // The new row is being edited: what is typed renames it.
  auto* editor = names->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "Geschwindigkeit");
  QTest::keyClick(editor, Qt::Key_Return);
  settle();
  EXPECT_EQ(dialog.zone().Names[2].Text, "Geschwindigkeit");
}

// A 16 by 16 image of one colour encoded as BMP, used as a picture already held in the records.
std::vector<std::uint8_t> bitmapBytes(const QColor& colour) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(colour);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return {buffer.data().begin(), buffer.data().end()};
}

TEST(DatabaseEditorDialogs, APictureFileThatCannotBeLoadedIsReportedAndTheOldOneKept) {
  test::FreshHome home;
  // The file begins with "BM" but is no valid bitmap.
  QFile damaged(home.path("damaged.bmp"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("BM this is no bitmap");
  damaged.close();
  QImage png(8, 8, QImage::Format_RGB32);
  png.fill(Qt::blue);
  ASSERT_TRUE(png.save(home.path("blue.png")));

  zelbus::TDBInstrumentKind kind;
  kind.Picture = bitmapBytes(Qt::red);
  KindEditorDialog dialog;
  dialog.setKind(kind);
  dialog.show();
  settle();

  QString message;
  chooseFile(home.path("damaged.bmp"));
  readMessage(&message);
  press(&dialog, "Modifier image...");
  settle();
  EXPECT_TRUE(message.contains("damaged.bmp")) << message.toStdString();
  // After the failure the stored picture is byte for byte the earlier one.
  EXPECT_EQ(dialog.kind().Picture, kind.Picture);

  // Another format is stored as the bitmap the records hold.
  chooseFile(home.path("blue.png"));
  press(&dialog, "Modifier image...");
  settle();
  // The PNG is stored re-encoded: the record starts with 'B' and decodes back to its 8 by 8 size.
  ASSERT_GE(dialog.kind().Picture.size(), 2u);
  EXPECT_EQ(dialog.kind().Picture[0], 'B');
  EXPECT_EQ(decodeRecordPicture(dialog.kind().Picture).size(), QSize(8, 8));

  press(&dialog, "Effacer image...");
  EXPECT_TRUE(dialog.kind().Picture.empty());
}

// Address 0x2A shows as 2Ah and 238 as EEh; testing with the default raw value 21 gives r=21*2=42
// and s=string(42), hence s=42; r=42.
TEST(DatabaseEditorDialogs, ChannelEditorShowsItsAddressInHexAndTestsFromRaw21) {
  Conversions conversions;
  zelbus::TDBChannel channel;
  channel.Address = 0x2A;
  channel.Names = {{"Profondeur", zelbus::language::kFrench}};
  channel.RawToDisp = "r:=x*2;\r\ns:=string(r);\r\nEND.";
  ChannelEditorDialog dialog(conversions.source());
  dialog.setChannel(channel);
  EXPECT_EQ(dialog.windowTitle(), "Editeur de canal Profondeur");
  EXPECT_EQ(
      runAndEnd<ChannelEditorDialog>(dialog, "OK",
                                     [](ChannelEditorDialog* shown) {
                                       auto* hex = named<QLabel>(shown, "Adresse hexadécimale");
                                       EXPECT_EQ(hex->text(), "2Ah");
                                       typeInto(named<QSpinBox>(shown, "Adresse"), "238");
                                       EXPECT_EQ(hex->text(), "EEh");
                                       auto* output = named<QLabel>(shown, "Sortie Raw->Disp");
                                       showTabOf(output);
                                       press(shown, "Tester Raw->Disp");
                                       EXPECT_EQ(output->text(), "Sortie : s=42; r=42");
                                     }),
      QDialog::Accepted);
  EXPECT_EQ(dialog.channel().Address, 238);
}

TEST(DatabaseEditorDialogs, HelpShowsTheSyntaxUntilTheZoneEditorIsHidden) {
  Conversions conversions;
  ZoneEditorDialog dialog(conversions.source());
  dialog.show();
  settle();
  press(&dialog, "Aide");
  settle();
  // The help window is a child of the zone editor and is hidden with it.
  auto* help = dialog.findChild<SyntaxHelpWindow*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "Syntaxe de l'interpréteur");
  const QString text = named<QPlainTextEdit>(help, "Syntaxe")->toPlainText();
  for (const char* section : {"Basic operations", "Type conversion", "Math operations",
                              "Math functions", "String operations", "String functions",
                              "Date & Time functions", "Interpreter,  key words & syntax"})
    EXPECT_TRUE(text.contains(section)) << section;
  dialog.hide();
  settle();
  EXPECT_FALSE(help->isVisible());

  // The example runs as written.
  const QString example = text.mid(text.indexOf("Example:") + 8);
  zelbus::FormulaEngine engine(conversions.clock);
  ASSERT_TRUE(engine.Run(recordScript(example), zelbus::conversion::RawToDispVariables(
                                                    65526, conversions.source()(), 65535)))
      << engine.ErrorText;
  EXPECT_EQ(engine.LineValue("s=\""), "-1 kn\"");
}

}  // namespace
}  // namespace maintix
