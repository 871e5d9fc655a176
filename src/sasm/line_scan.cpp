/*
 * Reads a line byte by byte. ScanIndent measures the blanks, tabs and page breaks that open it.
 * ScanCode, starting where they end, takes the first ';' outside a string as the start of the
 * comment and sets the spans of code and comment. When the line is not whole and no ';' has come,
 * the code may still go on, so its span is left untrimmed.
 */
#include "sasm/line.h"
#include "sasm/line_steps.h"

namespace sasm {
namespace {

bool IsPageBreak(char c) {
  return c == '\f' || c == '\v';
}

}  // namespace

Indent ScanIndent(const LineBytes& bytes, int tab_width, LineInfo& info) {
  const std::string_view line = bytes.Line();
  const std::size_t end = bytes.SkipBlanks(0);
  // Page breaks count only where one ends the leading blanks; otherwise every column counts from
  // column 0.
  if (end == line.size() || !IsPageBreak(line[end])) {
    // Mostly blanks, or tabs: a column a blank.
    const bool tabs = bytes.Any<kOddBytes>(0, end);
    return {end,
            tabs ? AdvanceColumn(0, line.substr(0, end), tab_width) : static_cast<Column>(end)};
  }
  // Page breaks among them: columns count from the last one.
  std::size_t start = 0;
  Column column = 0;
  for (; start < line.size(); ++start) {
    const char c = line[start];
    if (c == ' ') {
      ++column;
    } else if (c == '\t') {
      // Moves to the next tab stop: with width 8, column 5 goes to 8 and column 8 goes to 16.
      column = (column / tab_width + 1) * tab_width;
    } else if (IsPageBreak(c)) {
      // Just past the last page break; LongLine::Begin copies the bytes up to here first.
      info.page_break = start + 1;
      column = 0;
    } else {
      break;
    }
  }
  return {start, column};
}

bool ScanCode(const LineBytes& bytes, std::size_t start, bool complete, LineInfo& info) {
  const std::string_view line = bytes.Line();
  // The first ';' or quote tells at once where most comments start.
  const std::size_t first = bytes.Find<kSemicolonBytes>(start, line.size());
  std::size_t semicolon = std::string_view::npos;
  QuoteState quote;
  if (first < line.size()) {
    if (line[first] == ';') {
      semicolon = first;
    } else if (const std::size_t after = FindComment(line.substr(first), quote);
               after != std::string_view::npos) {
      semicolon = first + after;
    }
  }
  const bool code_complete = complete || semicolon != std::string_view::npos;
  info.ends_in_quote = code_complete && semicolon == std::string_view::npos && quote.quote != 0;
  const std::size_t code_end = semicolon == std::string_view::npos ? line.size() : semicolon;
  info.code = {start,
               code_complete && !info.ends_in_quote ? bytes.EndOfText(start, code_end) : code_end};
  if (semicolon != std::string_view::npos) {
    info.comment = {semicolon, complete ? bytes.EndOfText(semicolon, line.size()) : line.size()};
  }
  return code_complete;
}

}  // namespace sasm
