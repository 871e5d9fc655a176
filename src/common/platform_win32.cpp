// Windows implementation of the platform services, on the ANSI (8-bit code page) entry points.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/handle_win32.h"
#include "common/paths.h"
#include "common/platform.h"

namespace common {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

/// A name beside PATH that nothing is likely to have, made of the process and a counter. It does
/// not grow with PATH's own name, so that a name at the length limit still has room for it.
std::string TemporaryName(const std::string& path, unsigned attempt) {
  return path.substr(0, FolderLength(path)) + ".vemlo-" + std::to_string(::GetCurrentProcessId()) +
         "-" + std::to_string(attempt) + ".tmp";
}

bool IsNameTaken(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

std::int64_t Ticks(LARGE_INTEGER time) {
  return time.QuadPart;
}

}  // namespace

bool File::Write(std::string_view data) {
  while (!data.empty()) {
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1u << 30));
    const int written = ::_write(descriptor_, data.data(), piece);
    if (written < 0) {
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::size_t> File::Read(char* buffer, std::size_t size) {
  const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
  const int got = ::_read(descriptor_, buffer, piece);
  if (got < 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(got);
}

bool File::Close() {
  if (descriptor_ < 0) {
    return true;
  }
  return ::_close(Release()) == 0;
}

File OpenForReading(const std::string& path) {
  File file(::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  // A pipe or a device is not a disk file.
  if (file.IsOpen() &&
      ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(file.Get()))) != FILE_TYPE_DISK) {
    errno = EINVAL;
    return File();
  }
  return file;
}

bool IsReadableFile(const std::string& path) {
  // A folder cannot be opened this way at all; a pipe or a device is not a disk file.
  const Handle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && ::GetFileType(file.Get()) == FILE_TYPE_DISK;
}

std::size_t FolderLength(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

bool SameEntryName(std::string_view a, std::string_view b) {
  return EqualIgnoringAsciiCase(a, b);
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  const Search search(::FindFirstFileA((folder + "*").c_str(), &found));
  if (!search.Valid()) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    names.emplace_back(found.cFileName);
  } while (::FindNextFileA(search.Get(), &found));
  if (::GetLastError() != ERROR_NO_MORE_FILES) {
    return std::nullopt;
  }
  return names;
}

bool PathTaken(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

CopyResult CopyFileTo(const std::string& from, const std::string& to, IfExists if_exists) {
  if (if_exists == IfExists::Fail) {
    if (::CopyFileA(from.c_str(), to.c_str(), TRUE)) {
      return CopyResult::Copied;
    }
    return IsNameTaken(::GetLastError()) ? CopyResult::NameTaken : CopyResult::Failed;
  }
  // Replace: the old file stays whole until the complete copy is moved over it.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = TemporaryName(to, attempt);
    if (!::CopyFileA(from.c_str(), temp.c_str(), TRUE)) {
      if (IsNameTaken(::GetLastError())) {
        continue;
      }
      return CopyResult::Failed;
    }
    if (RenameReplacing(temp, to)) {
      return CopyResult::Copied;
    }
    (void)RemoveFile(temp);
    return CopyResult::Failed;
  }
  return CopyResult::Failed;
}

bool ReplaceKeepingMode(const std::string& from, const std::string& to) {
  const DWORD target = ::GetFileAttributesA(to.c_str());
  if (target != INVALID_FILE_ATTRIBUTES) {
    // The nearest thing to permission bits that a replacing file can take over.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    (void)::SetFileAttributesA(from.c_str(), (target & kKept) | FILE_ATTRIBUTE_NORMAL);
  }
  return RenameReplacing(from, to);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  const Handle file(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!file.Valid() || !::GetFileInformationByHandle(file.Get(), &info) ||
      !::GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp.modified_ns = Ticks(basic.LastWriteTime) * 100;
  stamp.changed_ns = Ticks(basic.ChangeTime) * 100;
  return stamp;
}

std::optional<NamedFile> CreateTemporaryBeside(const std::string& path,
                                               const std::string& /*mode_from*/) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(path, attempt);
    File file(::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE));
    if (file.IsOpen()) {
      return NamedFile{std::move(file), std::move(name)};
    }
    if (errno != EEXIST) {
      return std::nullopt;
    }
  }
  errno = EEXIST;
  return std::nullopt;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  if (::MoveFileExA(from.c_str(), to.c_str(), kReplace)) {
    return true;
  }
  // Callers report errno, which the Windows call does not set.
  errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

bool RemoveFile(const std::string& path) {
  return ::DeleteFileA(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

void RunCommand(const std::string& line) {
  // The C runtime hands LINE to the interpreter that COMSPEC names, with "/c".
  (void)std::system(line.c_str());
}

}  // namespace common
