// The layout engine of sasm, the assembly formatter: x86 sources in NASM, MASM, TASM or FASM
// style, Intel syntax, ';' comments. It changes only blanks and tabs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sasm {

/// Where the fields of a line go at least; a block of lines may take them further right. Columns
/// count from 0.
struct Layout {
  int mnemonic_column = 8;  // mnemonics and directives; 1 or more, since code in the first
                            // column would read as a label or a name when formatted again
  int operand_column = 16;  // their operands
  int comment_column = 40;  // end-of-line comments
  int tab_width = 8;        // how far a tab reaches, with tabs on
  bool tabs = false;        // align with tab characters instead of blanks

  // Opt-in rules, off by default.
  enum class LetterCase { kKeep, kLower, kUpper };
  int nest = 0;  // columns a level of macro and conditional bodies is indented; 0 leaves them
  LetterCase letter_case = LetterCase::kKeep;  // of known mnemonics, registers and directives
  bool squeeze_blank_lines = false;            // a run of blank lines becomes one
};

/// How much the formatter holds before it writes. Counts leave out blanks and tabs, the bytes that
/// formatting changes, so that formatted text is cut into the same blocks again.
struct Limits {
  std::size_t block_lines = 2048;                  // a block is cut after this many lines
  std::size_t block_bytes = std::size_t{1} << 20;  // or after the line that brings it this far
  std::size_t long_line = std::size_t{64} << 10;   // a longer line stands alone and is written as
                                                   // it arrives
};

/// Formats a text handed to it in pieces of any size.
///
/// Calling sequence: Feed() each piece of the input in order, then Finish() once. Each call
/// appends to OUT the formatted text of the lines it has laid out: a block of lines is held until
/// it ends, a line longer than Limits::long_line is written as it arrives. The caller owns OUT and
/// may write it out and empty it between calls. Each line keeps its own line end, LF, CR LF or a
/// lone CR; a last line without one gets the one before it (LF if there is none before). Memory
/// stays bounded by the limits and the longest word that starts a line.
class Formatter {
 public:
  explicit Formatter(const Layout& layout, const Limits& limits = {});
  ~Formatter();
  Formatter(Formatter&&) noexcept;
  Formatter& operator=(Formatter&&) noexcept;

  void Feed(std::string_view input, std::string& out);
  void Finish(std::string& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The formatted form of a whole TEXT.
[[nodiscard]] std::string FormatText(std::string_view text, const Layout& layout,
                                     const Limits& limits = {});

}  // namespace sasm
