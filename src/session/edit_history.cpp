/*
 * Keeps the steps in one vector with the count applied, so undo and redo only move that count, and
 * Modified() compares that count with the one at the last save.
 */
#include "session/edit_history.h"

namespace zelbus::session {

void EditHistory::Clear(bool modified) {
  steps_.clear();
  done_ = 0;
  saved_ = modified ? std::nullopt : std::optional<std::size_t>(0);
}

void EditHistory::Push(EditStep step) {
  // A save between two keystrokes stops the merge, so undoing back to the saved text stays
  // possible.
  const bool continues = step.mergeKey != 0 && done_ > 0 && done_ == steps_.size() &&
                         steps_.back().mergeKey == step.mergeKey && saved_ != done_;
  if (continues) {
    steps_.back().redo = std::move(step.redo);
    return;
  }
  if (saved_ && *saved_ > done_) saved_.reset();
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
  steps_.push_back(std::move(step));
  ++done_;
}

const EditStep& EditHistory::StepBack() {
  return steps_[--done_];
}

const EditStep& EditHistory::StepForward() {
  return steps_[done_++];
}

}  // namespace zelbus::session
