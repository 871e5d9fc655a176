// The operating-system services both programs need, one implementation file per platform
// (platform_posix.cpp, platform_win32.cpp). Nothing here prints, and only EndByInterrupt ends the
// process; every failure is reported in the return value, with errno (or an error field) saying
// why. Error codes are errno values on every platform; ErrorText gives the system's words for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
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

/// The system's own words for the errno value ERROR, without a final period ("No space left on
/// device"), for messages that say why something failed.
[[nodiscard]] std::string ErrorText(int error);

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
  /// Reads from the start again.
  [[nodiscard]] bool Rewind();
  /// Writes the file's data through to the disk.
  [[nodiscard]] bool Sync();
  /// The stamp of the open file, or nothing if it cannot be had.
  [[nodiscard]] std::optional<FileStamp> Stamp() const;
  /// Closes now and says whether the close worked; the close of a written file is always checked.
  [[nodiscard]] bool Close();

 private:
  int descriptor_ = -1;
};

/// Opens the regular file PATH for reading, in binary mode. Not open, with errno set, if PATH is
/// missing, cannot be read or is not a regular file (EISDIR for a folder, EINVAL for a pipe, a
/// device or the like); never blocks on a pipe or a device. A path longer than the system takes
/// in one piece is opened folder by folder. With STAMP, the open file's stamp is put there too.
[[nodiscard]] File OpenForReading(const std::string& path, FileStamp* stamp = nullptr);

/// Opens the output file at PATH for reading, to take it over: not open (errno set) when PATH is a
/// symbolic link, not a regular file, or, where files have owners, not this process's user's.
/// A link at PATH is never followed.
[[nodiscard]] File OpenOwnOutput(const std::string& path);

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

/// What a folder entry is, as a walk sees it: links are not followed.
enum class EntryKind { File, Folder, Link, Other, Unknown };

/// One entry of a folder.
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Unknown;
  int error = 0;  // why the kind could not be learned, when it is Unknown
};

/// The entries of FOLDER (a path, "" for the current folder) but "." and "..", each with its kind,
/// or nothing (errno set) if the folder cannot be listed. A folder deeper than the system's longest
/// path is reached folder by folder.
[[nodiscard]] std::optional<std::vector<FolderEntry>> ListFolderEntries(const std::string& folder);

/// How long a temporary file of these programs may go unchanged before a later run takes it for
/// what a killed run left behind.
inline constexpr int kStaleTemporarySeconds = 3600;

/// Removes, in FOLDER ("" for the current folder), the temporary files that CopyFileTo and
/// CreateTemporaryBeside name, where they are regular files of this process's user that have not
/// changed (nor had their times set) for kStaleTemporarySeconds before NOW (seconds since the
/// epoch; the clock's time when not given): what a run killed half-way left behind. Nothing else
/// is touched, the old text a write in place keeps (kRescuePrefix) included. How many it removed.
std::size_t RemoveStaleTemporaries(const std::string& folder,
                                   std::optional<std::int64_t> now = std::nullopt);

/// Who holds the name where a formatter will write a file of its own (GNU indent's FILE~).
enum class NameHolder {
  Nobody,   // nothing is there
  OwnFile,  // a regular file of this process's user, with one link, not a symbolic link
  Other,    // a symbolic link, another user's file, a file with more links, a folder, ...
};

/// Who holds PATH; links are not followed.
[[nodiscard]] NameHolder WhoHolds(const std::string& path);

/// Takes away every right of others to the own file at PATH (a link is not followed): a formatter
/// that writes a copy of a source into it then exposes nothing. True if it worked.
[[nodiscard]] bool MakePrivate(const std::string& path);

/// Creates the file PATH, empty and open to this user alone, only if nothing at all is there: a
/// name claimed before a program writes a copy of something private under it. Its stamp, or nothing
/// (errno set; EEXIST when the name is taken).
[[nodiscard]] std::optional<FileStamp> ClaimName(const std::string& path);

