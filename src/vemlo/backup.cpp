#include "vemlo/backup.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "common/platform.h"
#include "vemlo/utilities.h"

namespace vemlo {
namespace {

/// The backup number that NAME holds when it is a backup name of a source whose stem's last part
/// is BASE ("main.007" for "main" holds 7), or -1.
int BackupNumberOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 4 || name[base.size()] != '.' ||
      !common::SameEntryName(name.substr(0, base.size()), base)) {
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

/// Which backup numbers of STEM are taken, from one listing of its folder. Nothing when the folder
/// cannot be listed.
std::optional<std::vector<bool>> ListTakenNumbers(std::string_view stem) {
  const std::size_t folder_length = common::FolderLength(stem);
  const auto names = common::ListFolder(std::string(stem.substr(0, folder_length)));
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

/// How many names are looked up one by one before the folder is listed instead.
constexpr int kLookUpsBeforeListing = 16;

/// Searches STEM's backup names from FIRST on. The first few are looked up by name, which costs the
/// same in any folder; only after a run of taken numbers is the folder listed once, since then
/// there may be hundreds to skip. A listing of a folder of many other files costs far more than
/// the few look-ups that most runs need.
BackupSlot FindBackupSlot(std::string_view stem, int first) {
  std::optional<std::vector<bool>> taken;
  for (int number = first; number <= kLastBackupNumber; ++number) {
    if (!taken && number - first == kLookUpsBeforeListing) {
      taken = ListTakenNumbers(stem);
    }
    const bool is_taken = taken ? (*taken)[static_cast<std::size_t>(number)]
                                : common::PathTaken(BackupName(stem, number));
    if (!is_taken) {
      return {number, false};
    }
  }
  return {kLastBackupNumber, true};
}

}  // namespace

std::string BackupName(std::string_view stem, int number) {
  char suffix[16];
  (void)std::snprintf(suffix, sizeof suffix, ".%03d", number);
  return ConcatStrings(stem, suffix);
}

Backup BackupFile(const std::string& source) {
  const std::string stem = StripExtension(source);
  int first = 0;
  for (;;) {
    const BackupSlot slot = FindBackupSlot(stem, first);
    Backup backup;
    backup.name = BackupName(stem, slot.number);
    backup.number = slot.number;
    backup.overwrote = slot.taken;
    const common::CopyOutcome copy = common::CopyFileTo(
        source, backup.name, slot.taken ? common::IfExists::Replace : common::IfExists::Fail);
    if (copy.result == common::CopyResult::NameTaken && !slot.taken) {
      // Another run took this number after the search; the exclusive naming noticed, and the next
      // free one is further on.
      first = slot.number + 1;
      continue;
    }
    backup.made = copy.result == common::CopyResult::Copied;
    backup.error = copy.error;
    backup.interrupted_by =
        copy.result == common::CopyResult::Interrupted ? common::PendingInterrupt() : 0;
    backup.source = copy.source;
    return backup;
  }
}

}  // namespace vemlo
