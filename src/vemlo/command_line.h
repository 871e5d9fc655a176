// The formatter's command line: a fixed prefix, the extra words as they stand, and the source's
// path quoted so that the command interpreter hands it on as exactly one argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemlo {

/// WORD quoted for the POSIX shell, so that the shell hands it on as exactly one argument with
/// exactly these bytes. A word of only harmless characters comes back as it is.
[[nodiscard]] std::string QuotePosixArgument(std::string_view word);

/// WORD in double quotes for cmd.exe, so that it arrives as one argument with these bytes; nothing
/// when WORD holds a character that cmd.exe acts on even inside double quotes ('%', '"').
[[nodiscard]] std::optional<std::string> QuoteCmdArgument(std::string_view word);

/// WORD quoted for this platform's command interpreter, or nothing when it cannot be passed on
/// whole (see QuotePosixArgument and QuoteCmdArgument).
[[nodiscard]] std::optional<std::string> QuoteForInterpreter(std::string_view word);

/// PREFIX (which ends in a blank), each of EXTRA_WORDS as it stands followed by a blank, then PATH
/// quoted, with "./" in front when it starts with '-' so that it is not taken for an option.
/// Nothing when PATH cannot be passed on whole.
[[nodiscard]] std::optional<std::string> BuildCommandLine(
    std::string_view prefix, const std::vector<std::string>& extra_words, std::string_view path);

}  // namespace vemlo
