#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "database/zelbus_db.h"
#include "session/database_change.h"

namespace zelbus::session {

// One undoable edit of a database: each way applies it and says what it changed.
struct EditStep {
  using Apply = std::function<DatabaseChange(TZelbusDB&)>;

  Apply undo;
  Apply redo;
  // Successive steps with the same non-zero key make one, such as the keystrokes of a text:
  // the first one's undo and the last one's redo.
  int mergeKey = 0;
};

// The steps done and undone since the database was made or opened, and where it was saved.
class EditHistory {
 public:
  // Forgets every step; the database as it is counts as saved unless `modified`.
  void Clear(bool modified);
  // Keeps a step that has just been applied; the steps undone before it can no longer be redone.
  void Push(EditStep step);
  // The step to undo, now counted as undone; CanUndo() must be true.
  const EditStep& StepBack();
  // The step to redo, now counted as done; CanRedo() must be true.
  const EditStep& StepForward();
  // The database as it is now is the saved one.
  void MarkSaved() { saved_ = done_; }

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  bool Modified() const { return saved_ != done_; }

 private:
  std::vector<EditStep> steps_;
  // The steps applied: steps_[0, done_).
  std::size_t done_ = 0;
  // How many steps were applied when the database was saved; none once that state cannot come
  // back.
  std::optional<std::size_t> saved_ = 0;
};

}  // namespace zelbus::session
