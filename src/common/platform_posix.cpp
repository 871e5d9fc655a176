// POSIX implementation of the platform services.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "common/platform.h"

namespace common {
namespace {

/// Removes PATH when it goes out of scope, unless Keep() was called first.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(std::string path) : path_(std::move(path)) {}
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  ~RemoveUnlessKept() {
    if (!kept_) {
      (void)::unlink(path_.c_str());
    }
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

int OpenNoIntr(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

/// A pattern for mkostemp beside PATH. It does not grow with PATH's own name, so that a name at the
/// system's length limit still has room for its temporary sibling.
std::string TemporaryPattern(const std::string& path) {
  return path.substr(0, FolderLength(path)) + ".vemlo-XXXXXX";
}

/// Copies the whole of FROM into TO, then gives TO the permission bits and times in SOURCE, then
/// closes TO. True only if every byte was written and the close succeeded.
bool FillCopy(File& from, File& to, const struct stat& source) {
  std::vector<char> buffer(std::size_t{128} * 1024);
  for (;;) {
    const std::optional<std::size_t> got = from.Read(buffer.data(), buffer.size());
    if (!got) {
      return false;
    }
    if (*got == 0) {
      break;
    }
    if (!to.Write(std::string_view(buffer.data(), *got))) {
      return false;
    }
  }
  // The bytes are what the backup is for; a file system that cannot keep the mode or the times
  // still holds a complete copy.
  (void)::fchmod(to.Get(), source.st_mode & 0777);
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  (void)::futimens(to.Get(), times);
  return to.Close();
}

}  // namespace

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

bool File::Close() {
  if (descriptor_ < 0) {
    return true;
  }
  return ::close(Release()) == 0;
}

File OpenForReading(const std::string& path) {
  // O_NONBLOCK: opening a pipe or a device must not wait; the look at the open file comes after.
  File file(OpenNoIntr(path.c_str(), O_RDONLY | O_NONBLOCK));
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
  // Reads of a regular file never wait anyway; clear the flag for tidiness.
  (void)::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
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

bool PathTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

CopyResult CopyFileTo(const std::string& from, const std::string& to, IfExists if_exists) {
  File source = OpenForReading(from);
  struct stat info {};
  if (!source.IsOpen() || ::fstat(source.Get(), &info) != 0) {
    return CopyResult::Failed;
  }

  if (if_exists == IfExists::Fail) {
    // O_EXCL also refuses a dangling symbolic link, so nothing is ever written through one.
    File target(OpenNoIntr(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!target.IsOpen()) {
      return errno == EEXIST ? CopyResult::NameTaken : CopyResult::Failed;
    }
    RemoveUnlessKept partial(to);
    if (!FillCopy(source, target, info)) {
      return CopyResult::Failed;
    }
    partial.Keep();
    return CopyResult::Copied;
  }

  // Replace: the old file stays whole until the complete copy is renamed over it.
  std::string temp = TemporaryPattern(to);
  File target(::mkostemp(temp.data(), O_CLOEXEC));
  if (!target.IsOpen()) {
    return CopyResult::Failed;
  }
  RemoveUnlessKept partial(temp);
  if (!FillCopy(source, target, info) || !RenameReplacing(temp, to)) {
    return CopyResult::Failed;
  }
  partial.Keep();
  return CopyResult::Copied;
}

bool ReplaceKeepingMode(const std::string& from, const std::string& to) {
  struct stat target {};
  if (::stat(to.c_str(), &target) == 0) {
    // The mode is a courtesy; the text is what matters, so a failure here does not stop the move.
    (void)::chmod(from.c_str(), target.st_mode & 07777);
  }
  return RenameReplacing(from, to);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  constexpr std::int64_t kBillion = 1000000000;
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified_ns = info.st_mtim.tv_sec * kBillion + info.st_mtim.tv_nsec;
  stamp.changed_ns = info.st_ctim.tv_sec * kBillion + info.st_ctim.tv_nsec;
  return stamp;
}

std::optional<NamedFile> CreateTemporaryBeside(const std::string& path,
                                               const std::string& mode_from) {
  std::string name = TemporaryPattern(path);
  File file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.IsOpen()) {
    return std::nullopt;
  }
  struct stat info {};
  if (::stat(mode_from.c_str(), &info) == 0) {
    (void)::fchmod(file.Get(), info.st_mode & 0777);
  }
  return NamedFile{std::move(file), std::move(name)};
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void RunCommand(const std::string& line) {
  // The formatter's own messages tell of its failures; its status is not used.
  (void)std::system(line.c_str());
}

}  // namespace common