/// Removes the file at PATH if it is still the one STAMP describes (a claimed name left unused).
void RemoveIfUnchanged(const std::string& path, const FileStamp& stamp);

/// True if anything at all is at PATH: a file of any kind, a folder, or a symbolic link, even a
/// dangling one.
[[nodiscard]] bool PathTaken(const std::string& path);

/// What a copy does when its target name is already taken.
enum class IfExists { Fail, Replace };

/// How a copy ended.
enum class CopyResult { Copied, NameTaken, Failed, Interrupted };

/// What CopyFileTo did.
struct CopyOutcome {
  CopyResult result = CopyResult::Failed;
  int error = 0;     // why it failed, an errno value
  FileStamp source;  // FROM as it was when the copy began
};

/// Copies FROM to TO, carrying FROM's permission bits, modification time, and where the platform
/// has them its group, ACL and extended attributes. The copy is never readable by more users than
/// FROM: it is made private to this user and given FROM's group and ACL before a byte is written,
/// and where FROM's group cannot be given, its group gets no rights (as cp -p does). The copy is
/// written under a temporary name beside TO, synced to the disk, and only then given the name TO,
/// with its folder synced after: TO only ever names a whole, durable copy. With IfExists::Fail a
/// taken name (anything at all, a dangling link too) gives NameTaken and is left alone; with
/// IfExists::Replace the copy takes its place. When an interrupt is held pending (see
/// HeldInterrupts) the copy stops with Interrupted. Whatever the result, nothing is left behind
/// under any other name.
[[nodiscard]] CopyOutcome CopyFileTo(const std::string& from, const std::string& to,
                                     IfExists if_exists);

/// The stamp of the file at PATH (links followed), or nothing if there is none.
[[nodiscard]] std::optional<FileStamp> StampOf(const std::string& path);

/// Makes the names in the folder of PATH (the folder FolderLength gives) durable: a file created
/// or renamed there survives a power cut. True if it worked, or the platform does it by itself.
[[nodiscard]] bool SyncFolderOf(const std::string& path);

/// A new file, open for writing, and the name it was made under.
struct NamedFile {
  File file;
  std::string name;
};

/// Creates a new, empty file in the folder of PATH under a name of its own, open for writing in
/// binary mode, with the permission bits, group and ACL of the file at MODE_FROM where the platform
/// has them, so that no one may read it who may not read MODE_FROM (where the group cannot be
/// given, the group gets no rights). Nothing, with errno set, if it cannot be made. The caller
/// removes the name when done with it.
[[nodiscard]] std::optional<NamedFile> CreateTemporaryBeside(const std::string& path,
                                                             const std::string& mode_from);

/// Renames FROM to TO in one step, replacing whatever file is at TO. True if it worked; otherwise
/// errno says why, and both stay as they were.
[[nodiscard]] bool RenameReplacing(const std::string& from, const std::string& to);

/// How ReplaceKeepingMetadata ended.
enum class ReplaceResult { Replaced, TargetChanged, Failed };

/// What ReplaceKeepingMetadata did.
struct ReplaceOutcome {
  ReplaceResult result = ReplaceResult::Failed;
  std::string reason;  // why it failed, in words
};

/// How the name of the copy that a write in place keeps of the old text starts.
inline constexpr std::string_view kRescuePrefix = ".vemlo-old-";

