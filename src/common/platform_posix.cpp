// POSIX implementation of the platform services.
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "common/platform.h"

extern char** environ;

namespace common {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

/// Removes PATH when it goes out of scope, unless Keep() was called first.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(std::string path) : path_(std::move(path)) {}
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  ~RemoveUnlessKept() {
    if (!kept_) {
      const int error = errno;  // what went wrong stays what the caller reports
      (void)::unlink(path_.c_str());
      errno = error;
    }
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

int OpenAtNoIntr(int folder, const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(folder, path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenNoIntr(const char* path, int flags, mode_t mode = 0) {
  return OpenAtNoIntr(AT_FDCWD, path, flags, mode);
}

/// Opens PATH as OpenNoIntr does, also when it is longer than the system takes in one piece: the
/// folders are then opened a stretch at a time, each stretch shorter than PATH_MAX.
int OpenLongPath(const std::string& path, int flags, mode_t mode = 0) {
  if (path.size() < PATH_MAX) {
    return OpenNoIntr(path.c_str(), flags, mode);
  }
  File folder;
  std::string_view rest = path;
  if (rest.starts_with('/')) {
    folder = File(OpenNoIntr("/", O_PATH | O_DIRECTORY));
    rest.remove_prefix(1);
  }
  while (rest.size() >= PATH_MAX) {
    const std::size_t cut = rest.substr(0, PATH_MAX - 1).rfind('/');
    if (cut == std::string_view::npos || cut == 0) {
      errno = ENAMETOOLONG;  // one name longer than any the system takes
      return -1;
    }
    const std::string stretch(rest.substr(0, cut));
    File next(OpenAtNoIntr(folder.IsOpen() ? folder.Get() : AT_FDCWD, stretch.c_str(),
                           O_PATH | O_DIRECTORY));
    if (!next.IsOpen()) {
      return -1;
    }
    folder = std::move(next);
    rest.remove_prefix(cut + 1);
  }
  return OpenAtNoIntr(folder.IsOpen() ? folder.Get() : AT_FDCWD, std::string(rest).c_str(), flags,
                      mode);
}

/// A pattern for mkostemp beside PATH. It does not grow with PATH's own name, so that a name at the
/// system's length limit still has room for its temporary sibling.
std::string TemporaryPattern(const std::string& path, std::string_view prefix = ".vemlo-") {
  return path.substr(0, FolderLength(path)) + std::string(prefix) + "XXXXXX";
}

/// True if NAME is one that TemporaryPattern's default gives: ".vemlo-" and six characters of
/// mkostemp's.
bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kPrefix = ".vemlo-";
  if (name.size() != kPrefix.size() + 6 || !name.starts_with(kPrefix)) {
    return false;
  }
  for (const char c : name.substr(kPrefix.size())) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) {
      return false;
    }
  }
  return true;
}

FileStamp StampFrom(const struct stat& info) {
  constexpr std::int64_t kBillion = 1000000000;
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified_ns = info.st_mtim.tv_sec * kBillion + info.st_mtim.tv_nsec;
  stamp.changed_ns = info.st_ctim.tv_sec * kBillion + info.st_ctim.tv_nsec;
  return stamp;
}

/// True if the name PATH refers to the open file FILE (links not followed).
bool NameRefersTo(const std::string& path, const File& file) {
  struct stat by_name {};
  struct stat open {};
  return ::lstat(path.c_str(), &by_name) == 0 && ::fstat(file.Get(), &open) == 0 &&
         by_name.st_dev == open.st_dev && by_name.st_ino == open.st_ino;
}

/// Whether a copy gives way to an interrupt held pending.
enum class OnInterrupt { Stop, GoOn };

/// Copies what is left to read of FROM into TO. Stops with false (errno set) on an error, and,
/// with OnInterrupt::Stop, with false and errno EINTR when an interrupt is held pending.
bool CopyContents(File& from, File& to, OnInterrupt on_interrupt) {
  std::vector<char> buffer(std::size_t{256} * 1024);
  for (;;) {
    if (on_interrupt == OnInterrupt::Stop && PendingInterrupt() != 0) {
      errno = EINTR;
      return false;
    }
    const std::optional<std::size_t> got = from.Read(buffer.data(), buffer.size());
    if (!got) {
      return false;
    }
    if (*got == 0) {
      return true;
    }
    if (!to.Write(std::string_view(buffer.data(), *got))) {
      return false;
    }
  }
}

/// Gives TO the ACL and the extended attributes of FROM (the file at FROM_PATH), as cp -a does.
/// A file system without them still holds a complete copy: failures are for the caller to weigh.
bool CopyAclAndAttributes(const std::string& from_path, const File& from,
                          const std::string& to_path, const File& to) {
  const bool acl =
      ::perm_copy_fd(from_path.c_str(), from.Get(), to_path.c_str(), to.Get(), nullptr) == 0;
  const bool attributes = ::attr_copy_fd(from_path.c_str(), from.Get(), to_path.c_str(), to.Get(),
                                         nullptr, nullptr) == 0;
  return acl && attributes;
}

/// Makes the new, empty file COPY (named COPY_NAME, still private to this user) as open as SOURCE
/// (the file at SOURCE_PATH, described by INFO) and no more, before a byte of SOURCE's text goes
/// into it: SOURCE's group, ACL and extended attributes, then its permission bits. Where the
/// group cannot be given, the group gets no rights (as cp -p does); where SOURCE has an ACL that
/// cannot be given, only this user keeps any. A file system without ACLs or attributes still
/// holds a whole copy, so only the protection is weighed here.
void GiveAccessOf(const std::string& source_path, const File& source, const struct stat& info,
                  const std::string& copy_name, File& copy) {
  mode_t allowed = 0777;
  struct stat own {};
  if (::fstat(copy.Get(), &own) != 0 ||
      (own.st_gid != info.st_gid &&
       ::fchown(copy.Get(), static_cast<uid_t>(-1), info.st_gid) != 0)) {
    allowed &= ~mode_t{070};
  }
  if (!CopyAclAndAttributes(source_path, source, copy_name, copy) &&
      ::acl_extended_fd(source.Get()) == 1) {
    allowed &= 0700;
  }
  (void)::fchmod(copy.Get(), info.st_mode & allowed);
}

/// Gives the name TO to the whole file TEMP, failing with EEXIST when anything is at TO already.
bool NameWithoutReplacing(const std::string& temp, const std::string& to) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return false;
  }
  // A file system without the exclusive rename: a hard link refuses a taken name as well.
  if (::link(temp.c_str(), to.c_str()) != 0) {
    return false;
  }
  (void)::unlink(temp.c_str());
  return true;
}

