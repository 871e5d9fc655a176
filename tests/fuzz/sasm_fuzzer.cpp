// Fuzzes the assembly formatter: whatever the text, the layout and its opt-in rules, only blanks
// and tabs change inside lines (and, with the rules, the case of letters and blank lines after a
// blank line), each line keeps its line end (a last line without one gets one, but for MS-DOS
// padding), formatting the output again changes nothing, and the text fed in pieces comes out the
// same as fed whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sasm/format.h"
#include "support/fuzz_check.h"

using support::FuzzCheck;

namespace {

/// TEXT formatted by a formatter fed pieces of PIECE bytes.
std::string FormatInPieces(std::string_view text, const sasm::Layout& layout,
                           const sasm::Limits& limits, std::size_t piece) {
  sasm::Formatter formatter(layout, limits);
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    formatter.Feed(text.substr(at, piece), out);
  }
  formatter.Finish(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first three bytes choose the layout, its rules and the limits, the rest is the source.
  if (size < 3) {
    return 0;
  }
  sasm::Layout layout;
  layout.tabs = (data[0] & 1) != 0;
  layout.tab_width = 1 + (data[0] >> 1) % 16;
  layout.mnemonic_column = 1 + data[1] % 24;
  layout.operand_column = layout.mnemonic_column + (data[1] >> 5) * 4;
  layout.comment_column = layout.operand_column + 8 + data[1] % 32;
  layout.nest = data[2] % 8;
  layout.letter_case = static_cast<sasm::Layout::LetterCase>((data[2] >> 3) % 3);
  layout.squeeze_blank_lines = (data[2] & 0x20) != 0;
  // Limits small enough that blocks are cut and long lines written as they arrive.
  sasm::Limits limits;
  if ((data[0] & 0x80) != 0) {
    limits.block_lines = 1 + (data[0] >> 5) % 4;
    limits.block_bytes = 16 + data[1] % 64;
    limits.long_line = 4 + data[1] % 32;
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);

  const std::string once = sasm::FormatText(text, layout, limits);
  const support::Changes changes{
      .letter_case = layout.letter_case != sasm::Layout::LetterCase::kKeep,
      .blank_lines = layout.squeeze_blank_lines};
  FuzzCheck(support::WhitespaceChange(text, once, changes).empty(), "only blanks and tabs change");
  FuzzCheck(sasm::FormatText(once, layout, limits) == once, "formatting again changes nothing");
  // Every line ends with a line end, but for the padding that may end an old MS-DOS file (a last
  // line that starts with ^Z or NUL), which is copied as it is.
  const std::size_t cut = text.find_last_of("\r\n");
  const std::string_view last = cut == std::string_view::npos ? text : text.substr(cut + 1);
  const bool padding = !last.empty() && (last.front() == '\x1A' || last.front() == '\0');
  FuzzCheck(
      text.empty() || (padding ? once.ends_with(last) : once.back() == '\n' || once.back() == '\r'),
      "every line ends");
  FuzzCheck(FormatInPieces(text, layout, limits, 1 + size % 7) == once,
            "text fed in pieces comes out as the whole");
  return 0;
}
