#include "sasm/cli/lines.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace sasm::cli {
namespace {

/// Line numbers above this are refused: more lines than any file has, and no overflow.
constexpr std::size_t kMostDigits = 15;

constexpr std::string_view kNotARange = "the value is not FIRST:LAST, two line numbers";

/// The number written in TEXT, decimal digits only, or nothing.
std::optional<std::size_t> LineNumber(std::string_view text) {
  if (text.empty() || text.size() > kMostDigits ||
      text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  std::size_t number = 0;
  (void)std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

/// The size of the line at the start of TEXT, with its line end.
std::size_t LineSize(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end == text.npos) {
    return text.size();
  }
  return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

/// TEXT's lines, each with its line end.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t size = LineSize(text);
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// True if lines A and B hold the same bytes once blanks, tabs and line ends are passed over and
/// ASCII letters folded to one case: all that formatting may change in a line.
bool SameButLayout(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < a.size() && (IsBlank(a[i]) || IsLineEnd(a[i]))) {
      ++i;
    }
    while (j < b.size() && (IsBlank(b[j]) || IsLineEnd(b[j]))) {
      ++j;
    }
    if (i == a.size() || j == b.size()) {
      return i == a.size() && j == b.size();
    }
    if (Folded(a[i]) != Folded(b[j])) {
      return false;
    }
    ++i;
    ++j;
  }
}

bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return IsBlank(c) || IsLineEnd(c); });
}

/// Answers, for line numbers asked in rising order, whether RANGES cover them.
class Cover {
 public:
  explicit Cover(std::span<const LineRange> ranges) : ranges_(ranges.begin(), ranges.end()) {
    std::sort(ranges_.begin(), ranges_.end(),
              [](const LineRange& a, const LineRange& b) { return a.first < b.first; });
  }
  [[nodiscard]] bool Covers(std::size_t line) {
    while (next_ < ranges_.size() && ranges_[next_].first <= line) {
      last_ = std::max(last_, ranges_[next_].last);
      ++next_;
    }
    return line <= last_;
  }

 private:
  std::vector<LineRange> ranges_;
  std::size_t next_ = 0;
  std::size_t last_ = 0;  // the last line covered by the ranges begun so far
};

}  // namespace

RangeReading ReadLineRange(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == text.npos) {
    return {std::nullopt, std::string(kNotARange)};
  }
  const std::optional<std::size_t> first = LineNumber(text.substr(0, colon));
  const std::optional<std::size_t> last = LineNumber(text.substr(colon + 1));
  if (!first || !last) {
    return {std::nullopt, std::string(kNotARange)};
  }
  if (*first == 0 || *last == 0) {
    return {std::nullopt, "lines are counted from 1"};
  }
  if (*first > *last) {
    return {std::nullopt, "the first line comes after the last"};
  }
  return {LineRange{*first, *last}, {}};
}

std::size_t CountLines(std::string_view text) {
  std::size_t lines = 0;
  while (!text.empty()) {
    text.remove_prefix(LineSize(text));
    ++lines;
  }
  return lines;
}

std::optional<std::string> RangesMistake(std::span<const LineRange> ranges, std::size_t lines,
                                         std::string_view name) {
  const auto past = std::find_if(ranges.begin(), ranges.end(),
                                 [lines](const LineRange& range) { return range.last > lines; });
  if (past == ranges.end()) {
    return std::nullopt;
  }
  const std::string size = lines == 0   ? "is empty"
                           : lines == 1 ? "has 1 line"
                                        : "has " + std::to_string(lines) + " lines";
  return "--lines=" + std::to_string(past->first) + ":" + std::to_string(past->last) +
         " reaches past the end of \"" + std::string(name) + "\", which " + size;
}

std::optional<std::string> ChangeOnly(std::string_view text, std::string_view formatted,
                                      std::span<const LineRange> ranges) {
  const std::vector<std::string_view> before = Lines(text);
  const std::vector<std::string_view> after = Lines(formatted);
  Cover cover(ranges);
  std::string result;
  result.reserve(text.size());
  std::size_t next = 0;  // the line of AFTER not matched yet
  for (std::size_t i = 0; i < before.size(); ++i) {
    const bool change = cover.Covers(i + 1);
    if (next < after.size() && SameButLayout(before[i], after[next])) {
      result += change ? after[next] : before[i];
      ++next;
    } else if (IsBlankLine(before[i])) {
      // Squeezed out of the formatted text.
      result += change ? std::string_view() : before[i];
    } else {
      return std::nullopt;
    }
  }
  if (next != after.size()) {
    return std::nullopt;
  }
  return result;
}

}  // namespace sasm::cli
