// --lines=FIRST:LAST: a text laid out whole, for the context its blocks give, of which only some
// lines take the new layout, so that an editor's selection comes out as it would in its file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sasm::cli {

/// Lines FIRST to LAST of a text, both included, counted from 1.
struct LineRange {
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

/// A range as --lines= writes it, "FIRST:LAST" in decimal digits; or, when TEXT is none, why.
struct RangeReading {
  std::optional<LineRange> range;
  std::string mistake;  // when there is no range
};
[[nodiscard]] RangeReading ReadLineRange(std::string_view text);

/// How many lines TEXT has as sasm counts them: an LF, a CR LF or a lone CR ends one, and bytes
/// after the last line end make one more.
[[nodiscard]] std::size_t CountLines(std::string_view text);

/// Why RANGES do not fit NAME, a text of LINES lines; nothing when every range lies inside it.
[[nodiscard]] std::optional<std::string> RangesMistake(std::span<const LineRange> ranges,
                                                       std::size_t lines, std::string_view name);

/// TEXT with the lines that RANGES cover as FORMATTED, sasm's layout of the whole of TEXT, has
/// them, and every other line as it is in TEXT. Formatting changes only blanks and tabs (with a
/// letter case, letters too) and, squeezing blank lines, drops blank lines; so each line of
/// FORMATTED is matched with its line of TEXT, and a blank line of TEXT that has none was dropped.
/// Nothing when the two texts cannot be matched so.
[[nodiscard]] std::optional<std::string> ChangeOnly(std::string_view text,
                                                    std::string_view formatted,
                                                    std::span<const LineRange> ranges);

}  // namespace sasm::cli
