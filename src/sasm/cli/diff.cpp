#include "sasm/cli/diff.h"

#include <algorithm>
#include <cstddef>
#include <dtl/dtl.hpp>
#include <vector>

namespace sasm::cli {
namespace {

constexpr std::size_t kContext = 3;

/// TEXT's lines, each with its LF; the last one without, if TEXT does not end in one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

/// One line of the edit script: ' ' kept, '-' removed, '+' added.
struct Edit {
  char mark;
  std::string_view line;
};

std::vector<Edit> EditScript(std::string_view before, std::string_view after) {
  // Removed lines before the added ones that take their place, as diff -u shows them.
  dtl::Diff<std::string_view> diff(Lines(before), Lines(after), true);
  // Bounds the memory the path search takes, at some cost in time on very large texts.
  diff.onHuge();
  diff.compose();
  std::vector<Edit> edits;
  for (const auto& [line, info] : diff.getSes().getSequence()) {
    const char mark = info.type == dtl::SES_ADD ? '+' : info.type == dtl::SES_DELETE ? '-' : ' ';
    edits.push_back({mark, line});
  }
  return edits;
}

/// "-START,COUNT" as diff writes it: a count of 1 left out, and for no lines the line before.
std::string Range(char sign, std::size_t lines_before, std::size_t count) {
  std::string range(1, sign);
  range += std::to_string(count == 0 ? lines_before : lines_before + 1);
  if (count != 1) {
    range += "," + std::to_string(count);
  }
  return range;
}

/// The index past the last change of the hunk that holds the change at FIRST: changes closer
/// than twice the context go into one hunk.
std::size_t HunkEnd(const std::vector<Edit>& edits, std::size_t first) {
  std::size_t end = first + 1;
  std::size_t i = end;
  while (i < edits.size()) {
    if (edits[i].mark != ' ') {
      end = ++i;
    } else if (i - end >= 2 * kContext) {
      break;
    } else {
      ++i;
    }
  }
  return end;
}

/// NAME as a header line gives it to patch: a name with a control character, or that starts with a
/// double quote, in double quotes with C's escapes; one with a blank followed by a tab, where
/// patch ends it.
std::string HeaderName(std::string_view name) {
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
  if (std::none_of(name.begin(), name.end(), control) && !name.starts_with('"')) {
    return std::string(name) + (name.find(' ') != name.npos ? "\t" : "");
  }
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"' || c == '\\') {
      (quoted += '\\') += c;
    } else if (c == '\t' || c == '\n') {
      quoted += c == '\t' ? "\\t" : "\\n";
    } else if (control(c)) {
      const auto byte = static_cast<unsigned char>(c);
      quoted += {'\\', static_cast<char>('0' + (byte >> 6)),
                 static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

void AppendLine(char mark, std::string_view line, std::string& out) {
  out += mark;
  out += line;
  if (line.empty() || line.back() != '\n') {
    out += "\n\\ No newline at end of file\n";
  }
}

/// The header of a hunk over EDITS[FROM, TO), which OLD_BEFORE and NEW_BEFORE lines come before.
std::string HunkHeader(const std::vector<Edit>& edits, std::size_t from, std::size_t to,
                       std::size_t old_before, std::size_t new_before) {
  std::size_t old_count = 0;
  std::size_t new_count = 0;
  for (std::size_t i = from; i < to; ++i) {
    old_count += edits[i].mark != '+' ? 1 : 0;
    new_count += edits[i].mark != '-' ? 1 : 0;
  }
  return "@@ " + Range('-', old_before, old_count) + " " + Range('+', new_before, new_count) +
         " @@\n";
}

}  // namespace

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        DiffName kind) {
  if (before == after) {
    return {};
  }
  const std::vector<Edit> edits = EditScript(before, after);
  const std::string header = kind == DiffName::kFile ? HeaderName(name) : std::string(name);
  std::string out = "--- " + header + "\n+++ " + header + "\n";
  std::size_t old_line = 0;  // lines of each text before edits[i]
  std::size_t new_line = 0;
  std::size_t i = 0;
  while (i < edits.size()) {
    std::size_t change = i;
    while (change < edits.size() && edits[change].mark == ' ') {
      ++change;
    }
    if (change == edits.size()) {
      break;
    }
    const std::size_t from = std::max(i, change >= kContext ? change - kContext : 0);
    const std::size_t to = std::min(edits.size(), HunkEnd(edits, change) + kContext);
    for (; i < from; ++i) {
      ++old_line;
      ++new_line;
    }
    out += HunkHeader(edits, from, to, old_line, new_line);
    for (; i < to; ++i) {
      AppendLine(edits[i].mark, edits[i].line, out);
      old_line += edits[i].mark != '+' ? 1 : 0;
      new_line += edits[i].mark != '-' ? 1 : 0;
    }
  }
  return out;
}

}  // namespace sasm::cli
