// The two formatter runners: each backs the source up, runs its outside formatter through the
// command interpreter, and leaves the formatted text at the source's path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vemlo {

/// The C house style handed to indent.
inline constexpr std::string_view kCHouseStyle = "-bad -bli0 -ss -i3 -ip4 -fca -npsl -npcs -nut";

/// The longest path, in bytes, that the C runner accepts.
inline constexpr std::size_t kLongestCPath = 256;

/// The formatter command line: PREFIX (which ends in a blank), each of EXTRA_WORDS as it stands
/// followed by a blank, then PATH quoted so that it arrives as exactly one argument.
[[nodiscard]] std::string BuildCommandLine(std::string_view prefix,
                                           const std::vector<std::string>& extra_words,
                                           std::string_view path);

/// Formats the C source PATH in place with indent in the house style. Reports every failure on
/// standard output and returns; only running out of memory ends the process.
void IndentCFile(const std::string& path, const std::vector<std::string>& extra_words);

/// Formats the assembly source PATH with sasm and puts its output in the source's place.
void IndentAsmFile(const std::string& path, const std::vector<std::string>& extra_words);

}  // namespace vemlo
