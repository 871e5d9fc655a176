// Numbered backups: before a formatter touches a source, a copy of it is saved beside it under
// the lowest free name of the stem plus ".000" to ".998". main.c and main.asm share one sequence.
#pragma once

#include <string>
#include <string_view>

#include "common/platform.h"

namespace vemlo {

/// The highest backup number; numbers run from 0 to this one.
inline constexpr int kLastBackupNumber = 998;

/// From this number on, the user is warned that backups pile up.
inline constexpr int kManyBackups = 5;

/// The backup name with NUMBER for a source whose stem is STEM: "STEM.007" for 7.
[[nodiscard]] std::string BackupName(std::string_view stem, int number);

/// What BackupFile did.
struct Backup {
  std::string name;          // the backup name chosen
  int number = 0;            // its number
  bool overwrote = false;    // every name was taken, so the last one was replaced
  bool made = false;         // the copy is complete, and durable, under NAME
  int error = 0;             // why it was not made, an errno value
  int interrupted_by = 0;    // the interrupt that stopped the copy, if one did
  common::FileStamp source;  // the source as it was copied
};

/// Copies SOURCE (a path with a dot) to the lowest backup name at which nothing at all exists (a
/// file, a folder, a link, even a dangling one); when all are taken the last one is replaced. The
/// copy is synced to the disk with its folder before the name is given, and the name is claimed
/// only if nothing took it meanwhile, so runs at once each get their own and a backup name only
/// ever holds a whole copy. Prints nothing: the caller reports what it gives. When the copy was
/// not made the source must not be formatted.
[[nodiscard]] Backup BackupFile(const std::string& source);

}  // namespace vemlo
