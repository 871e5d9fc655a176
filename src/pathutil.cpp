#include "pathutil.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform.h"

namespace vemlo {
namespace {

bool IsPlainShellByte(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  constexpr std::string_view kPlain = "_-+./:,@%^=";
  return kPlain.find(c) != std::string_view::npos;
}

char FoldAsciiCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// True if A and B name the same entry of one folder: byte for byte, or on Windows without regard
/// to the case of ASCII letters, as its file systems compare names.
bool SameEntryName(std::string_view a, std::string_view b) {
#ifdef _WIN32
  return SameExtension(a, b);
#else
  return a == b;
#endif
}

/// The backup number that NAME holds when it is a backup name of a source whose stem's last part
/// is BASE ("main.007" for "main" holds 7), or -1.
int BackupNumberOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 4 || name[base.size()] != '.' ||
      !SameEntryName(name.substr(0, base.size()), base)) {
    return -1;
  }
  int number = 0;
  for (const char digit : name.substr(base.size() + 1)) {
    if (digit < '0' || digit > '9') {
      return -1;
    }
    number = number * 10 + (digit - '0');
  }
  return number <= kLastBackupNumber ? number : -1;
}

/// Which backup numbers of STEM are taken, from one listing of its folder: looking the names up
/// one at a time costs a system call each, and there may be 999 of them. Nothing when the folder
/// cannot be listed.
std::optional<std::vector<bool>> ListTakenNumbers(std::string_view stem) {
  const std::size_t folder_length = platform::FolderLength(stem);
  const auto names = platform::ListFolder(std::string(stem.substr(0, folder_length)));
  if (!names) {
    return std::nullopt;
  }
  const std::string_view base = stem.substr(folder_length);
  std::vector<bool> taken(kLastBackupNumber + 1, false);
  for (const std::string& name : *names) {
    const int number = BackupNumberOf(name, base);
    if (number >= 0) {
      taken[static_cast<std::size_t>(number)] = true;
    }
  }
  return taken;
}

/// Where the backup search stopped: the lowest free number at or after the one it started from,
/// or the last number, TAKEN, when every name from there on exists.
struct BackupSlot {
  int number;
  bool taken;
};

/// Searches from FIRST on, in TAKEN when the folder could be listed, otherwise name by name.
BackupSlot FindBackupSlot(std::string_view stem, int first,
                          const std::optional<std::vector<bool>>& taken) {
  for (int number = first; number <= kLastBackupNumber; ++number) {
    const bool is_taken = taken ? (*taken)[static_cast<std::size_t>(number)]
                                : platform::PathTaken(BackupName(stem, number));
    if (!is_taken) {
      return {number, false};
    }
  }
  return {kLastBackupNumber, true};
}

}  // namespace

void PrintOut(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintErr(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

void ExitWithStatus(int status) {
  (void)std::fflush(stdout);
  (void)std::fflush(stderr);
  std::exit(status);
}

void FailOutOfMemory() {
  PrintErr("Malloc: Out of memory!\n");
  ExitWithStatus(kExitMallocFailed);
}

bool FileExists(const std::string& path) {
  return platform::IsReadableFile(path);
}

std::string CheckedMalloc(std::size_t bytes) {
  std::string block;
  try {
    block.reserve(bytes);
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  } catch (const std::length_error&) {
    FailOutOfMemory();
  }
  return block;
}

std::string CheckedStrdup(std::string_view text) {
  try {
    return std::string(text);
  } catch (const std::bad_alloc&) {
    PrintErr("Strdup: Out of memory!\n");
    ExitWithStatus(kExitStrdupFailed);
  }
}

std::string ConcatStrings(std::string_view a, std::string_view b) {
  std::string joined = CheckedMalloc(a.size() + b.size());
  joined.append(a).append(b);
  return joined;
}

std::optional<std::string_view> FindExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  return path.substr(dot);
}

bool SameExtension(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) {
      return false;
    }
  }
  return true;
}

std::string StripExtension(std::string_view path) {
  return CheckedStrdup(path.substr(0, path.rfind('.')));
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  return ConcatStrings(StripExtension(path), extension);
}

std::string QuotePosixArgument(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word) {
    plain = plain && IsPlainShellByte(c);
  }
  if (plain) {
    return std::string(word);
  }
  // Inside single quotes every byte stands for itself; a quote closes, is escaped, and reopens.
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::optional<std::string> QuoteCmdArgument(std::string_view word) {
  if (word.find_first_of("%\"") != std::string_view::npos) {
    return std::nullopt;
  }
  // Backslashes before the closing quote would escape it for the program's argument parser.
  const std::size_t last = word.find_last_not_of('\\');
  const std::size_t trailing = word.size() - (last == std::string_view::npos ? 0 : last + 1);
  return ConcatStrings(ConcatStrings(ConcatStrings("\"", word), std::string(trailing, '\\')), "\"");
}

std::optional<std::string> QuoteForInterpreter(std::string_view word) {
#ifdef _WIN32
  return QuoteCmdArgument(word);
#else
  return QuotePosixArgument(word);
#endif
}

std::string BackupName(std::string_view stem, int number) {
  char suffix[16];
  (void)std::snprintf(suffix, sizeof suffix, ".%03d", number);
  return ConcatStrings(stem, suffix);
}

bool BackupFile(const std::string& source) {
  const std::string stem = StripExtension(source);
  const std::optional<std::vector<bool>> taken = ListTakenNumbers(stem);
  int first = 0;
  for (;;) {
    const BackupSlot slot = FindBackupSlot(stem, first, taken);
    const std::string name = BackupName(stem, slot.number);
    const platform::CopyResult result = platform::CopyFileTo(
        source, name, slot.taken ? platform::IfExists::Replace : platform::IfExists::Fail);
    if (result == platform::CopyResult::NameTaken && !slot.taken) {
      // Another run took this number after the search (or the listing did not show it); the
      // exclusive create noticed, and the next free one is further on.
      first = slot.number + 1;
      continue;
    }

    if (slot.number >= 5) {
      PrintOut("Warning:  there are a lot of backup files (.000, .001, etc)\n");
    }
    if (slot.taken) {
      PrintOut("Warning:  Overwriting file \"" + name +
               "\"!  Please delete extra backup files (.000, .001, etc)!\n");
    }
    PrintOut("Backup file: \"" + name + "\"\n");
    if (result != platform::CopyResult::Copied) {
      PrintOut("Error:  could not create backup file \"" + name +
               "\"; the file was not formatted.\n");
      return false;
    }
    return true;
  }
}

}  // namespace vemlo