/// Gives REPLACEMENT the owner, group, permission bits, ACL and extended attributes of TARGET
/// (described by INFO). False when any of them cannot be given.
bool CarryMetadata(const std::string& target, const struct stat& info, const File& replacement,
                   const std::string& replacement_name) {
  struct stat own {};
  if (::fstat(replacement.Get(), &own) != 0) {
    return false;
  }
  if ((own.st_uid != info.st_uid || own.st_gid != info.st_gid) &&
      ::fchown(replacement.Get(), info.st_uid, info.st_gid) != 0) {
    return false;
  }
  const File source(OpenNoIntr(target.c_str(), O_RDONLY | O_NONBLOCK));
  if (!source.IsOpen() || !CopyAclAndAttributes(target, source, replacement_name, replacement)) {
    return false;
  }
  // After the owner, which clears the set-user-ID and set-group-ID bits.
  return ::fchmod(replacement.Get(), info.st_mode & 07777) == 0;
}

/// Claims the room for SIZE bytes in TARGET without changing its size, so that a full disk stops a
/// write in place before a byte is changed. A file system that cannot claim room goes without.
bool ReserveRoom(const File& target, off_t size) {
  return size == 0 || ::fallocate(target.Get(), FALLOC_FL_KEEP_SIZE, 0, size) == 0 ||
         errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
}

/// Writes the whole of REPLACEMENT (SIZE bytes) into TARGET from its start, then cuts TARGET to
/// that length and syncs it.
bool WriteInPlace(File& target, File& replacement, off_t size) {
  // Once begun, the write goes to its end: stopped half-way, it would leave the source cut.
  return replacement.Rewind() && ::lseek(target.Get(), 0, SEEK_SET) == 0 &&
         CopyContents(replacement, target, OnInterrupt::GoOn) &&
         ::ftruncate(target.Get(), size) == 0 && target.Sync();
}

