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

#include "platform.h"

namespace vemlo::platform {
namespace {

/// Owns a file descriptor and closes it when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      (void)::close(fd_);
    }
  }

  [[nodiscard]] bool Valid() const { return fd_ >= 0; }
  [[nodiscard]] int Get() const { return fd_; }

  /// Closes now and says whether the close succeeded; a written file's close is always checked.
  [[nodiscard]] bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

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

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

/// A pattern for mkostemp beside PATH. It does not grow with PATH's own name, so that a name at the
/// system's length limit still has room for its temporary sibling.
std::string TemporaryPattern(const std::string& path) {
  return path.substr(0, FolderLength(path)) + ".vemlo-XXXXXX";
}

/// Copies the whole of FROM into TO, then gives TO the permission bits and times in SOURCE, then
/// closes TO. True only if every byte was written and the close succeeded.
bool FillCopy(const Fd& from, Fd& to, const struct stat& source) {
  std::vector<char> buffer(std::size_t{128} * 1024);
  for (;;) {
    const ssize_t got = ::read(from.Get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (got == 0) {
      break;
    }
    if (!WriteAll(to.Get(), buffer.data(), static_cast<std::size_t>(got))) {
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

bool IsReadableFile(const std::string& path) {
  struct stat info {};
  // Look before opening, so that opening never touches a device or waits on a pipe.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  // O_NONBLOCK: the name may have become a pipe since the look.
  const Fd fd(OpenNoIntr(path.c_str(), O_RDONLY | O_NONBLOCK));
  return fd.Valid() && ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

std::size_t FolderLength(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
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
  const Fd source(OpenNoIntr(from.c_str(), O_RDONLY));
  struct stat info {};
  if (!source.Valid() || ::fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return CopyResult::Failed;
  }

  if (if_exists == IfExists::Fail) {
    // O_EXCL also refuses a dangling symbolic link, so nothing is ever written through one.
    Fd target(OpenNoIntr(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!target.Valid()) {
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
  Fd target(::mkostemp(temp.data(), O_CLOEXEC));
  if (!target.Valid()) {
    return CopyResult::Failed;
  }
  RemoveUnlessKept partial(temp);
  if (!FillCopy(source, target, info) || !RenameReplacing(temp, to)) {
    return CopyResult::Failed;
  }
  partial.Keep();
  return CopyResult::Copied;
}

bool RenameOver(const std::string& from, const std::string& to) {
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

std::optional<TemporaryFile> CreateTemporaryBeside(const std::string& path,
                                                   const std::string& mode_from) {
  std::string name = TemporaryPattern(path);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  if (::stat(mode_from.c_str(), &info) == 0) {
    (void)::fchmod(fd, info.st_mode & 0777);
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    const int error = errno;
    (void)::close(fd);
    (void)::unlink(name.c_str());
    errno = error;
    return std::nullopt;
  }
  return TemporaryFile{stream, std::move(name)};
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

}  // namespace vemlo::platform
