/*
 * Keeps one TZelbusDB with its file and locks that file on disk while it is open for editing. lock
 * stores the write bits that MarkFileReadOnly takes, and unlock gives the same bits back. Open,
 * New, SaveAs and Close release the current lock before changing file, and Save releases it only
 * while writing, because the on-disk mark would otherwise block the write.
 */
#include "database/database_document.h"

#include <stdexcept>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/texts.h"

namespace zelbus {

DatabaseDocument::~DatabaseDocument() {
  try {
    // A destructor must not throw, so any failure to unlock is swallowed.
    Close();
  } catch (const std::exception&) {
    // The file may be gone; there is nothing left to unlock.
  }
}

void DatabaseDocument::lock() {
  takenWriteBits_ = MarkFileReadOnly(fileName_);
}

void DatabaseDocument::unlock() {
  // Nothing to release without a file, or in read-only mode, where the mark was already on the
  // file when it was opened.
  if (fileName_.empty() || readOnly_) return;
  try {
    ClearFileReadOnly(fileName_, takenWriteBits_);
  } catch (const std::system_error& e) {
    // A file removed behind our back holds no lock; saving writes it anew.
    if (e.code() != std::errc::no_such_file_or_directory) throw;
  }
}

std::optional<std::string> DatabaseDocument::Open(const std::string& path,
                                                  const ConfirmFunction& confirm) {
  Close();
  // Checked before anything else, because the file's own mark is what decides read-only mode.
  const bool lockedAlready = IsReadOnlyFile(path);
  TZelbusDB loaded;
  // Loaded into a local so that database_ is set only after a successful load; since Close ran
  // first, a failure leaves no database.
  loaded.LoadFromFile(path, confirm);
  database_ = std::move(loaded);
  fileName_ = path;
  readOnly_ = lockedAlready;
  if (readOnly_) return ZT("Base de donnée verrouillée ou protégée, ouverture en lecture seule.");
  lock();
  return std::nullopt;
}

void DatabaseDocument::Save() {
  if (!database_ || fileName_.empty())
    throw std::logic_error("a database with a file name is needed to save");
  unlock();
  try {
    database_->SaveToFile(fileName_);
  } catch (...) {
    // The lock is put back even when writing fails.
    if (!readOnly_) lock();
    throw;
  }
  if (!readOnly_) lock();
}

void DatabaseDocument::SaveAs(const std::string& path) {
  if (!database_) throw std::logic_error("no database to save");
  unlock();
  try {
    database_->SaveToFile(path);
  } catch (...) {
    // The open file stays the current one, locked as it was.
    if (!fileName_.empty() && !readOnly_) lock();
    throw;
  }
  fileName_ = path;
  readOnly_ = false;
  lock();
}

void DatabaseDocument::New() {
  Close();
  database_.emplace();
}

void DatabaseDocument::Close() {
  // Must come before the fields are cleared, since unlock reads fileName_ and readOnly_.
  unlock();
  fileName_.clear();
  database_.reset();
  readOnly_ = false;
}

}  // namespace zelbus
