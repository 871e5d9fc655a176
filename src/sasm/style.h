// What a layout asks for, and how much the formatter may hold: plain values at the bottom of the
// engine, which every stage and the command line read. Includes nothing of the engine.
#pragma once

#include <cstddef>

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

}  // namespace sasm
