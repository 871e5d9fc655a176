// An output file that appears whole or not at all.
//
// Calling sequence: construct it with the final name, check IsOpen(), Write() the text in as many
// pieces as needed, then Commit() or CommitReplacing(). Until then the text lives under a
// temporary name in the same folder; Commit syncs that file to the disk, closes it, renames it
// over the final name in one step and syncs the folder, so that after a power cut the final name
// holds either the old file or the whole new one. CommitReplacing puts the text in the place of
// an existing file the way ReplaceKeepingMetadata does, keeping all of that file but its text.
//
// Error handling: IsOpen(), Write() and Commit() answer false, with errno set to say why, when the
// temporary file could not be made, a write failed, or the close or the rename failed. Whenever
// the object is dropped without a successful Commit, the temporary file is removed and the final
// name is untouched.
#pragma once

#include <string>
#include <string_view>

#include "common/platform.h"

namespace common {

class AtomicFile {
 public:
  /// Creates the temporary file for PATH, with the permission bits of the file at MODE_FROM.
  AtomicFile(std::string path, const std::string& mode_from);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  /// True if the temporary file was made and nothing has failed since.
  [[nodiscard]] bool IsOpen() const { return file_.IsOpen(); }

  /// Appends DATA. False, with errno set, if the file is not open or the write failed; the file
  /// is then discarded.
  [[nodiscard]] bool Write(std::string_view data);

  /// Syncs and closes the file and renames it over the final name. True if all of it worked;
  /// otherwise errno says why, the temporary file is gone and the final name untouched.
  [[nodiscard]] bool Commit();

  /// Puts the text at the final name with ReplaceKeepingMetadata, if the file there is still the
  /// one EXPECTED describes. Whatever the outcome, the temporary file is gone afterwards; unless
  /// Replaced, the final name keeps its text.
  [[nodiscard]] ReplaceOutcome CommitReplacing(const FileStamp& expected);

 private:
  void Discard();

  std::string path_;
  std::string temp_;  // the temporary name while there is one to remove
  File file_;
};

}  // namespace common
