// The operating-system services both programs need, one implementation file per platform
// (platform_posix.cpp, platform_win32.cpp). Nothing here prints or ends the process; every failure
// is reported in the return value, with errno set to say why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

/// What a relative path is written after so that it cannot start with '-': "./" (".\" on Windows).
#ifdef _WIN32
inline constexpr std::string_view kHere = ".\\";
#else
inline constexpr std::string_view kHere = "./";
#endif

/// An open file, closed when it goes out of scope. Move-only: one owner for each handle.
class File {
 public:
  File() = default;
  explicit File(int descriptor) : descriptor_(descriptor) {}
  File(File&& other) noexcept : descriptor_(other.Release()) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      (void)Close();
      descriptor_ = other.Release();
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { (void)Close(); }

  [[nodiscard]] bool IsOpen() const { return descriptor_ >= 0; }
  [[nodiscard]] int Get() const { return descriptor_; }
  /// Hands the descriptor over to the caller, who closes it.
  [[nodiscard]] int Release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }

  /// Writes all of DATA. False, with errno set, if not every byte was written.
  [[nodiscard]] bool Write(std::string_view data);
  /// Reads up to SIZE bytes into BUFFER: how many, 0 at the end, nothing on an error.
  [[nodiscard]] std::optional<std::size_t> Read(char* buffer, std::size_t size);
  /// Closes now and says whether the close worked; the close of a written file is always checked.
  [[nodiscard]] bool Close();

 private:
  int descriptor_ = -1;
};

/// Opens the regular file PATH for reading, in binary mode. Not open, with errno set, if PATH is
/// missing, cannot be read or is not a regular file; never blocks on a pipe or a device.
[[nodiscard]] File OpenForReading(const std::string& path);

/// True if PATH names a regular file that this process can open for reading. Never blocks:
/// a named pipe, a device, a folder or a missing file answer false.
[[nodiscard]] bool IsReadableFile(const std::string& path);

/// How much of PATH names its folder, the last separator included; 0 for a name in the current
/// folder. It is "src/" of src/main.c, and on Windows "C:\src\" of C:\src\main.c and "C:" of
/// C:main.c.
[[nodiscard]] std::size_t FolderLength(std::string_view path);

/// True if A and B name the same entry of one folder: byte for byte, or on Windows without regard
/// to the case of ASCII letters, as its file systems compare names.
[[nodiscard]] bool SameEntryName(std::string_view a, std::string_view b);

/// The names of every entry in FOLDER (as FolderLength gives it: empty for the current folder),
/// or nothing if the folder cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> ListFolder(const std::string& folder);

/// True if anything at all is at PATH: a file of any kind, a folder, or a symbolic link, even a
/// dangling one.
[[nodiscard]] bool PathTaken(const std::string& path);

/// What a copy does when its target name is already taken.
enum class IfExists { Fail, Replace };

/// How a copy ended.
enum class CopyResult { Copied, NameTaken, Failed };

/// Copies FROM to TO, carrying FROM's permission bits and modification time. With IfExists::Fail
/// TO is created exclusively, so a taken name gives NameTaken and is left alone; with
/// IfExists::Replace the copy is written beside TO and renamed over it. On Failed (errno says
/// why), nothing is left behind that was not there before.
[[nodiscard]] CopyResult CopyFileTo(const std::string& from, const std::string& to,
                                    IfExists if_exists);

/// What tells one version of a file from another: a file rewritten in place or put there anew
/// has a different stamp.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified_ns == other.modified_ns && changed_ns == other.changed_ns;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

/// The stamp of the file at PATH (links followed), or nothing if there is none.
[[nodiscard]] std::optional<FileStamp> StampOf(const std::string& path);

/// A new file, open for writing, and the name it was made under.
struct NamedFile {
  File file;
  std::string name;
};

/// Creates a new, empty file in the folder of PATH under a name of its own, open for writing in
/// binary mode, with the permission bits of the file at MODE_FROM where the platform has them.
/// Nothing, with errno set, if it cannot be made. The caller removes the name when done with it.
[[nodiscard]] std::optional<NamedFile> CreateTemporaryBeside(const std::string& path,
                                                             const std::string& mode_from);

/// Renames FROM to TO in one step, replacing whatever file is at TO. True if it worked; otherwise
/// errno says why, and both stay as they were.
[[nodiscard]] bool RenameReplacing(const std::string& from, const std::string& to);

/// RenameReplacing, with FROM first given the permission bits (on Windows the attributes) of the
/// file at TO, so that the file at TO keeps them.
[[nodiscard]] bool ReplaceKeepingMode(const std::string& from, const std::string& to);

/// Removes the file at PATH; true if it is gone, also when it was never there.
bool RemoveFile(const std::string& path);

/// Runs LINE through the command interpreter and waits until it has finished. The child inherits
/// the standard streams, the environment and the current folder; its status is not used.
void RunCommand(const std::string& line);

}  // namespace common
