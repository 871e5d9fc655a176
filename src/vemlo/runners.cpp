#include "vemlo/runners.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

#include "common/paths.h"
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

/// Backs PATH up and says how it went, unless an interrupt stopped it.
Backup BackUpAndReport(const std::string& path) {
  Backup backup = BackupFile(path);
  if (backup.interrupted_by != 0) {
    return backup;
  }
  if (backup.number >= kManyBackups) {
    PrintOut(msg::LotOfBackups());
  }
  if (backup.overwrote) {
    PrintOut(msg::OverwritingBackup(backup.name));
  }
  PrintOut(msg::BackupFileLine(backup.name));
  if (!backup.made) {
    PrintOut(msg::BackupFailed(backup.name, common::ErrorText(backup.error)));
  }
  return backup;
}

/// The interrupt that ended COMMAND, or one that came just after it.
int InterruptAfter(const common::CommandOutcome& command) {
  return command.interrupted_by != 0 ? command.interrupted_by : common::PendingInterrupt();
}

/// What both runners have made ready when their formatter may run.
struct Prepared {
  // cppcheck-suppress unusedStructMember ; read through the optional that holds it
  std::string line;   // the formatter's command line
  common::Lock lock;  // the source, held for this run alone
  Backup backup;      // its backup, whole and durable
};

/// The steps both runners take before the formatter runs: the command line for PATH, the source
/// held, so that another run on it waits and neither copies it while the other rewrites it (saying
/// so when the wait is long), what GUARD checks, and the backup. Nothing when the run stops there:
/// after a message, or with INTERRUPTED_BY set.
std::optional<Prepared> Prepare(std::string_view prefix,
                                const std::vector<std::string>& extra_words,
                                const std::string& path, int& interrupted_by,
                                const std::function<bool()>& guard) {
  std::optional<std::string> line = CommandLineFor(prefix, extra_words, path);
  if (!line) {
    return std::nullopt;
  }
  Prepared prepared{std::move(*line),
                    common::LockExclusively(path,
                                            [&path] {
                                              PrintOut(msg::WaitingForLock(path));
                                              (void)std::fflush(stdout);
                                            }),
                    {}};
  if ((interrupted_by = prepared.lock.interrupted_by) != 0 || !guard()) {
    return std::nullopt;
  }
  // What a run killed half-way here left behind goes now.
  (void)common::RemoveStaleTemporaries(path.substr(0, common::FolderLength(path)));
  prepared.backup = BackUpAndReport(path);
  if (!prepared.backup.made) {
    interrupted_by = prepared.backup.interrupted_by;
    return std::nullopt;
  }
  return prepared;
}

/// What the C runner did about indent's own backup of a source, its name with "~" added.
struct IndentBackup {
  bool safe = false;                         // indent may write its copy there
  std::optional<common::FileStamp> claimed;  // the empty file made there, removed if left unused
};

/// GNU indent writes a copy of the source to PATH~, following a link there and keeping the mode
/// of a file there. Only a file of the user's own takes that copy, and a private one: a name
/// nothing holds is claimed with an empty private file, so that no one can put a link there
/// before indent writes; a file of the user's own there is made private.
IndentBackup GuardIndentBackup(const std::string& path) {
  const std::string spare = path + "~";
  IndentBackup guard;
  switch (common::WhoHolds(spare)) {
    case common::NameHolder::Nobody:
      guard.claimed = common::ClaimName(spare);
      if (!guard.claimed && errno == EEXIST) {
        PrintOut(msg::IndentBackupNotOwn(spare, path));
        return guard;
      }
      // Where the name cannot be made (a folder not the user's to write), no one else's link can
      // be put there either by this user's rights; the backup says what happens next.
      break;
    case common::NameHolder::OwnFile:
      if (!common::MakePrivate(spare)) {
        PrintOut(msg::IndentBackupNotPrivate(spare, common::ErrorText(errno)));
        return guard;
      }
      break;
    case common::NameHolder::Other:
      PrintOut(msg::IndentBackupNotOwn(spare, path));
      return guard;
  }
  guard.safe = true;
  return guard;
}

}  // namespace

int IndentCFile(const std::string& path, const std::vector<std::string>& extra_words) {
  if (path.size() > kLongestCPath) {
    PrintOut(msg::NameTooLong());
    return 0;
  }
  const std::string prefix = ConcatStrings(ConcatStrings("indent ", kCHouseStyle), " ");
  int interrupted_by = 0;
  IndentBackup indent_backup;
  const std::optional<Prepared> prepared = Prepare(prefix, extra_words, path, interrupted_by, [&] {
    indent_backup = GuardIndentBackup(path);
    return indent_backup.safe;
  });
  if (!prepared) {
    if (indent_backup.claimed) {
      common::RemoveIfUnchanged(path + "~", *indent_backup.claimed);
    }
    return interrupted_by;
  }
  // What indent makes (its FILE~) only the user may read; the file it rewrites keeps its mode.
  const int interrupt =
      InterruptAfter(common::RunCommand(prepared->line, common::NewFiles::Private));
  if (indent_backup.claimed) {
    common::RemoveIfUnchanged(path + "~", *indent_backup.claimed);
  }
  return interrupt;
}

int IndentAsmFile(const std::string& path, const std::vector<std::string>& extra_words) {
  int interrupted_by = 0;
  const std::optional<Prepared> prepared =
      Prepare("sasm -noasm -tabs ", extra_words, path, interrupted_by, [] { return true; });
  if (!prepared) {
    return interrupted_by;
  }
  const std::string output = ChangeExtension(path, ".apr");
  // An output left over from an earlier run must not pass for this run's.
  const std::optional<common::FileStamp> earlier = common::StampOf(output);
  if (const int interrupt =
          InterruptAfter(common::RunCommand(prepared->line, common::NewFiles::Private));
      interrupt != 0) {
    return interrupt;
  }
  TakenOutput taken{common::OpenOwnOutput(output), prepared->backup.source};
  const std::optional<common::FileStamp> now =
      taken.file.IsOpen() ? taken.file.Stamp() : std::nullopt;
  if (!now || now == earlier) {
    PrintOut(msg::NoOutputFile());
    return 0;
  }
  MoveBackFile(path, ".asm", ".apr", taken);
  return 0;
}

void MoveBackFile(const std::string& file_name, std::string_view expected_extension,
                  std::string_view new_extension, TakenOutput& taken) {
  const std::string_view extension = common::FindExtension(file_name).value_or("");
  if (!common::SameExtension(extension, expected_extension)) {
    Fatal(Stream::Err, msg::ExtensionMismatch(extension, expected_extension), kExitWrongExtension);
  }
  const std::string replacing = ChangeExtension(file_name, new_extension);
  if (!FileExists(replacing)) {
    Fatal(Stream::Out, msg::NoReplacingFile(), kExitNoReplacingFile);
  }
  const common::ReplaceOutcome outcome =
      common::ReplaceKeepingMetadata(file_name, taken.source, taken.file, replacing);
  if (outcome.result == common::ReplaceResult::TargetChanged) {
    PrintOut(msg::SourceChanged(file_name, replacing));
  } else if (outcome.result == common::ReplaceResult::Failed) {
    PrintOut(msg::ReplaceFailed(file_name, replacing, outcome.reason));
  }
}

}  // namespace vemlo
