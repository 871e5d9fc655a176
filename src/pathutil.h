// Paths, the file test, checked allocation, messages and numbered backups. Everything above the
// platform layer builds on these; nothing here knows about the runners or the driver.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vemlo {

/// The exit statuses the program ends with, besides 0.
enum ExitStatus : int {
  kExitNoArgument = -1,
  kExitBadFile = -2,
  kExitMallocFailed = -10,
  kExitStrdupFailed = -11,
  kExitWrongExtension = -14,
  kExitNoReplacingFile = -15,
};

/// The highest backup number; numbers run from 0 to this one.
inline constexpr int kLastBackupNumber = 998;

/// Writes TEXT to standard output, byte for byte.
void PrintOut(std::string_view text);

/// Writes TEXT to standard error, byte for byte.
void PrintErr(std::string_view text);

/// Writes out standard output, then standard error, and ends the process with STATUS.
[[noreturn]] void ExitWithStatus(int status);

/// Reports on standard error that memory ran out and ends the process with kExitMallocFailed.
[[noreturn]] void FailOutOfMemory();

/// True if PATH names a regular file that can be opened for reading; every trouble (missing,
/// folder, pipe, device, no right to read) answers false. Prints nothing and never blocks.
[[nodiscard]] bool FileExists(const std::string& path);

/// An empty string with room for BYTES bytes. Never fails back to the caller: when memory runs
/// out it ends the process through FailOutOfMemory.
[[nodiscard]] std::string CheckedMalloc(std::size_t bytes);

/// A copy of TEXT. Never fails back to the caller: when memory runs out it writes
/// "Strdup: Out of memory!" to standard error and ends the process with kExitStrdupFailed.
[[nodiscard]] std::string CheckedStrdup(std::string_view text);

/// A followed by B.
[[nodiscard]] std::string ConcatStrings(std::string_view a, std::string_view b);

/// The extension of PATH: from its last dot (searched over the whole string, folders included)
/// to the end, the dot included. Nothing when PATH has no dot.
[[nodiscard]] std::optional<std::string_view> FindExtension(std::string_view path);

/// True if extension A equals B over their whole length, ASCII letters compared without case.
[[nodiscard]] bool SameExtension(std::string_view a, std::string_view b);

/// The stem of PATH (everything before its last dot), or all of PATH when it has no dot.
[[nodiscard]] std::string StripExtension(std::string_view path);

/// The stem of PATH followed by EXTENSION, which is appended exactly as given (".apr").
[[nodiscard]] std::string ChangeExtension(std::string_view path, std::string_view extension);

/// WORD quoted for the POSIX shell, so that the shell hands it on as exactly one argument with
/// exactly these bytes. A word of only harmless characters comes back as it is.
[[nodiscard]] std::string QuotePosixArgument(std::string_view word);

/// WORD in double quotes for cmd.exe, so that it arrives as one argument with these bytes; nothing
/// when WORD holds a character that cmd.exe acts on even inside double quotes ('%', '"').
[[nodiscard]] std::optional<std::string> QuoteCmdArgument(std::string_view word);

/// WORD quoted for this platform's command interpreter, or nothing when it cannot be passed on
/// whole (see QuotePosixArgument and QuoteCmdArgument).
[[nodiscard]] std::optional<std::string> QuoteForInterpreter(std::string_view word);

/// The backup name with NUMBER for a source whose stem is STEM: "STEM.007" for 7.
[[nodiscard]] std::string BackupName(std::string_view stem, int number);

/// Copies SOURCE (a path with a dot) to the lowest free backup name, printing the backup messages
/// on standard output. Every name that exists in any form is taken; when all are taken the last
/// one is replaced. True if the backup was made; false, after an error message, if not, and then
/// the source must not be formatted.
[[nodiscard]] bool BackupFile(const std::string& source);

}  // namespace vemlo
