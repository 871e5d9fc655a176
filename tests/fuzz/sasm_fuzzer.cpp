// Fuzzes the assembly formatter: whatever the text and the layout, only blanks and tabs change
// inside lines, each line keeps its line end, formatting the output again changes nothing, and
// the text fed in pieces comes out the same as fed whole.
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
  // The first two bytes choose the layout and the limits, the rest is the source.
  if (size < 2) {
    return 0;
  }
  sasm::Layout layout;
  layout.tabs = (data[0] & 1) != 0;
  layout.tab_width = 1 + (data[0] >> 1) % 16;
  layout.mnemonic_column = 1 + data[1] % 24;
  layout.operand_column = layout.mnemonic_column + (data[1] >> 5) * 4;
  layout.comment_column = layout.operand_column + 8 + data[1] % 32;
  // Limits small enough that blocks are cut and long lines written as they arrive.
  sasm::Limits limits;
  if ((data[0] & 0x80) != 0) {
    limits.block_lines = 1 + (data[0] >> 5) % 4;
    limits.block_bytes = 16 + data[1] % 64;
    limits.long_line = 4 + data[1] % 32;
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string once = sasm::FormatText(text, layout, limits);
  FuzzCheck(support::WhitespaceChange(text, once).empty());
  FuzzCheck(sasm::FormatText(once, layout, limits) == once);
  FuzzCheck(text.empty() || once.back() == '\n' || once.back() == '\r');
  FuzzCheck(FormatInPieces(text, layout, limits, 1 + size % 7) == once);
  return 0;
}
