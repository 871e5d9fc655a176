#include "vemlo/runners.h"

#include <optional>

#include "common/paths.h"
#include "common/platform.h"
#include "vemlo/backup.h"
#include "vemlo/command_line.h"
#include "vemlo/messages.h"
#include "vemlo/utilities.h"

namespace vemlo {
namespace {

/// The formatter command line for PATH, or nothing, after saying why, when PATH cannot be passed
/// on whole.
std::optional<std::string> CommandLineFor(std::string_view prefix,
                                          const std::vector<std::string>& extra_words,
                                          const std::string& path) {
  std::optional<std::string> line = BuildCommandLine(prefix, extra_words, path);
  if (!line) {
    PrintOut(msg::PercentSign(path));
  }
  return line;
}

/// Backs PATH up and says how it went. True if the source may be formatted.
bool BackUpAndReport(const std::string& path) {
  const Backup backup = BackupFile(path);
  if (backup.number >= kManyBackups) {
    PrintOut(msg::LotOfBackups());
  }
  if (backup.overwrote) {
    PrintOut(msg::OverwritingBackup(backup.name));
  }
  PrintOut(msg::BackupFileLine(backup.name));
  if (!backup.made) {
    PrintOut(msg::BackupFailed(backup.name));
  }
  return backup.made;
}

}  // namespace

void IndentCFile(const std::string& path, const std::vector<std::string>& extra_words) {
  if (path.size() > kLongestCPath) {
    PrintOut(msg::NameTooLong());
    return;
  }
  const std::string prefix = ConcatStrings(ConcatStrings("indent ", kCHouseStyle), " ");
  const std::optional<std::string> line = CommandLineFor(prefix, extra_words, path);
  if (!line || !BackUpAndReport(path)) {
    return;
  }
  common::RunCommand(*line);
}

void IndentAsmFile(const std::string& path, const std::vector<std::string>& extra_words) {
  const std::optional<std::string> line = CommandLineFor("sasm -noasm -tabs ", extra_words, path);
  if (!line || !BackUpAndReport(path)) {
    return;
  }
  const std::string output = ChangeExtension(path, ".apr");
  // An output left over from an earlier run must not pass for this run's.
  const std::optional<common::FileStamp> earlier = common::StampOf(output);
  common::RunCommand(*line);
  const std::optional<common::FileStamp> now = common::StampOf(output);
  if (now && now != earlier && FileExists(output)) {
    MoveBackFile(path, ".asm", ".apr");
    return;
  }
  PrintOut(msg::NoOutputFile());
}

void MoveBackFile(const std::string& file_name, std::string_view expected_extension,
                  std::string_view new_extension) {
  const std::string_view extension = common::FindExtension(file_name).value_or("");
  if (!common::SameExtension(extension, expected_extension)) {
    Fatal(Stream::Err, msg::ExtensionMismatch(extension, expected_extension), kExitWrongExtension);
  }
  const std::string replacing = ChangeExtension(file_name, new_extension);
  if (!FileExists(replacing)) {
    Fatal(Stream::Out, msg::NoReplacingFile(), kExitNoReplacingFile);
  }
  if (!common::ReplaceKeepingMode(replacing, file_name)) {
    PrintOut(msg::ReplaceFailed(file_name, replacing));
  }
}

}  // namespace vemlo
