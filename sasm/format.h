// The layout engine of sasm, the assembly formatter: x86 sources in NASM, MASM or TASM style,
// Intel syntax, ';' comments. It changes only blanks, tabs and line ends.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sasm {

/// Where the fields of a line go. Columns count from 0.
struct Layout {
  int mnemonic_column = 8;  // mnemonics and directives; 1 or more, since code in the first
                            // column would read as a label or a name when formatted again
  int operand_column = 16;  // their operands
  int comment_column = 40;  // end-of-line comments
  int tab_width = 8;        // how far a tab reaches, with tabs on
  bool tabs = false;        // align with tab characters instead of blanks
};

/// Reads text through READ (which fills a buffer and gives the number of bytes, 0 at the end) and
/// hands the formatted text to WRITE in pieces (WRITE returns false to stop). Each line keeps its
/// own line end, LF or CR LF; a last line without one gets the one before it (LF if there is none
/// before). Memory stays bounded by the longest line. True if everything was read and written.
[[nodiscard]] bool FormatStream(const Layout& layout,
                                const std::function<std::size_t(char*, std::size_t)>& read,
                                const std::function<bool(std::string_view)>& write);

/// The formatted form of a whole TEXT.
[[nodiscard]] std::string FormatText(std::string_view text, const Layout& layout);

}  // namespace sasm
