// The layout engine of sasm, the assembly formatter: x86 sources in NASM, MASM or TASM style,
// Intel syntax, ';' comments. It changes only blanks, tabs and line ends.
#pragma once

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

/// Formats a text handed to it in pieces of any size.
///
/// Calling sequence: Feed() each piece of the input in order, then Finish() once. Each call
/// appends to OUT the formatted text of the lines it completed; the caller owns OUT and may write
/// it out and empty it between calls. Each line keeps its own line end, LF or CR LF; a last line
/// without one gets the one before it (LF if there is none before). Memory stays bounded by the
/// longest line.
class Formatter {
 public:
  explicit Formatter(const Layout& layout);

  void Feed(std::string_view input, std::string& out);
  void Finish(std::string& out);

 private:
  void FormatLineTo(std::string_view line, std::string& out);

  Layout layout_;
  std::string carry_;  // the start of a line that the last piece cut off
  std::string_view line_end_ = "\n";
};

/// The formatted form of a whole TEXT.
[[nodiscard]] std::string FormatText(std::string_view text, const Layout& layout);

}  // namespace sasm
