// Layouts, tables of formatting cases and the guarantees every formatted text holds, shared by the
// in-process sasm tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "sasm/format.h"
#include "support/fuzz_check.h"

namespace sasm::layouts {

inline Layout Spaces() {
  return Layout{};
}

inline Layout Tabs() {
  Layout layout;
  layout.tabs = true;
  return layout;
}

inline Layout Columns(int mnemonic, int operand, int comment) {
  Layout layout;
  layout.mnemonic_column = mnemonic;
  layout.operand_column = operand;
  layout.comment_column = comment;
  return layout;
}

inline Layout TabStops(int width, int mnemonic, int operand, int comment) {
  Layout layout = Columns(mnemonic, operand, comment);
  layout.tabs = true;
  layout.tab_width = width;
  return layout;
}

/// LAYOUT with tabs WIDTH columns wide, in the input, and in the output if it writes them.
inline Layout TabWidth(int width, Layout layout) {
  layout.tab_width = width;
  return layout;
}

/// LAYOUT with bodies nested COLUMNS a level.
inline Layout Nested(int columns, Layout layout = Spaces()) {
  layout.nest = columns;
  return layout;
}

/// LAYOUT with known words in the letter case TO.
inline Layout Cased(Layout::LetterCase to, Layout layout = Spaces()) {
  layout.letter_case = to;
  return layout;
}

/// LAYOUT with runs of blank lines squeezed.
inline Layout Squeezed(Layout layout = Spaces()) {
  layout.squeeze_blank_lines = true;
  return layout;
}

/// COUNT blanks, to write a long run of them readably.
inline std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}

/// TEXT, then blanks up to COLUMN: a line whose comment starts there.
inline std::string UpTo(const std::string& text, std::size_t column) {
  return text + Blanks(column - std::min(column, text.size()));
}

/// An input and what it formats to.
struct LayoutCase {
  std::string name{};
  std::string input{};
  Layout layout{};
  std::string expected{};
  Limits limits{};
};

/// The first line where A and B differ, for a short failure message.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()) && a[i] == b[i]; ++i) {
    if (a[i] == '\n') {
      start = i + 1;
    }
  }
  const auto line_of = [start](const std::string& text) {
    return text.substr(start, text.find('\n', start) - start);
  };
  return "\"" + line_of(a) + "\" vs \"" + line_of(b) + "\"";
}

/// What LAYOUT's opt-in rules may change besides blanks and tabs.
inline support::Changes ChangesOf(const Layout& layout) {
  return {.letter_case = layout.letter_case != Layout::LetterCase::kKeep,
          .blank_lines = layout.squeeze_blank_lines};
}

/// The guarantees that hold for every input: only blanks and tabs change inside lines (and what
/// the opt-in rules change), each line keeps its line end, and formatting again changes nothing.
inline void ExpectGuarantees(const std::string& input, const Layout& layout,
                             const Limits& limits = {}) {
  const std::string once = FormatText(input, layout, limits);
  EXPECT_EQ(support::WhitespaceChange(input, once, ChangesOf(layout)), "")
      << "only blanks and tabs may change, and what the rules change";
  const std::string twice = FormatText(once, layout, limits);
  EXPECT_TRUE(twice == once) << "formatting again must change nothing: "
                             << FirstDifference(once, twice);
  if (!input.empty()) {
    EXPECT_TRUE(once.back() == '\n' || once.back() == '\r') << "the last line ends with a line end";
  }
}

/// Checks that each of CASES formats as expected and holds the guarantees.
inline void ExpectLayouts(std::span<const LayoutCase> cases) {
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatText(c.input, c.layout, c.limits), c.expected);
    ExpectGuarantees(c.input, c.layout, c.limits);
  }
}

}  // namespace sasm::layouts
