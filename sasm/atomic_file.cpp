/*
 * Holds the output under a temporary name beside the final path until Commit renames it over that
 * path. Discard runs on a failed Commit and in the destructor: it closes the stream and removes
 * whatever temporary name is left. If creation fails, stream_ stays null and temp_ stays empty.
 */
#include "atomic_file.h"

#include <cerrno>
#include <utility>

#include "platform.h"

namespace sasm {

AtomicFile::AtomicFile(std::string path, const std::string& mode_from) : path_(std::move(path)) {
  if (auto temp = vemlo::platform::CreateTemporaryBeside(path_, mode_from)) {
    stream_ = temp->stream;
    temp_ = std::move(temp->name);
  }
}

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Discard() {
  const int error = errno;  // what went wrong stays what the caller reports
  if (stream_ != nullptr) {
    (void)std::fclose(std::exchange(stream_, nullptr));
  }
  if (!temp_.empty()) {
    (void)vemlo::platform::RemoveFile(std::exchange(temp_, std::string()));
  }
  errno = error;
}

bool AtomicFile::Commit() {
  if (stream_ == nullptr) {
    return false;
  }
  const bool written = std::fclose(std::exchange(stream_, nullptr)) == 0;
  if (!written || !vemlo::platform::RenameReplacing(temp_, path_)) {
    Discard();
    return false;
  }
  // Once the rename has worked, the temporary name is the final file, so clearing it keeps the
  // destructor's Discard from removing it.
  temp_.clear();
  return true;
}

}  // namespace sasm