/// The set of the three interrupts.
sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterrupts) {
    sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

bool File::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(descriptor_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::size_t> File::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer, size);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

bool File::Rewind() {
  return ::lseek(descriptor_, 0, SEEK_SET) == 0;
}

bool File::Sync() {
  return ::fsync(descriptor_) == 0;
}

std::optional<FileStamp> File::Stamp() const {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) {
    return std::nullopt;
  }
  return StampFrom(info);
}

bool File::Close() {
  if (descriptor_ < 0) {
    return true;
  }
  return ::close(Release()) == 0;
}

File OpenForReading(const std::string& path, FileStamp* stamp) {
  // O_NONBLOCK: opening a pipe or a device must not wait; the look at the open file comes after.
  File file(OpenLongPath(path, O_RDONLY | O_NONBLOCK));
  struct stat info {};
  if (!file.IsOpen()) {
    return file;
  }
  if (::fstat(file.Get(), &info) != 0) {
    return File();
  }
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return File();
  }
  // Reads of a regular file never wait anyway: the flag can stay.
  if (stamp != nullptr) {
    *stamp = StampFrom(info);
  }
  return file;
}

File OpenOwnOutput(const std::string& path) {
  File file(OpenNoIntr(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  struct stat info {};
  if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) {
    return File();
  }
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return File();
  }
  if (info.st_uid != ::geteuid()) {
    errno = EPERM;
    return File();
  }
  return file;
}

bool IsReadableFile(const std::string& path) {
  struct stat info {};
  // Look before opening, so that opening never touches a device, which may act on an open.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && OpenForReading(path).IsOpen();
}

std::size_t FolderLength(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool SameEntryName(std::string_view a, std::string_view b) {
  return a == b;
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                ::closedir);
  if (!dir) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir.get())) {
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) {
    return std::nullopt;
  }
  return names;
}

namespace {

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

/// FOLDER open for listing ("" for the current folder), or null with errno set.
Folder OpenFolder(const std::string& folder) {
  File fd(OpenLongPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY));
  if (!fd.IsOpen()) {
    return Folder(nullptr, ::closedir);
  }
  Folder dir(::fdopendir(fd.Get()), ::closedir);
  if (dir) {
    (void)fd.Release();  // the stream owns it now
  }
  return dir;
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) {
    return EntryKind::File;
  }
  if (S_ISDIR(mode)) {
    return EntryKind::Folder;
  }
  return S_ISLNK(mode) ? EntryKind::Link : EntryKind::Other;
}

}  // namespace

std::optional<std::vector<FolderEntry>> ListFolderEntries(const std::string& folder) {
  const Folder dir = OpenFolder(folder);
  if (!dir) {
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    FolderEntry& seen = entries.emplace_back(FolderEntry{std::string(name)});
    switch (entry->d_type) {
      case DT_REG:
        seen.kind = EntryKind::File;
        break;
      case DT_DIR:
        seen.kind = EntryKind::Folder;
        break;
      case DT_LNK:
        seen.kind = EntryKind::Link;
        break;
      case DT_UNKNOWN: {
        // Some file systems do not say in the listing: ask the entry itself.
        struct stat info {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
          seen.kind = KindOf(info.st_mode);
        } else {
          seen.error = errno;
        }
        break;
      }
      default:
        seen.kind = EntryKind::Other;
    }
    errno = 0;
  }
  if (errno != 0) {
    return std::nullopt;
  }
  return entries;
}

