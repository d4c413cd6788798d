// The trace page on Qt's offscreen platform with the hour-long trace of a fully loaded bus
// (about a million lines): opening it until its last line can be shown (target under 1 s),
// changing the filter and searching a text near its end (under 100 ms each), and the resident
// memory that the open trace adds (under 3 times its text).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <chrono>
#include <fstream>
#include <optional>

#include "app/main_window.h"
#include "app/trace_lines_model.h"
#include "app/trace_page.h"
#include "app/translation.h"
#include "hour_trace.h"
#include "offscreen_user.h"
#include "trace/trace_reader.h"

namespace {

int argc = 1;
char program[] = "maintix";
char* argv[] = {program, nullptr};

using maintix::bench::FreshUser;

double residentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

const QString& hourFile() {
  static const QString path = [] {
    const auto folder = std::filesystem::temp_directory_path() / "maintix-trace-page-bench";
    std::filesystem::remove_all(folder);
    return QString::fromStdString(zelbus::bench::recordHourFile(folder.string()));
  }();
  return path;
}

// The page with its last line painted.
void showLastLine(maintix::TracePage& page) {
  page.lineList()->scrollToBottom();
  page.lineList()->viewport()->repaint();
}

struct PageFixture {
  PageFixture() : application(argc, argv) {
    maintix::installTranslations(1036);
    window = std::make_unique<maintix::MainWindow>(maintix::WindowServices{});
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
      QApplication::processEvents();
    // The page painted once, empty, so that what the trace adds is the trace alone.
    window->findChild<QTabWidget*>("PageControl")->setCurrentWidget(window->tracePage());
    window->tracePage()->repaint();
    QApplication::processEvents();
  }
  maintix::TracePage& page() { return *window->tracePage(); }

  FreshUser user;
  QApplication application;
  std::unique_ptr<maintix::MainWindow> window;
};

void BM_OpenHourUntilItsLastLineShows(benchmark::State& state) {
  const QString& file = hourFile();
  PageFixture fixture;
  // The memory that the first open adds; later ones reuse what the page freed.
  std::optional<double> addedMB;
  for (auto _ : state) {
    state.PauseTiming();
    fixture.page().clear();
    QApplication::processEvents();
    const double before = residentMB();
    state.ResumeTiming();
    fixture.window->openFiles({file});
    showLastLine(fixture.page());
    state.PauseTiming();
    if (!addedMB) addedMB = residentMB() - before;
    if (fixture.page().model()->rowCount() < 1'000'000) state.SkipWithError("not opened");
    state.ResumeTiming();
  }
  const double textMB =
      static_cast<double>(zelbus::trace::TraceFile(file.toStdString()).ReadAll(0).text().size()) /
      1048576.0;
  state.counters["rows"] = fixture.page().model()->rowCount();
  state.counters["text_MB"] = textMB;
  state.counters["added_MB"] = addedMB.value_or(0);
  state.counters["added_vs_text"] = addedMB.value_or(0) / textMB;
}
BENCHMARK(BM_OpenHourUntilItsLastLineShows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterChange(benchmark::State& state) {
  PageFixture fixture;
  fixture.window->openFiles({hourFile()});
  QListWidgetItem* item = fixture.page().filterList()->findItems("@0115", Qt::MatchExactly).front();
  for (auto _ : state) {
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    fixture.page().lineList()->viewport()->repaint();
  }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

void BM_SearchNearTheEnd(benchmark::State& state) {
  PageFixture fixture;
  fixture.window->openFiles({hourFile()});
  maintix::TracePage& page = fixture.page();
  // The last time stamp: written once, some lines before the end.
  QString last;
  for (int row = page.model()->rowCount() - 1; row >= 0 && last.isEmpty(); --row)
    if (const QString text = page.model()->index(row).data().toString(); text.startsWith("#T "))
      last = text;
  for (auto _ : state) {
    state.PauseTiming();
    page.lineList()->setCurrentIndex({});
    page.lineList()->clearSelection();
    state.ResumeTiming();
    if (!page.findNext(last, true)) state.SkipWithError("not found");
    page.lineList()->viewport()->repaint();
  }
  state.counters["row"] = static_cast<double>(page.match() ? page.match()->row : 0);
}
BENCHMARK(BM_SearchNearTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return maintix::bench::runOffscreen(argc, argv);
}
