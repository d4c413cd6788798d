#pragma once

#include <optional>
#include <string>

#include "database/zelbus_db.h"

namespace zelbus {

// The database being edited and its file. A file open for editing is marked read-only on disk
// (its write permission bits) so that another user or instance sees it as locked; a file that
// is already marked opens in read-only mode and keeps its mark.
class DatabaseDocument {
 public:
  DatabaseDocument() = default;
  // Releases the lock, as closing does.
  ~DatabaseDocument();
  DatabaseDocument(const DatabaseDocument&) = delete;
  DatabaseDocument& operator=(const DatabaseDocument&) = delete;

  // Closes the open file, then loads `path`. Returns the warning to show when the file opens in
  // read-only mode. A failure leaves no database open and passes the error on.
  std::optional<std::string> Open(const std::string& path, const ConfirmFunction& confirm = {});
  // Saves to the current file (the caller asks for a name first when there is none); in
  // read-only mode the file refuses to be written.
  void Save();
  // The new file becomes the current one, written and locked; read-only mode ends. A file that
  // cannot be written leaves the current one as it was, and locked.
  void SaveAs(const std::string& path);
  // A new empty database with no file.
  void New();
  void Close();

  bool HasDatabase() const { return database_.has_value(); }
  TZelbusDB& Database() { return *database_; }
  const TZelbusDB& Database() const { return *database_; }
  // Empty for a new database.
  const std::string& FileName() const { return fileName_; }
  bool ReadOnly() const { return readOnly_; }

 private:
  void lock();
  void unlock();

  std::optional<TZelbusDB> database_;
  std::string fileName_;
  bool readOnly_ = false;
  // The write bits the lock took from the file, given back when it is released.
  unsigned takenWriteBits_ = 0;
};

}  // namespace zelbus
