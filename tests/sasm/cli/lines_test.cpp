// --lines in-process: reading a range, counting lines as sasm does, and changing only the lines of
// a range in the layout of the whole text.
#include "sasm/cli/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sasm/format.h"
#include "support/fuzz_check.h"
#include "support/support.h"

namespace sasm::cli {
namespace {

// ReadLineRange takes FIRST:LAST as two decimal numbers: leading zeros pass, while a sign, a
// blank, a missing number, a third part or another separator are all the same mistake. A 15-digit
// number is accepted and a 16-digit one is refused as not a range. A first line of 0 and a first
// line after the last each have their own message.
TEST(LineRanges, ReadFromTheCommandLine) {
  struct Case {
    std::string text{};
    std::optional<LineRange> range{};
    std::string mistake{};
  };
  const std::string not_a_range = "the value is not FIRST:LAST, two line numbers";
  const Case cases[] = {
      {"1:1", LineRange{1, 1}},
      {"3:17", LineRange{3, 17}},
      {"007:8", LineRange{7, 8}},
      {"999999999999999:999999999999999", LineRange{999999999999999, 999999999999999}},
      {"", std::nullopt, not_a_range},
      {"5", std::nullopt, not_a_range},
      {"5:", std::nullopt, not_a_range},
      {":5", std::nullopt, not_a_range},
      {"1:2:3", std::nullopt, not_a_range},
      {"-1:2", std::nullopt, not_a_range},
      {"+1:2", std::nullopt, not_a_range},
      {" 1:2", std::nullopt, not_a_range},
      {"1-2", std::nullopt, not_a_range},
      {"1:9999999999999999", std::nullopt, not_a_range},  // past any file, and no overflow
      {"0:0", std::nullopt, "lines are counted from 1"},
      {"0:4", std::nullopt, "lines are counted from 1"},
      {"4:3", std::nullopt, "the first line comes after the last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A reading holds either a range and an empty mistake, or no range and the mistake's text.
    const RangeReading reading = ReadLineRange(c.text);
    EXPECT_EQ(reading.range, c.range);
    EXPECT_EQ(reading.mistake, c.mistake);
  }
}

// A line ends at LF, at CR LF or at a lone CR, and a final line end starts no further line. So
// "a\r\r\n" has 2 lines, a lone CR and then CR LF, and "a\n\rb" has 3, since the CR after the LF
// ends an empty line; the empty text has none.
TEST(LineRanges, LinesCountedAsSasmCountsThem) {
  struct Case {
    std::string text{};
    std::size_t lines = 0;
  };
  const Case cases[] = {
      {"", 0},       {"a", 1},         {"a\n", 1},     {"\n", 1},        {"\n\n", 2},
      {"a\r\nb", 2}, {"a\r\n", 1},     {"a\rb\r", 2},  {"a\r\r\n", 2},   {"a\n\rb", 3},
      {"\r", 1},     {"a\nb\nc\n", 3}, {"a\nb\nc", 3}, {"a\n\n\n\n", 4},
  };
  for (const Case& c : cases) {
    // PrintToString shows CR and LF escaped in the trace.
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(CountLines(c.text), c.lines);
    // The engine's lines, as the property tests split them, are the same lines.
    EXPECT_EQ(support::LinesOf(c.text).size(), c.lines);
  }
}

// RangesMistake gives no mistake while every range ends at or before the last line. Otherwise it
// names the first range, in the order given, that reaches past the end, as 11:12 after 2:3 shows.
// The count reads "1 line", "10 lines" or, at 0, "is empty".
TEST(LineRanges, ARangePastTheEndIsAMistake) {
  struct Case {
    std::vector<LineRange> ranges{};
    std::size_t lines = 0;
    std::optional<std::string> mistake{};
  };
  const Case cases[] = {
      {{{1, 10}}, 10},
      {{{10, 10}, {1, 2}}, 10},
      {{{1, 11}}, 10, "--lines=1:11 reaches past the end of \"a.asm\", which has 10 lines"},
      {{{2, 3}, {11, 12}},
       10,
       "--lines=11:12 reaches past the end of \"a.asm\", which has 10 lines"},
      {{{1, 2}}, 1, "--lines=1:2 reaches past the end of \"a.asm\", which has 1 line"},
      {{{1, 1}}, 0, "--lines=1:1 reaches past the end of \"a.asm\", which is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(RangesMistake(c.ranges, c.lines, "a.asm"), c.mistake);
  }
}

// ChangeOnly keeps each line outside the ranges as it was and takes the formatted line inside
// them; it gives no text when the two texts cannot be matched line by line. Ranges may come in any
// order and may overlap, and with none the text is returned unchanged. A change of letter case or
// of blanks still lets lines match; other changes, an extra line or a missing non-blank line do
// not.
TEST(LineRanges, OnlyTheLinesOfTheRangesChange) {
  struct Case {
    std::string name{};
    std::string text{};
    std::string formatted{};
    std::vector<LineRange> ranges{};
    std::optional<std::string> changed{};
  };
  // Three lines that formatting changes, so each case shows which of them took the formatted form.
  const std::string text = "a:  mov ax,1\n  ret\n x  db 1\n";
  const std::string formatted = "a:      mov     ax, 1\n        ret\nx       db      1\n";
  // Squeezing, traced: the text's lines are a, empty, blank, tab, b, empty, empty, c. Under 3:4
  // and 7:8 the blank and tab lines and the second empty line of the later run drop out, giving
  // the formatted text; under 1:2 the lines that squeezing would remove stay. With 3:3 the last
  // line takes the formatted CR as its line end, while under 1:1 the last line, being outside,
  // keeps having none.
  const Case cases[] = {
      {"one line", text, formatted, {{2, 2}}, "a:  mov ax,1\n        ret\n x  db 1\n"},
      {"all of them", text, formatted, {{1, 3}}, formatted},
      {"two ranges",
       text,
       formatted,
       {{3, 3}, {1, 1}},
       "a:      mov     ax, 1\n  ret\nx       db      1\n"},
      {"ranges that overlap", text, formatted, {{1, 2}, {2, 2}, {2, 3}}, formatted},
      {"no range", text, formatted, {}, text},
      {"line ends kept, and the last one given only in the range",
       "a: ret\r\n b: ret\rc: ret",
       "a:      ret\r\nb:      ret\rc:      ret\r",
       {{3, 3}},
       "a: ret\r\n b: ret\rc:      ret\r"},
      {"the last line outside keeps having no line end",
       "a: ret\r\n b: ret",
       "a:      ret\r\nb:      ret\r\n",
       {{1, 1}},
       "a:      ret\r\n b: ret"},
      {"letters whose case changed",
       "mov AX,1\nMOV ax,2\n",
       "        MOV     AX, 1\n"
       "        MOV     AX, 2\n",
       {{2, 2}},
       "mov AX,1\n        MOV     AX, 2\n"},
      {"blank lines squeezed inside the range",
       "a\n\n \n\t\nb\n\n\nc\n",
       "a\n\nb\n\nc\n",
       {{3, 4}, {7, 8}},
       "a\n\nb\n\nc\n"},
      {"blank lines squeezed outside the range stay",
       "a\n\n \n\t\nb\n\n\nc\n",
       "a\n\nb\n\nc\n",
       {{1, 2}},
       "a\n\n \n\t\nb\n\n\nc\n"},
      {"a line that changed more than its blanks",
       "mov ax,1\n",
       "mov bx, 1\n",
       {{1, 1}},
       std::nullopt},
      {"a line more", "mov ax,1\n", "mov ax, 1\nret\n", {{1, 1}}, std::nullopt},
      {"a line that is not blank gone", "mov ax,1\nret\n", "mov ax, 1\n", {{1, 1}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeOnly(c.text, c.formatted, c.ranges), c.changed);
  }
}

// On real sources, under layouts that change letters and drop blank lines too: a range over the
// whole text gives the formatted text, and every line of a smaller range is the formatted line,
// every other one the line as it was.
TEST(LineRanges, RealSourcesUnderEveryKindOfChange) {
  // Four layouts: the default, tabs, upper case with a nest of 4, and squeezed blank lines.
  std::vector<Layout> layouts(4);
  layouts[1].tabs = true;
  layouts[2].letter_case = Layout::LetterCase::kUpper;
  layouts[2].nest = 4;
  layouts[3].squeeze_blank_lines = true;
  for (const char* const name : {"routines.asm", "macros.asm", "masm.asm", "ideal.asm"}) {
    // CORPUS_DIR names the folder of real sources; a file that cannot be read stops that source.
    const std::optional<std::string> text = support::ReadFile(std::string(CORPUS_DIR) + "/" + name);
    ASSERT_TRUE(text) << name;
    const std::size_t lines = CountLines(*text);
    // More than 20 lines keeps both halves and the middle third non-empty and distinct from each
    // other.
    ASSERT_GT(lines, 20u);
    for (std::size_t n = 0; n < layouts.size(); ++n) {
      SCOPED_TRACE(std::string(name) + ", layout " + std::to_string(n));
      const std::string formatted = FormatText(*text, layouts[n]);
      const LineRange whole[] = {{1, lines}};
      EXPECT_EQ(ChangeOnly(*text, formatted, whole), formatted);
      // Together the halves cover every line once, with the last half given first; with 25 lines
      // they are 13:25 and 1:12.
      const LineRange halves[] = {{lines / 2 + 1, lines}, {1, lines / 2}};
      EXPECT_EQ(ChangeOnly(*text, formatted, halves), formatted);
      if (layouts[n].squeeze_blank_lines) {
        continue;  // lines no longer stand side by side
      }
      // The middle third; with 30 lines it is 10:20.
      const LineRange middle[] = {{lines / 3, 2 * lines / 3}};
      const std::optional<std::string> changed = ChangeOnly(*text, formatted, middle);
      ASSERT_TRUE(changed);
      const std::vector<support::TextLine> before = support::LinesOf(*text);
      const std::vector<support::TextLine> after = support::LinesOf(formatted);
      const std::vector<support::TextLine> got = support::LinesOf(*changed);
      // Without squeezing, the formatted text has as many lines as the source, so line i of each
      // text is the same line.
      ASSERT_EQ(got.size(), before.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        // i counts from 0 and ranges count from 1, so line i + 1 is the one tested against the
        // range.
        const bool inside = i + 1 >= middle[0].first && i + 1 <= middle[0].last;
        const support::TextLine& expected = inside ? after[i] : before[i];
        EXPECT_EQ(got[i].text, expected.text) << "line " << i + 1;
        EXPECT_EQ(got[i].end, expected.end) << "line " << i + 1;
      }
    }
  }
}

}  // namespace
}  // namespace sasm::cli