/// Puts the text of REPLACEMENT (the open file named REPLACEMENT_NAME, in TARGET's folder) at
/// TARGET, keeping everything of TARGET that is not its text, and durably.
/// - TARGET must still be the file EXPECTED describes; otherwise nothing changes (TargetChanged).
/// - A TARGET that this process may not write is not replaced (Failed).
/// - When REPLACEMENT can be given all of TARGET's metadata (owner and group, permission bits, ACL,
///   extended attributes; on Windows what ReplaceFile keeps) and TARGET is a regular file with one
///   link, REPLACEMENT is renamed over it in one step, if REPLACEMENT_NAME still names REPLACEMENT
///   just before. Otherwise (another owner, more links, a symbolic link) the text is written into
///   TARGET in place and REPLACEMENT_NAME removed. Before that write, a copy of TARGET's text,
///   as private as TARGET, is synced beside it (kRescuePrefix and six characters); it is removed
///   once the new text is synced, so that a run killed half-way leaves the old text there.
/// On Failed, TARGET keeps its text (but for a write in place cut short by the system) and
/// REPLACEMENT_NAME stays.
[[nodiscard]] ReplaceOutcome ReplaceKeepingMetadata(const std::string& target,
                                                    const FileStamp& expected, File& replacement,
                                                    const std::string& replacement_name);

/// Removes the file at PATH; true if it is gone, also when it was never there.
bool RemoveFile(const std::string& path);

/// True if STREAM (a standard stream) is a terminal, or on Windows a console.
[[nodiscard]] bool IsTerminal(std::FILE* stream);

/// Makes STREAM (a standard stream) pass bytes as they are: on Windows it leaves text mode, which
/// turns LF into CR LF and stops at a ^Z. Nothing to do elsewhere.
void UseBinaryMode(std::FILE* stream);

/// Holds back SIGINT, SIGTERM and SIGHUP while it lives, so that a program can finish or undo what
/// it is doing before it ends by one of them: it asks PendingInterrupt() at points where it can
/// stop, and ends with EndByInterrupt(). Gives the signals back as they were when it goes. Does
/// nothing on Windows.
class HeldInterrupts {
 public:
  HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
  ~HeldInterrupts();

 private:
  unsigned already_held_ = 0;  // which of the three were held back before, one bit each
};

/// The interrupt held pending, or 0 if there is none.
[[nodiscard]] int PendingInterrupt();

/// Writes out the standard streams and ends the process by the signal SIGNAL, as an interrupted
/// program does.
[[noreturn]] void EndByInterrupt(int signal);

/// A file held for this process's use alone, among the programs that ask the same way.
struct Lock {
  File file;               // holds the lock; not open when the file could not be locked
  int interrupted_by = 0;  // the interrupt that came while waiting for it, if one did
};

/// How long LockExclusively waits before it tells its caller that someone else holds the file.
inline constexpr int kLockPatienceMilliseconds = 1000;

/// Waits until this process alone may work on the file at PATH (an advisory lock, which other
/// runs of the same programs respect), and holds it until the Lock goes. If PATH is replaced by
/// another file while waiting, the new file is locked. Calls WAITING once when the lock has been
/// held by someone else for kLockPatienceMilliseconds, and goes on waiting. Stops waiting when an
/// interrupt is held pending. Only a regular file is opened to be locked; where the file cannot be
/// locked (or on Windows) it goes on without the lock.
[[nodiscard]] Lock LockExclusively(const std::string& path,
                                   const std::function<void()>& waiting = {});

/// How a command ended.
struct CommandOutcome {
  int interrupted_by = 0;  // the interrupt that ended it, if one did
};

/// Whether the files a command makes are kept private.
enum class NewFiles { AsUsual, Private };

/// Runs LINE through the command interpreter and waits until it has finished. The child inherits
/// the standard streams, the environment and the current folder; its status is not used. On
/// POSIX systems it runs as /bin/sh -c LINE in a process group of its own, to which the held
/// interrupts that reach this process are passed on, and the wait lasts until every process of
/// that group is gone, so that nothing the command started still writes when it returns. On
/// Windows the folder of this program comes first on the PATH it inherits, so that a program kept
/// beside this one is found first. With NewFiles::Private the command runs with the file-creation
/// mask 077: what it creates only its user may read (files it rewrites keep their own mode).
[[nodiscard]] CommandOutcome RunCommand(const std::string& line,
                                        NewFiles new_files = NewFiles::AsUsual);

}  // namespace common
