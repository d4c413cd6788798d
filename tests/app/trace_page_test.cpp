/*
 * Drives MainWindow's trace page through its French-labelled widgets, as a user would, and reads
 * back the rows of its TraceLinesModel. A recording on the "sim:" boat must match, line for line,
 * what the external zelbus "trace cat" command prints for the same file, marks included. Fixture
 * files check the channel filter, the forward search with and without case, and two hourly files
 * opened as one trace. An hourly file that cannot be written must stop the recording. Modal
 * dialogs are answered by handlers registered with whenShown before the action that opens them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>

#include "app/trace_find_dialog.h"
#include "app/trace_lines_model.h"
#include "app/trace_page.h"
#include "gui_support.h"

namespace maintix {
namespace {

using test::answer;
using test::FreshHome;
using test::named;
using test::press;
using test::settle;
using test::whenShown;
using test::Window;

const QString kFixtures = QString(MAINTIX_SOURCE_DIR) + "/tests/trace/fixtures/";

// The "Trace" tab clicked, as a user goes to the page.
TracePage* showTracePage(MainWindow& window) {
  auto* pages = window.findChild<QTabWidget*>("PageControl");
  TracePage* page = window.tracePage();
  QTabBar* tabs = pages->tabBar();
  // The tab's index comes from indexOf(page), so the click finds the page wherever its tab sits.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pages->indexOf(page)).center());
  settle();
  return page;
}

QStringList rows(const TracePage* page) {
  QStringList texts;
  const TraceLinesModel* model = page->model();
  // Reads the display text of every model row, so rows hidden by the filter are absent from the
  // result.
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row).data().toString();
  return texts;
}

QStringList zelbusTraceCat(const QString& file) {
  QProcess zelbus;
  // ZELBUS_PATH names the zelbus binary, used as the reference reader. A timeout or a non-zero
  // exit fails the test, but the lines read so far are still returned.
  zelbus.start(ZELBUS_PATH, {"trace", "cat", file});
  EXPECT_TRUE(zelbus.waitForFinished(30000));
  EXPECT_EQ(zelbus.exitCode(), 0) << zelbus.readAllStandardError().toStdString();
  QStringList lines = QString::fromUtf8(zelbus.readAllStandardOutput()).split('\n');
  // The output ends with a newline, so split leaves an empty last string, which is dropped.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Returns the index of the first line at or after `from` that starts with `start`, or -1.
qsizetype rowStarting(const QStringList& lines, const QString& start, qsizetype from = 0) {
  for (qsizetype i = from; i < lines.size(); ++i)
    if (lines[i].startsWith(start)) return i;
  return -1;
}

// The next dialog's name field typed in and accepted; empty keeps what the dialog proposes.
void chooseInFileDialog(const QString& typed = {}) {
  // The handler must be registered before the action that opens the dialog, because that dialog is
  // modal.
  whenShown<QFileDialog>([typed](QFileDialog* chooser) {
    if (!typed.isEmpty()) chooser->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
    static_cast<QDialog*>(chooser)->accept();
  });
}

// Searches as a user does: the text typed in the find dialog, the option set, "Suivant".
void findNext(TracePage* page, const QString& text, bool matchCase) {
  TraceFindDialog* dialog = page->findDialog();
  // The find dialog must already be open through the "Rechercher" button.
  ASSERT_TRUE(dialog->isVisible());
  auto* field = named<QLineEdit>(dialog, "Rechercher :");
  ASSERT_NE(field, nullptr);
  field->clear();
  QTest::keyClicks(field, text);
  auto* option = named<QCheckBox>(dialog, "Respecter la casse");
  // The option is pressed only when it differs, so repeated calls set it rather than toggle it.
  if (option->isChecked() != matchCase) press(dialog, "Respecter la casse");
  press(dialog, "Suivant");
}

TEST(TracePage, RecordingOnTheBoatWritesWhatZelbusTraceCatReadsWithItsMarks) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  // Identity polls, which fail on channel 110 (no identity), run while the health page counts
  // them.
  named<QCheckBox>(&w.window, "Interroger aussi les identités (tir, eir)")->setChecked(true);
  TracePage* page = showTracePage(w.window);
  QAction* mark1 = w.window.action("Mark1");
  EXPECT_FALSE(mark1->isEnabled()) << "no mark while not recording";

  // The same button starts the recording here and stops it further down.
  press(page, "Enregistrer");
  settle();
  QAction* record = w.window.action("TraceOnOff");
  ASSERT_TRUE(record->isChecked());
  EXPECT_EQ(record->toolTip(), "Arrêter l'enregistrement des trames zelbus");
  EXPECT_TRUE(mark1->isEnabled());
  EXPECT_FALSE(page->formatList()->isEnabled());
  const QString name = QFileInfo(QString::fromStdString(w.window.trace().FileName)).fileName();
  auto* label = page->findChild<QLabel*>("TraceLabel");
  EXPECT_EQ(label->text(), "Enregistrement en cours : " + name);
  // Each scan tick toggles the label between empty and its text.
  w.window.scanTick();
  EXPECT_EQ(label->text(), "") << "the scan timer makes the label blink";
  w.window.scanTick();
  EXPECT_EQ(label->text(), "Enregistrement en cours : " + name);

  // Channel 110 has no identity: its polls fail, marked only once "Marquer les erreurs" is on.
  // Every channel is polled within four ticks.
  const auto pollAll = [&w] {
    for (int tick = 0; tick < 4; ++tick) w.window.scanTick();
  };
  w.window.advanceBoat(300);
  pollAll();
  // Mark #1 comes before "Marquer les erreurs" is turned on, so error marks (#102) may appear only
  // after it.
  press(page, "Poser une marque #1");
  press(page, "Marquer les erreurs");
  EXPECT_TRUE(w.window.trace().MarkErrors);
  pollAll();
  press(page, "Poser une marque #2");
  w.window.advanceBoat(200);

  // Stopping asks for a file name; the proposed one is kept.
  chooseInFileDialog();
  press(page, "Enregistrer");
  settle();
  EXPECT_FALSE(record->isChecked());
  EXPECT_EQ(record->toolTip(), "Commencer l'enregistrement des trames zelbus");
  EXPECT_FALSE(mark1->isEnabled());
  EXPECT_TRUE(page->formatList()->isEnabled());
  EXPECT_TRUE(label->text().endsWith("/" + name)) << "the file just written, opened";

  const QString file = QString::fromStdString(w.window.trace().FileName);
  const QStringList shown = rows(page);
  EXPECT_EQ(shown, zelbusTraceCat(file));
  ASSERT_GT(shown.size(), 10);
  EXPECT_TRUE(shown[1].startsWith("#0 Début d'enregistrement : "));
  const qsizetype first = rowStarting(shown, "#1 ");
  const qsizetype second = rowStarting(shown, "#2 ");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  // The first #102 in the whole trace is the first one after mark #1, so none comes before it.
  EXPECT_EQ(rowStarting(shown, "#102 "), rowStarting(shown, "#102 ", first))
      << "no error mark before the option was on";
  const qsizetype errorMark = rowStarting(shown, "#102 ", first);
  EXPECT_GT(errorMark, first);
  EXPECT_LT(errorMark, second);
  // A "#3" prefix would also match marks such as #30, so none of those exist either.
  EXPECT_EQ(rowStarting(shown, "#3"), -1);
}

TEST(TracePage, AHourlyFileThatCannotBeWrittenStopsTheRecordingAndResetsTheButton) {
  FreshHome home;
  Window w;
  w.window.setRunPort("sim:");
  w.window.connectAtStart();
  TracePage* page = showTracePage(w.window);
  press(page, "Enregistrer");
  settle();
  ASSERT_TRUE(w.window.action("TraceOnOff")->isChecked());
  // The trace folder is removed while recording, so the next hourly file cannot be created.
  std::filesystem::remove_all(w.window.folders().trace);
  // An hour on the bus's clock: the next word starts the next file, in a folder gone.
  w.window.link()->clock().sleepMs(3'601'000);
  QString said;
  // Registered before advanceBoat, which raises the error box; any non-empty text passes.
  whenShown<QMessageBox>([&said](QMessageBox* box) {
    said = box->text();
    answer(box, QMessageBox::Ok);
  });
  w.window.advanceBoat(100);
  settle(200);
  EXPECT_FALSE(w.window.trace().Recording());
  EXPECT_FALSE(w.window.action("TraceOnOff")->isChecked());
  EXPECT_EQ(w.window.action("TraceOnOff")->toolTip(),
            "Commencer l'enregistrement des trames zelbus");
  EXPECT_EQ(page->findChild<QLabel*>("TraceLabel")->text(), "");
  EXPECT_FALSE(said.isEmpty());
}

TEST(TracePage, TheFilterHidesCommandAndTimeLinesButNeverHeaderStartOrMarks) {
  FreshHome home;
  Window w;
  // As "maintix trace.ctz" opens it.
  w.window.openFiles({kFixtures + "trace.ctz"});
  settle();
  TracePage* page = w.window.tracePage();
  ASSERT_EQ(w.window.findChild<QTabWidget*>("PageControl")->currentWidget(), page);
  const QStringList all = rows(page);
  EXPECT_EQ(all, zelbusTraceCat(kFixtures + "trace.ctz"));
  ASSERT_EQ(all.size(), 10);

  press(page, "Tout filtrer");
  // "Tout filtrer" hides every channel and leaves rows 0, 1, 5 and 9: the header, the start and
  // the marks.
  EXPECT_EQ(rows(page), (QStringList{all[0], all[1], all[5], all[9]}));
  QListWidget* filter = page->filterList();
  EXPECT_EQ(filter->count(), 257);
  EXPECT_EQ(filter->item(0)->text(), "#T") << "sorted";
  const QList<QListWidgetItem*> channel21 = filter->findItems("@0115", Qt::MatchExactly);
  ASSERT_EQ(channel21.size(), 1);
  // Checking a channel's item shows that channel again among the kept rows.
  channel21.front()->setCheckState(Qt::Checked);
  EXPECT_EQ(rows(page), (QStringList{all[0], all[1], "@0115 0A3F", all[5], all[9]}));
  press(page, "Ne rien filtrer");
  EXPECT_EQ(rows(page), all);
}

TEST(TracePage, TheSearchGoesForwardWithOrWithoutMatchCase) {
  FreshHome home;
  Window w;
  w.window.openFiles({kFixtures + "trace.ctz"});
  settle();
  TracePage* page = w.window.tracePage();
  ASSERT_TRUE(w.window.action("FindTraceText")->isEnabled());
  press(page, "Rechercher");
  settle();

  // A case-insensitive search for "DÉMO" finds "démo" in the header, row 0, column 10.
  findNext(page, "DÉMO", false);
  ASSERT_TRUE(page->match());
  EXPECT_EQ(page->match()->row, 0u);
  EXPECT_EQ(page->match()->column, 10u) << "Bateau de démonstration";
  EXPECT_EQ(page->lineList()->currentIndex().row(), 0);

  QString said;
  whenShown<QMessageBox>([&said](QMessageBox* box) {
    said = box->text();
    answer(box, QMessageBox::Ok);
  });
  // Case-sensitive "0a3f" misses the upper-case "0A3F"; the match stays, with length 0.
  findNext(page, "0a3f", true);
  settle();
  EXPECT_EQ(said, "Texte non trouvé");
  ASSERT_TRUE(page->match());
  EXPECT_EQ(page->match()->length, 0u) << "the selection keeps its start, not its length";

  findNext(page, "0a3f", false);
  ASSERT_TRUE(page->match());
  EXPECT_EQ(page->match()->row, 3u);
  // In "@0115 0A3F" the text starts after the six characters "@0115 ", so the column is 6.
  EXPECT_EQ(page->match()->column, 6u);
  EXPECT_EQ(page->lineList()->currentIndex().row(), 3);
  // Focus moves to the line list, unless the window is not active, which can happen on an
  // offscreen platform.
  EXPECT_TRUE(page->lineList()->hasFocus() || !page->isActiveWindow());
}

TEST(TracePage, TwoHourlyFilesOpenAsOneTraceWithTheirBoundaryShown) {
  FreshHome home;
  Window w;
  const std::string folder = w.window.folders().trace;
  for (const char* name : {"trace.ctz", "heure_suivante.ctz"})
    std::filesystem::copy_file((kFixtures + name).toStdString(), folder + "/" + name);
  TracePage* page = showTracePage(w.window);
  EXPECT_FALSE(w.window.action("FindTraceText")->isEnabled());
  // Both picked in the dialog, the later hour first.
  chooseInFileDialog("\"heure_suivante.ctz\" \"trace.ctz\"");
  w.window.action("Open")->trigger();
  settle();
  const QStringList shown = rows(page);
  // 16 rows: trace.ctz's 10, one boundary line, then 5 from the next hour.
  ASSERT_EQ(shown.size(), 16);
  EXPECT_EQ(shown.mid(0, 10), zelbusTraceCat(kFixtures + "trace.ctz"));
  EXPECT_EQ(shown[10], "#== fichier heure_suivante.ctz");
  EXPECT_EQ(shown.mid(11), zelbusTraceCat(kFixtures + "heure_suivante.ctz"));
  const QString label = page->findChild<QLabel*>("TraceLabel")->text();
  EXPECT_TRUE(label.contains("trace.ctz") && label.contains("heure_suivante.ctz") &&
              label.contains("(2 fichiers)"))
      << label.toStdString();

  // The filter and the search run across both files.
  press(page, "Tout filtrer");
  // Each file keeps its header, start and mark, with the boundary line between them.
  EXPECT_EQ(rows(page).size(), 7) << "two headers, two starts, two marks and the boundary";
  press(page, "Ne rien filtrer");
  press(page, "Rechercher");
  findNext(page, "@0115", true);
  EXPECT_EQ(page->match()->row, 3u);
  findNext(page, "@0115", true);
  // The second match is row 3 of the next hour's file, counted from its first row at 11: 11 + 3 =
  // 14.
  EXPECT_EQ(page->match()->row, 14u);

  w.window.action("CloseFile")->trigger();
  settle();
  // Closing the file empties the model and disables the search again.
  EXPECT_EQ(page->model()->rowCount(), 0);
  EXPECT_FALSE(w.window.action("FindTraceText")->isEnabled());
}

}  // namespace
}  // namespace maintix
