#include <string_view>

#include "sasm/line.h"
#include "sasm/line_steps.h"

namespace sasm {
namespace {

bool IsPageBreak(char c) {
  return c == '\f' || c == '\v';
}

}  // namespace

Indent ScanIndent(std::string_view line, int tab_width, LineInfo& info) {
  // Columns count from the last page break.
  std::size_t start = 0;
  Column column = 0;
  // Blanks first, eight at a time: indentation is mostly blanks, or a tab.
  while (start + 8 <= line.size() && line[start] == ' ') {
    const std::uint64_t other = ~BytesEqual(LoadWord(line.data() + start), ' ') & kHighBits;
    const std::size_t blanks = other == 0 ? 8 : FirstMarked(other);
    start += blanks;
    column += static_cast<Column>(blanks);
    if (blanks < 8) {
      break;
    }
  }
  for (; start < line.size(); ++start) {
    const char c = line[start];
    if (c == ' ') {
      ++column;
    } else if (c == '\t') {
      column = (column / tab_width + 1) * tab_width;
    } else if (IsPageBreak(c)) {
      info.page_break = start + 1;
      column = 0;
    } else {
      break;
    }
  }
  return {start, column};
}

bool ScanCode(std::string_view line, std::size_t start, bool complete, LineInfo& info) {
  const std::string_view text = line.substr(start);
  QuoteState quote;
  const std::size_t semicolon = FindComment(text, quote);
  const bool code_complete = complete || semicolon != std::string_view::npos;
  info.ends_in_quote = code_complete && semicolon == std::string_view::npos && quote.quote != 0;
  std::string_view code = text.substr(0, semicolon);
  if (code_complete && !info.ends_in_quote) {
    code = TrimRight(code);
  }
  info.code = {start, start + code.size()};
  if (semicolon != std::string_view::npos) {
    const std::string_view comment = text.substr(semicolon);
    info.comment = {start + semicolon,
                    start + semicolon + (complete ? TrimRight(comment).size() : comment.size())};
  }
  return code_complete;
}

}  // namespace sasm
