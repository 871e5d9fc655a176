// Windows implementation of the platform services, on the ANSI (8-bit code page) entry points.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/// The errno value nearest to the Windows error ERROR, so that both platforms report alike.
int ErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
      return EINVAL;
    default:
      return EIO;
  }
}

/// Sets errno from the last Windows error; false, for the caller to return.
bool Failed() {
  errno = ErrnoFrom(::GetLastError());
  return false;
}

HANDLE OsHandle(const File& file) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(file.Get()));
}

std::optional<FileStamp> StampOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(handle, &info) ||
      !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp.modified_ns = basic.LastWriteTime.QuadPart * 100;
  stamp.changed_ns = basic.ChangeTime.QuadPart * 100;
  return stamp;
}

/// PATH made absolute against the current folder, or PATH itself if that fails.
std::string FullPath(const std::string& path) {
  const DWORD size = ::GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return path;
  }
  std::string full(size, '\0');
  const DWORD written = ::GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) {
    return path;
  }
  full.resize(written);
  return full;
}

/// The folder of this program's own file, without a final separator but for a root ("C:\\"), or
/// nothing if it cannot be had.
std::string OwnFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD written =
        ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (written == 0) {
      return {};
    }
    if (written < path.size()) {
      path.resize(written);
      break;
    }
    if (path.size() >= 65536) {
      return {};
    }
    path.resize(path.size() * 2);  // cut short: again with more room
  }
  std::string folder = path.substr(0, FolderLength(path));
  if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) {
    folder.pop_back();
  }
  return folder;
}

/// Puts this program's own folder first on PATH, once, so that the command interpreter finds the
/// formatters kept beside it (sasm.exe in the zip) before any others, whichever folder the user
/// runs it from; the command line itself stays as it is.
void SearchOwnFolderFirst() {
  std::string folder = OwnFolder();
  if (folder.empty()) {
    return;
  }
  if (folder.find(';') != std::string::npos) {
    folder = '"' + folder + '"';
  }
  const char* const path = std::getenv("PATH");
  const std::string rest = path == nullptr ? "" : path;
  if (rest == folder || rest.rfind(folder + ";", 0) == 0) {
    return;
  }
  const std::string entry = "PATH=" + folder + (rest.empty() ? "" : ";" + rest);
  // _putenv copies the entry, into the C runtime's environment and the one children inherit.
  (void)::_putenv(entry.c_str());
}

