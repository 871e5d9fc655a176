#include "vemlo/command_line.h"

#include "common/platform.h"
#include "vemlo/utilities.h"

namespace vemlo {
namespace {

bool IsPlainShellByte(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  constexpr std::string_view kPlain = "_-+./:,@%^=";
  return kPlain.find(c) != std::string_view::npos;
}

}  // namespace

std::string QuotePosixArgument(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word) {
    plain = plain && IsPlainShellByte(c);
  }
  if (plain) {
    return CheckedStrdup(word);
  }
  // Inside single quotes every byte stands for itself; a quote closes, is escaped, and reopens.
  std::string quoted = CheckedMalloc(word.size() + 2);
  quoted += '\'';
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::optional<std::string> QuoteCmdArgument(std::string_view word) {
  if (word.find_first_of("%\"") != std::string_view::npos) {
    return std::nullopt;
  }
  // Backslashes before the closing quote would escape it for the program's argument parser.
  const std::size_t last = word.find_last_not_of('\\');
  const std::size_t trailing = word.size() - (last == std::string_view::npos ? 0 : last + 1);
  return ConcatStrings(ConcatStrings(ConcatStrings("\"", word), std::string(trailing, '\\')), "\"");
}

std::optional<std::string> QuoteForInterpreter(std::string_view word) {
#ifdef _WIN32
  return QuoteCmdArgument(word);
#else
  return QuotePosixArgument(word);
#endif
}

std::optional<std::string> BuildCommandLine(std::string_view prefix,
                                            const std::vector<std::string>& extra_words,
                                            std::string_view path) {
  // A name that starts with '-' would pass for one of the formatter's options.
  const std::string argument =
      path.substr(0, 1) == "-" ? ConcatStrings(common::kHere, path) : CheckedStrdup(path);
  const std::optional<std::string> quoted = QuoteForInterpreter(argument);
  if (!quoted) {
    return std::nullopt;
  }
  std::string line = CheckedStrdup(prefix);
  for (const std::string& word : extra_words) {
    // Extra words are options on purpose: the interpreter may split them.
    line = ConcatStrings(line, word);
    line = ConcatStrings(line, " ");
  }
  return ConcatStrings(line, *quoted);
}

}  // namespace vemlo
