// Fuzzes the assembly formatter: whatever the text and the layout, only whitespace changes, and
// formatting the output again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sasm/format.h"
#include "support/fuzz_check.h"

using support::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first two bytes choose the layout, the rest is the source.
  if (size < 2) {
    return 0;
  }
  sasm::Layout layout;
  layout.tabs = (data[0] & 1) != 0;
  layout.tab_width = 1 + (data[0] >> 1) % 16;
  layout.mnemonic_column = 1 + data[1] % 24;
  layout.operand_column = layout.mnemonic_column + (data[1] >> 5) * 4;
  layout.comment_column = layout.operand_column + 8 + data[1] % 32;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string once = sasm::FormatText(text, layout);
  FuzzCheck(support::WithoutWhitespace(once) == support::WithoutWhitespace(text));
  FuzzCheck(sasm::FormatText(once, layout) == once);
  FuzzCheck(text.empty() || once.back() == '\n');
  return 0;
}
