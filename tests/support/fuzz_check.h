// What the fuzz targets and the property tests check, shared by both.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support {

/// Ends a fuzz run at once, so that libFuzzer keeps the input, when CONDITION is false; the
/// log tells which PROMISE broke, where one is named.
inline void FuzzCheck(bool condition, const char* promise = nullptr) {
  if (!condition) {
    if (promise != nullptr) {
      std::fprintf(stderr, "fuzz check failed: %s\n", promise);
    }
    std::abort();
  }
}

/// A line of a text and its line end: LF, CR LF, a lone CR, or none for a last line without one.
struct TextLine {
  std::string_view text;
  std::string_view end;
};

/// The lines of TEXT.
inline std::vector<TextLine> LinesOf(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      const std::size_t end_size =
          text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      lines.push_back({text.substr(start, i - start), text.substr(i, end_size)});
      i += end_size - 1;
      start = i + 1;
    }
  }
  if (start < text.size()) {
    lines.push_back({text.substr(start), {}});
  }
  return lines;
}

/// TEXT without its blanks and tabs; with FOLD_CASE, its ASCII capitals in lower case too.
inline std::string WithoutBlanks(std::string_view text, bool fold_case = false) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ' && c != '\t') {
      kept += fold_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return kept;
}

/// True if TEXT holds only blanks and tabs.
inline bool IsBlankLine(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

/// What a formatting may change besides the blanks and tabs inside lines.
struct Changes {
  bool letter_case = false;  // the case of ASCII letters
  bool blank_lines = false;  // a blank line right after a blank line goes, line end and all
};

/// What keeps AFTER from being BEFORE with only blanks and tabs changed inside its lines, and what
/// ALSO allows: every other byte stays, and each line keeps its own line end, but for a last line
/// without one, which may get one. Empty when nothing does; else the first difference, for a
/// message.
inline std::string WhitespaceChange(std::string_view before, std::string_view after,
                                    Changes also = {}) {
  std::vector<TextLine> old_lines = LinesOf(before);
  if (also.blank_lines) {
    std::vector<TextLine> kept;
    for (std::size_t n = 0; n < old_lines.size(); ++n) {
      if (!(n > 0 && IsBlankLine(old_lines[n].text) && IsBlankLine(old_lines[n - 1].text))) {
        kept.push_back(old_lines[n]);
      }
    }
    old_lines = std::move(kept);
  }
  const std::vector<TextLine> new_lines = LinesOf(after);
  if (old_lines.size() != new_lines.size()) {
    return std::to_string(old_lines.size()) + " lines became " + std::to_string(new_lines.size());
  }
  for (std::size_t n = 0; n < old_lines.size(); ++n) {
    const TextLine& old_line = old_lines[n];
    const TextLine& new_line = new_lines[n];
    const std::string at = "line " + std::to_string(n + 1) + ": ";
    if (WithoutBlanks(old_line.text, also.letter_case) !=
        WithoutBlanks(new_line.text, also.letter_case)) {
      return at + "\"" + std::string(old_line.text) + "\" became \"" + std::string(new_line.text) +
             "\"";
    }
    if (old_line.end != new_line.end && !(old_line.end.empty() && n + 1 == old_lines.size())) {
      return at + "its line end changed";
    }
  }
  return {};
}

}  // namespace support
