// sasm's output file, which appears whole or not at all.
#pragma once

#include <cstdio>
#include <string>

namespace sasm {

/// An output file written under a temporary name in its own folder and renamed over its final
/// name by Commit. Dropped uncommitted, it leaves nothing behind.
class AtomicFile {
 public:
  /// Creates the temporary file for PATH, with the permission bits of the file at MODE_FROM;
  /// Stream() is null, with errno set, when that failed.
  AtomicFile(std::string path, const std::string& mode_from);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  /// The stream to write to, in binary mode; null if the file could not be created.
  [[nodiscard]] std::FILE* Stream() const { return stream_; }

  /// Closes the stream and renames the temporary file over the final name. True if both worked;
  /// otherwise errno says why, the temporary file is gone and the final name untouched.
  [[nodiscard]] bool Commit();

 private:
  void Discard();

  std::string path_;
  std::string temp_;
  std::FILE* stream_ = nullptr;
};

}  // namespace sasm
