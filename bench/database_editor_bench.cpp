// An edit and its undo on the large database, as the database page makes them: each must stay
// well under 50 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "large_database.h"
#include "session/database_editor.h"

namespace zelbus {
namespace {

using session::DatabaseEditor;

// The large database with three kinds shared by its instruments, opened in the editor.
class LargeDatabaseEditor {
 public:
  // The name holds the process id, so two runs at once never share a file.
  LargeDatabaseEditor()
      : path_((std::filesystem::temp_directory_path() /
               ("maintix-editor-bench-" + std::to_string(::getpid()) + ".tdb"))
                  .string()) {
    TZelbusDB database = largeDatabase();
    // Instrument i gets kind i % 3: kinds 0 and 1 are each used by 667 of the 2000 instruments and
    // kind 2 by 666.
    for (int k = 0; k < 3; ++k) database.Kinds.push_back(std::make_unique<TDBInstrumentKind>());
    for (std::size_t i = 0; i < database.Instruments.size(); ++i)
      database.Instruments[i]->KindIndex = static_cast<std::int32_t>(i % 3);
    // The editor opens the saved file rather than the database in memory, as the database page
    // does.
    database.SaveToFile(path_);
    editor.Open(path_);
  }
  // The editor is closed before its file is removed.
  ~LargeDatabaseEditor() {
    editor.Close();
    std::filesystem::remove(path_);
  }

  DatabaseEditor editor;

 private:
  std::string path_;
};

// A function-local static is built on the first call, shared by every benchmark here and destroyed
// at exit. Each loop pairs its edit with Undo, so the next iteration and the next benchmark start
// from the same database.
DatabaseEditor& largeEditor() {
  static LargeDatabaseEditor opened;
  return opened.editor;
}

// The middle one of the 2000 instruments.
constexpr int kInstrument = 1000;

void EditorPropertyEdit(benchmark::State& state) {
  DatabaseEditor& editor = largeEditor();
  for (auto _ : state) {
    editor.SetVersion(kInstrument, 12.3);
    editor.Undo();
  }
}
BENCHMARK(EditorPropertyEdit)->Unit(benchmark::kMicrosecond);

void EditorZoneReplace(benchmark::State& state) {
  DatabaseEditor& editor = largeEditor();
  TDBSpy changed;
  // A copy of the instrument's zone 50 that differs only in its conversion script.
  changed.Assign(*editor.Database().Instruments[kInstrument]->Spies[50]);
  changed.RawToDisp = "r := x / 10";
  for (auto _ : state) {
    editor.ReplaceZone(kInstrument, 50, changed);
    editor.Undo();
  }
}
BENCHMARK(EditorZoneReplace)->Unit(benchmark::kMicrosecond);

void EditorKindDeletion(benchmark::State& state) {
  DatabaseEditor& editor = largeEditor();
  for (auto _ : state) {
    // Kind 1 is used by 667 instruments.
    editor.DeleteKind(1);
    editor.Undo();
  }
}
BENCHMARK(EditorKindDeletion)->Unit(benchmark::kMicrosecond);

void EditorSortByName(benchmark::State& state) {
  DatabaseEditor& editor = largeEditor();
  for (auto _ : state) {
    editor.SortInstruments(session::InstrumentSortKey::kName);
    editor.Undo();
  }
}
BENCHMARK(EditorSortByName)->Unit(benchmark::kMicrosecond);

void EditorSortByKind(benchmark::State& state) {
  DatabaseEditor& editor = largeEditor();
  for (auto _ : state) {
    editor.SortInstruments(session::InstrumentSortKey::kKind);
    editor.Undo();
  }
}
BENCHMARK(EditorSortByKind)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbus
