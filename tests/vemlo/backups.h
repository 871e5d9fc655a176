// Earlier backups for a test to set out, under the names the program gives them.
#pragma once

#include <string>

#include "support/support.h"
#include "vemlo/backup.h"

namespace vemlo {

/// What the earlier backup with NUMBER holds, as MakeBackups writes it.
inline std::string OldBackup(int number) {
  return "old backup " + std::to_string(number) + "\n";
}

/// Makes the backups FIRST to LAST of the source whose stem is STEM.
inline void MakeBackups(const std::string& stem, int first, int last) {
  for (int number = first; number <= last; ++number) {
    support::WriteFile(BackupName(stem, number), OldBackup(number));
  }
}

}  // namespace vemlo
