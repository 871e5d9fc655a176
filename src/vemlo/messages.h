// Every text vemlo prints, in the order of the README's message table, and the one way out of the
// process. The texts are part of vemlo's interface: callers compare them byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace vemlo {

/// The statuses vemlo ends with besides 0. On Linux they arrive as their low eight bits.
enum ExitStatus : int {
  kExitNoArgument = -1,
  kExitBadFile = -2,
  kExitMallocFailed = -10,
  kExitStrdupFailed = -11,
  kExitWrongExtension = -14,
  kExitNoReplacingFile = -15,
};

namespace msg {

// Each ends with its line end. The fixed texts are views of constants, so that printing the
// out-of-memory ones needs no memory.
[[nodiscard]] std::string_view Usage();
[[nodiscard]] std::string Echo(std::string_view program_name);
[[nodiscard]] std::string_view ParameterNotFound();
[[nodiscard]] std::string_view NoExtension();
[[nodiscard]] std::string NotFound(std::string_view path);
[[nodiscard]] std::string_view UnrecognizedExtension();
[[nodiscard]] std::string_view NameTooLong();
[[nodiscard]] std::string_view LotOfBackups();
[[nodiscard]] std::string OverwritingBackup(std::string_view backup);
[[nodiscard]] std::string BackupFileLine(std::string_view backup);
[[nodiscard]] std::string BackupFailed(std::string_view backup, std::string_view reason);
[[nodiscard]] std::string PercentSign(std::string_view path);
[[nodiscard]] std::string WaitingForLock(std::string_view path);
[[nodiscard]] std::string IndentBackupNotOwn(std::string_view indent_backup, std::string_view path);
[[nodiscard]] std::string IndentBackupNotPrivate(std::string_view indent_backup,
                                                 std::string_view reason);
[[nodiscard]] std::string_view NoOutputFile();
[[nodiscard]] std::string ReplaceFailed(std::string_view source, std::string_view output,
                                        std::string_view reason);
[[nodiscard]] std::string SourceChanged(std::string_view source, std::string_view output);
[[nodiscard]] std::string ExtensionMismatch(std::string_view extension, std::string_view expected);
[[nodiscard]] std::string_view NoReplacingFile();
[[nodiscard]] std::string_view MallocOutOfMemory();
[[nodiscard]] std::string_view StrdupOutOfMemory();

}  // namespace msg

/// Writes TEXT to standard output, byte for byte.
void PrintOut(std::string_view text);

/// Writes TEXT to standard error, byte for byte.
void PrintErr(std::string_view text);

/// Writes out standard output, then standard error, and ends the process with STATUS.
[[noreturn]] void ExitWithStatus(int status);

/// Which stream a fatal message goes to.
enum class Stream { Out, Err };

/// Prints MESSAGE on STREAM and ends the process with STATUS, as ExitWithStatus does.
[[noreturn]] void Fatal(Stream stream, std::string_view message, int status);

}  // namespace vemlo
