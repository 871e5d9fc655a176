// The two formatter runners: each backs the source up, runs its outside formatter through the
// command interpreter, and leaves the formatted text at the source's path. They report every
// failure on standard output and return; only the fatal checks of MoveBackFile and running out of
// memory end the process. Each returns the interrupt (SIGINT, SIGTERM, SIGHUP) that stopped it,
// or 0: the driver then ends the process by that signal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

namespace vemlo {

/// The C house style handed to indent.
inline constexpr std::string_view kCHouseStyle = "-bad -bli0 -ss -i3 -ip4 -fca -npsl -npcs -nut";

/// The longest path, in bytes, that the C runner accepts.
inline constexpr std::size_t kLongestCPath = 256;

/// Formats the C source PATH in place with indent in the house style and EXTRA_WORDS.
[[nodiscard]] int IndentCFile(const std::string& path, const std::vector<std::string>& extra_words);

/// Formats the assembly source PATH with sasm and EXTRA_WORDS and puts its output, the sibling
/// ".apr" file, in the source's place. Only an ".apr" that is a regular file of this user's, not a
/// link, and that sasm wrote or changed in this run is taken.
[[nodiscard]] int IndentAsmFile(const std::string& path,
                                const std::vector<std::string>& extra_words);

/// The formatter's output, taken for the move-back, and the source as it was backed up.
struct TakenOutput {
  common::File file;         // the replacing file, open
  common::FileStamp source;  // the source when its backup was copied
};

/// Puts the file with FILE_NAME's stem and NEW_EXTENSION (open as TAKEN.file) in FILE_NAME's
/// place, keeping all that is not FILE_NAME's text and durably (see
/// common::ReplaceKeepingMetadata). If FILE_NAME is no longer the file that was backed up, or
/// cannot be replaced, says so and leaves both files as they are. Ends the process with
/// kExitWrongExtension when FILE_NAME's extension is not EXPECTED_EXTENSION, and with
/// kExitNoReplacingFile when the replacing file is not there.
void MoveBackFile(const std::string& file_name, std::string_view expected_extension,
                  std::string_view new_extension, TakenOutput& taken);

}  // namespace vemlo
