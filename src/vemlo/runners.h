// The two formatter runners: each backs the source up, runs its outside formatter through the
// command interpreter, and leaves the formatted text at the source's path. They report every
// failure on standard output and return; only the fatal checks of MoveBackFile and running out of
// memory end the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vemlo {

/// The C house style handed to indent.
inline constexpr std::string_view kCHouseStyle = "-bad -bli0 -ss -i3 -ip4 -fca -npsl -npcs -nut";

/// The longest path, in bytes, that the C runner accepts.
inline constexpr std::size_t kLongestCPath = 256;

/// Formats the C source PATH in place with indent in the house style and EXTRA_WORDS.
void IndentCFile(const std::string& path, const std::vector<std::string>& extra_words);

/// Formats the assembly source PATH with sasm and EXTRA_WORDS and puts its output, the sibling
/// ".apr" file that this run of sasm wrote, in the source's place. An ".apr" file that sasm did
/// not write or change in this run is never used.
void IndentAsmFile(const std::string& path, const std::vector<std::string>& extra_words);

/// Puts the file with FILE_NAME's stem and NEW_EXTENSION in FILE_NAME's place, in one rename that
/// keeps FILE_NAME's permission bits; if the rename fails, says so and leaves both files as they
/// were. Ends the process with kExitWrongExtension when FILE_NAME's extension is not
/// EXPECTED_EXTENSION, and with kExitNoReplacingFile when the replacing file is not there.
void MoveBackFile(const std::string& file_name, std::string_view expected_extension,
                  std::string_view new_extension);

}  // namespace vemlo