/// Writes the file at PATH through to the disk.
bool FlushFile(const std::string& path) {
  const Handle file(::CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  return (file.Valid() && ::FlushFileBuffers(file.Get())) || Failed();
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

bool File::Rewind() {
  return ::_lseeki64(descriptor_, 0, SEEK_SET) == 0;
}

bool File::Sync() {
  return ::_commit(descriptor_) == 0;
}

std::optional<FileStamp> File::Stamp() const {
  return StampOfHandle(OsHandle(*this));
}

bool File::Close() {
  if (descriptor_ < 0) {
    return true;
  }
  return ::_close(Release()) == 0;
}

std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

File OpenForReading(const std::string& path, FileStamp* stamp) {
  File file(::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  // A pipe or a device is not a disk file.
  if (file.IsOpen() && ::GetFileType(OsHandle(file)) != FILE_TYPE_DISK) {
    errno = EINVAL;
    return File();
  }
  if (file.IsOpen() && stamp != nullptr) {
    const std::optional<FileStamp> own = file.Stamp();
    if (!own) {
      return File();
    }
    *stamp = *own;
  }
  return file;
}

File OpenOwnOutput(const std::string& path) {
  // A reparse point (a link) at PATH is not taken; files here have no owner to check.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    errno = EINVAL;
    return File();
  }
  return OpenForReading(path);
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

std::optional<std::vector<FolderEntry>> ListFolderEntries(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  std::string pattern = folder;
  if (!pattern.empty() && FolderLength(pattern) != pattern.size()) {
    pattern += '\\';
  }
  pattern += '*';
  const Search search(::FindFirstFileA(pattern.c_str(), &found));
  if (!search.Valid()) {
    Failed();
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  do {
    const std::string_view name = found.cFileName;
    if (name == "." || name == "..") {
      continue;
    }
    EntryKind kind = EntryKind::File;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      kind = EntryKind::Link;
    } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      kind = EntryKind::Folder;
    }
    entries.push_back(FolderEntry{std::string(name), kind});
  } while (::FindNextFileA(search.Get(), &found));
  if (::GetLastError() != ERROR_NO_MORE_FILES) {
    Failed();
    return std::nullopt;
  }
  return entries;
}

std::size_t RemoveStaleTemporaries(const std::string& /*folder*/,
                                   std::optional<std::int64_t> /*now*/) {
  // Files here have no owner to check, and an open temporary file cannot be removed anyway.
  return 0;
}

NameHolder WhoHolds(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NameHolder::Nobody
                                                                          : NameHolder::Other;
  }
  const DWORD not_plain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  return (attributes & not_plain) == 0 ? NameHolder::OwnFile : NameHolder::Other;
}

bool MakePrivate(const std::string& /*path*/) {
  // A new file here takes its folder's ACL, as the source beside it did.
  return true;
}

std::optional<FileStamp> ClaimName(const std::string& path) {
  const Handle file(::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    Failed();
    return std::nullopt;
  }
  return StampOfHandle(file.Get());
}

void RemoveIfUnchanged(const std::string& path, const FileStamp& stamp) {
  if (StampOf(path) == stamp) {
    (void)::DeleteFileA(path.c_str());
  }
}

bool PathTaken(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

CopyOutcome CopyFileTo(const std::string& from, const std::string& to, IfExists if_exists) {
  CopyOutcome outcome;
  const auto fail = [&outcome]() {
    outcome.result = CopyResult::Failed;
    outcome.error = errno;
    return outcome;
  };
  const std::optional<FileStamp> source = StampOf(from);
  if (!source) {
    return fail();
  }
  outcome.source = *source;
  // The copy is made beside TO, written through, and only then given its name.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = TemporaryName(to, attempt);
    if (!::CopyFileA(from.c_str(), temp.c_str(), TRUE)) {
      if (IsNameTaken(::GetLastError())) {
        continue;
      }
      Failed();
      return fail();
    }
    const DWORD how = if_exists == IfExists::Replace ? kReplace : MOVEFILE_WRITE_THROUGH;
    if (!FlushFile(temp) || !::MoveFileExA(temp.c_str(), to.c_str(), how)) {
      const DWORD error = ::GetLastError();
      (void)::DeleteFileA(temp.c_str());
      if (IsNameTaken(error)) {
        outcome.result = CopyResult::NameTaken;
        return outcome;
      }
      errno = ErrnoFrom(error);
      return fail();
    }
    outcome.result = CopyResult::Copied;
    return outcome;
  }
  errno = EEXIST;
  return fail();
}

std::optional<FileStamp> StampOf(const std::string& path) {
  const Handle file(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) {
    Failed();
    return std::nullopt;
  }
  return StampOfHandle(file.Get());
}

bool SyncFolderOf(const std::string& /*path*/) {
  // The moves are made with MOVEFILE_WRITE_THROUGH, which writes the new name through.
  return true;
}

std::optional<NamedFile> CreateTemporaryBeside(const std::string& path,
                                               const std::string& /*mode_from*/) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(path, attempt);
    File file(::_open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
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
  return Failed();
}

ReplaceOutcome ReplaceKeepingMetadata(const std::string& target, const FileStamp& expected,
                                      File& replacement, const std::string& replacement_name) {
  if (StampOf(target) != expected) {
    return ReplaceOutcome{ReplaceResult::TargetChanged, {}};
  }
  // ReplaceFile keeps the target's attributes, ACL and identity; it needs the replacement closed,
  // and (under Wine at least) names with a folder.
  if (!replacement.Close() ||
      !::ReplaceFileA(FullPath(target).c_str(), FullPath(replacement_name).c_str(), nullptr,
                      REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
    Failed();
    return ReplaceOutcome{ReplaceResult::Failed, ErrorText(errno)};
  }
  return ReplaceOutcome{ReplaceResult::Replaced, {}};
}

bool RemoveFile(const std::string& path) {
  return ::DeleteFileA(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool IsTerminal(std::FILE* stream) {
  // Not _isatty, which takes every character device for one, NUL included.
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  return ::GetConsoleMode(handle, &mode) != 0;
}

void UseBinaryMode(std::FILE* stream) {
  (void)::_setmode(::_fileno(stream), _O_BINARY);
}

HeldInterrupts::HeldInterrupts() = default;

HeldInterrupts::~HeldInterrupts() = default;

int PendingInterrupt() {
  return 0;
}

void EndByInterrupt(int signal) {
  (void)std::fflush(stdout);
  (void)std::fflush(stderr);
  std::_Exit(128 + signal);
}

Lock LockExclusively(const std::string& /*path*/, const std::function<void()>& /*waiting*/) {
  return {};
}

CommandOutcome RunCommand(const std::string& line, NewFiles /*new_files*/) {
  SearchOwnFolderFirst();
  // The C runtime hands LINE to the interpreter that COMSPEC names, with "/c".
  (void)std::system(line.c_str());
  return {};
}

}  // namespace common
