/*
 * Builds a file under a temporary name beside the final path; Write appends to it. Commit syncs,
 * closes and renames it, then syncs the folder; CommitReplacing hands it to
 * ReplaceKeepingMetadata. Every failure and the destructor run Discard, which closes the file and
 * removes any temporary name still held, while keeping errno.
 */
#include "common/atomic_file.h"

#include <cerrno>
#include <utility>

namespace common {

AtomicFile::AtomicFile(std::string path, const std::string& mode_from) : path_(std::move(path)) {
  if (auto temp = CreateTemporaryBeside(path_, mode_from)) {
    file_ = std::move(temp->file);
    temp_ = std::move(temp->name);
  }
}

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Discard() {
  const int error = errno;  // what went wrong stays what the caller reports
  (void)file_.Close();
  if (!temp_.empty()) {
    (void)RemoveFile(std::exchange(temp_, std::string()));
  }
  errno = error;
}

bool AtomicFile::Write(std::string_view data) {
  if (!file_.IsOpen()) {
    errno = EBADF;
    return false;
  }
  if (!file_.Write(data)) {
    // After a failed write the file is closed, so any later Write or Commit answers EBADF.
    Discard();
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (!file_.IsOpen()) {
    errno = EBADF;
    return false;
  }
  if (!file_.Sync() || !file_.Close() || !RenameReplacing(temp_, path_)) {
    Discard();
    return false;
  }
  // After the rename the name is the final file, so Discard must not remove it. A false from
  // SyncFolderOf leaves the new file in place, with the rename not yet made durable.
  temp_.clear();
  return SyncFolderOf(path_);
}

ReplaceOutcome AtomicFile::CommitReplacing(const FileStamp& expected) {
  if (!file_.IsOpen()) {
    return ReplaceOutcome{ReplaceResult::Failed, ErrorText(EBADF)};
  }
  ReplaceOutcome outcome = ReplaceKeepingMetadata(path_, expected, file_, temp_);
  if (outcome.result == ReplaceResult::Replaced) {
    // Renamed into place or written there and removed: the name is not ours to remove any more.
    temp_.clear();
  }
  // Unless the result is Replaced, temp_ still holds the name, and Discard removes it here.
  Discard();
  return outcome;
}

}  // namespace common