std::size_t RemoveStaleTemporaries(const std::string& folder, std::optional<std::int64_t> now) {
  const Folder dir = OpenFolder(folder);
  if (!dir) {
    return 0;
  }
  const std::int64_t stale_before =
      now.value_or(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count()) -
      kStaleTemporarySeconds;
  std::size_t removed = 0;
  while (const struct dirent* entry = ::readdir(dir.get())) {
    if (!IsTemporaryName(entry->d_name)) {
      continue;
    }
    struct stat info {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        // The change time, not the modification time, which a copy sets back to its source's.
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_ctim.tv_sec < stale_before &&
        ::unlinkat(::dirfd(dir.get()), entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  return removed;
}

NameHolder WhoHolds(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // A name too long to exist, or under something that is not a folder, holds nothing either.
    const bool none = errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR;
    return none ? NameHolder::Nobody : NameHolder::Other;
  }
  const bool own = S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
  return own ? NameHolder::OwnFile : NameHolder::Other;
}

bool MakePrivate(const std::string& path) {
  const File file(OpenNoIntr(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  struct stat info {};
  return file.IsOpen() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == ::geteuid() && ::fchmod(file.Get(), info.st_mode & 07700) == 0;
}

std::optional<FileStamp> ClaimName(const std::string& path) {
  const File file(OpenNoIntr(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
  struct stat info {};
  if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) {
    return std::nullopt;
  }
  return StampFrom(info);
}

void RemoveIfUnchanged(const std::string& path, const FileStamp& stamp) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && StampFrom(info) == stamp) {
    (void)::unlink(path.c_str());
  }
}

bool PathTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

CopyOutcome CopyFileTo(const std::string& from, const std::string& to, IfExists if_exists) {
  CopyOutcome outcome;
  const auto fail = [&outcome]() {
    outcome.result = errno == EINTR ? CopyResult::Interrupted : CopyResult::Failed;
    outcome.error = errno;
    return outcome;
  };
  File source = OpenForReading(from);
  struct stat info {};
  if (!source.IsOpen() || ::fstat(source.Get(), &info) != 0) {
    return fail();
  }
  outcome.source = StampFrom(info);

  std::string temp = TemporaryPattern(to);
  File copy(::mkostemp(temp.data(), O_CLOEXEC));
  if (!copy.IsOpen()) {
    return fail();
  }
  RemoveUnlessKept partial(temp);
  GiveAccessOf(from, source, info, temp, copy);
  if (!CopyContents(source, copy, OnInterrupt::Stop)) {
    return fail();
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  (void)::futimens(copy.Get(), times);
  if (!copy.Sync() || !copy.Close()) {
    return fail();
  }

  if (if_exists == IfExists::Fail) {
    if (!NameWithoutReplacing(temp, to)) {
      if (errno != EEXIST) {
        return fail();
      }
      outcome.result = CopyResult::NameTaken;
      return outcome;
    }
  } else if (!RenameReplacing(temp, to)) {
    return fail();
  }
  partial.Keep();
  if (!SyncFolderOf(to)) {
    return fail();
  }
  outcome.result = CopyResult::Copied;
  return outcome;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return StampFrom(info);
}

bool SyncFolderOf(const std::string& path) {
  const std::string folder = path.substr(0, FolderLength(path));
  const File dir(OpenNoIntr(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (!dir.IsOpen()) {
    // A folder that may be written but not read cannot be opened to sync it: the name is as
    // durable as this user can make it.
    return errno == EACCES;
  }
  // Some file systems cannot sync a folder at all; their names are as durable as they get.
  return ::fsync(dir.Get()) == 0 || errno == EINVAL || errno == EROFS;
}

std::optional<NamedFile> CreateTemporaryBeside(const std::string& path,
                                               const std::string& mode_from) {
  std::string name = TemporaryPattern(path);
  File file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.IsOpen()) {
    return std::nullopt;
  }
  // Private until it is as open as MODE_FROM: a file that cannot be looked at stays private.
  const File from(OpenLongPath(mode_from, O_RDONLY | O_NONBLOCK));
  struct stat info {};
  if (from.IsOpen() && ::fstat(from.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
    GiveAccessOf(mode_from, from, info, name, file);
  }
  return NamedFile{std::move(file), std::move(name)};
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

ReplaceOutcome ReplaceKeepingMetadata(const std::string& target, const FileStamp& expected,
                                      File& replacement, const std::string& replacement_name) {
  const auto failed = [](std::string reason) {
    return ReplaceOutcome{ReplaceResult::Failed, std::move(reason)};
  };
  const auto system_failed = [&failed]() { return failed(ErrorText(errno)); };
  const auto changed = []() { return ReplaceOutcome{ReplaceResult::TargetChanged, {}}; };
  struct stat link {};
  struct stat info {};
  if (::lstat(target.c_str(), &link) != 0 || ::stat(target.c_str(), &info) != 0) {
    return system_failed();
  }
  if (StampFrom(info) != expected) {
    return changed();
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return system_failed();
  }
  const char* const kSwapped = "it was swapped for another file";

  if (S_ISREG(link.st_mode) && info.st_nlink == 1 &&
      CarryMetadata(target, info, replacement, replacement_name)) {
    if (!replacement.Sync()) {
      return system_failed();
    }
    // Only the file that was checked takes the source's place, and only over the file backed up.
    if (!NameRefersTo(replacement_name, replacement)) {
      return failed(kSwapped);
    }
    if (StampOf(target) != expected) {
      return changed();
    }
    if (!RenameReplacing(replacement_name, target)) {
      return system_failed();
    }
    return SyncFolderOf(target) ? ReplaceOutcome{ReplaceResult::Replaced, {}} : system_failed();
  }

  // The name keeps its file, and with it the owner, the links and everything else.
  File in_place(OpenNoIntr(target.c_str(), O_WRONLY));
  File old_text(OpenNoIntr(target.c_str(), O_RDONLY | O_NONBLOCK));
  struct stat open {};
  struct stat reading {};
  if (!in_place.IsOpen() || !old_text.IsOpen() || ::fstat(in_place.Get(), &open) != 0 ||
      ::fstat(old_text.Get(), &reading) != 0) {
    return system_failed();
  }
  if (open.st_dev != info.st_dev || open.st_ino != info.st_ino || reading.st_dev != info.st_dev ||
      reading.st_ino != info.st_ino) {
    return changed();
  }
  if (!NameRefersTo(replacement_name, replacement)) {
    return failed(kSwapped);
  }
  struct stat size {};
  if (::fstat(replacement.Get(), &size) != 0 || !ReserveRoom(in_place, size.st_size)) {
    return system_failed();
  }
  // A write in place cut short would leave neither text: the old one is kept beside it until the
  // new one is on the disk.
  std::string rescue = TemporaryPattern(target, kRescuePrefix);
  File copy(::mkostemp(rescue.data(), O_CLOEXEC));
  if (!copy.IsOpen()) {
    return failed("cannot keep a copy of its text beside it: " + ErrorText(errno));
  }
  RemoveUnlessKept kept(rescue);
  GiveAccessOf(target, old_text, info, rescue, copy);
  if (!CopyContents(old_text, copy, OnInterrupt::GoOn) || !copy.Sync() || !copy.Close() ||
      !SyncFolderOf(rescue)) {
    return failed("cannot keep a copy of its text beside it: " + ErrorText(errno));
  }
  if (!WriteInPlace(in_place, replacement, size.st_size) || !in_place.Close()) {
    kept.Keep();  // the text in place may be cut: the copy is what is left of the old one
    return failed(ErrorText(errno) + "; its old text is in \"" + rescue + "\"");
  }
  (void)RemoveFile(replacement_name);
  return ReplaceOutcome{ReplaceResult::Replaced, {}};
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

void UseBinaryMode(std::FILE* /*stream*/) {}

HeldInterrupts::HeldInterrupts() {
  sigset_t before;
  const sigset_t interrupts = InterruptSet();
  if (::sigprocmask(SIG_BLOCK, &interrupts, &before) != 0) {
    return;
  }
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    if (sigismember(&before, kInterrupts[i]) == 1) {
      already_held_ |= 1u << i;
    }
  }
}

HeldInterrupts::~HeldInterrupts() {
  sigset_t release;
  sigemptyset(&release);
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    if ((already_held_ & (1u << i)) == 0) {
      sigaddset(&release, kInterrupts[i]);
    }
  }
  (void)::sigprocmask(SIG_UNBLOCK, &release, nullptr);
}

int PendingInterrupt() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) {
    return 0;
  }
  for (const int signal : kInterrupts) {
    if (sigismember(&pending, signal) == 1) {
      return signal;
    }
  }
  return 0;
}

void EndByInterrupt(int signal) {
  (void)std::fflush(stdout);
  (void)std::fflush(stderr);
  (void)std::signal(signal, SIG_DFL);
  // Held back, the signal waits until it is let through below.
  (void)::raise(signal);
  // cppcheck-suppress unreachableCode
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Only reached if the signal could not end the process.
  ::_exit(128 + signal);
}

Lock LockExclusively(const std::string& path, const std::function<void()>& waiting) {
  Lock lock;
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (;;) {
    // Only a regular file: opening a device may act on it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return lock;
    }
    File file(OpenNoIntr(path.c_str(), O_RDONLY | O_NONBLOCK));
    if (!file.IsOpen()) {
      return lock;
    }
    while (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        return lock;  // a file system without locks: go on without one
      }
      if ((lock.interrupted_by = PendingInterrupt()) != 0) {
        return lock;
      }
      if (!told && waiting &&
          std::chrono::steady_clock::now() - start >=
              std::chrono::milliseconds(kLockPatienceMilliseconds)) {
        told = true;
        waiting();
      }
      const struct timespec pause = {0, 5000000};  // 5 ms
      (void)::nanosleep(&pause, nullptr);
    }
    // The run that held the lock may have put a new file in its place; that one is the source now.
    struct stat by_name {};
    struct stat held {};
    if (::stat(path.c_str(), &by_name) == 0 && ::fstat(file.Get(), &held) == 0 &&
        by_name.st_dev == held.st_dev && by_name.st_ino == held.st_ino) {
      lock.file = std::move(file);
      return lock;
    }
  }
}

CommandOutcome RunCommand(const std::string& line, NewFiles new_files) {
  CommandOutcome outcome;
  // The child starts with the signals held back here given back, in a process group of its own,
  // so that an interrupt passed on reaches the formatter and not only the shell that started it.
  sigset_t child_mask;
  (void)::sigprocmask(SIG_BLOCK, nullptr, &child_mask);
  sigset_t waited = InterruptSet();
  sigaddset(&waited, SIGCHLD);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
    sigdelset(&child_mask, signal);
  }
  sigset_t before;
  (void)::sigprocmask(SIG_BLOCK, &waited, &before);

  posix_spawnattr_t attributes;
  (void)::posix_spawnattr_init(&attributes);
  (void)::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  (void)::posix_spawnattr_setsigmask(&attributes, &child_mask);
  (void)::posix_spawnattr_setpgroup(&attributes, 0);
  std::string shell = "sh";
  std::string dash_c = "-c";
  std::string command = line;
  char* const argv[] = {shell.data(), dash_c.data(), command.data(), nullptr};
  pid_t child = 0;
  // The mask is the process's, and the child takes it at its start; it is given back at once.
  const mode_t mask_before = ::umask(077);
  (void)::umask(new_files == NewFiles::Private ? (mask_before | 077) : mask_before);
  const int spawned = ::posix_spawn(&child, "/bin/sh", nullptr, &attributes, argv, environ);
  (void)::umask(mask_before);
  (void)::posix_spawnattr_destroy(&attributes);

  if (spawned == 0) {
    int status = 0;
    bool reaped = false;
    for (;;) {
      // Once the shell is gone, what it started may still run in its group: a tighter look.
      const struct timespec tick = {0, reaped ? 10000000 : 100000000};  // 10 or 100 ms
      const int signal = ::sigtimedwait(&waited, nullptr, &tick);
      if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
        (void)::kill(-child, signal);
        if (outcome.interrupted_by == 0) {
          outcome.interrupted_by = signal;
        }
      }
      if (!reaped) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        reaped = done == child || (done < 0 && errno != EINTR);
      }
      // Done when no process of the group is left.
      if (reaped && ::kill(-child, 0) != 0) {
        break;
      }
    }
    if (outcome.interrupted_by == 0 && WIFSIGNALED(status)) {
      const int signal = WTERMSIG(status);
      if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
        outcome.interrupted_by = signal;
      }
    }
  }
  (void)::sigprocmask(SIG_SETMASK, &before, nullptr);
  return outcome;
}

}  // namespace common
