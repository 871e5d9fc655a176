// The words of x86 assembly that the layout treats apart: prefixes, the directives that define a
// name, size keywords and section lines, in NASM, MASM and TASM spelling.
#pragma once

#include <string_view>

namespace sasm {

/// What a word is to the layout, when it is one of the words that the layout knows.
enum WordKind : unsigned {
  kPrefix = 1,               // rep, lock: kept with the instruction after it
  kNamesLabel = 2,           // db, equ, macro: the word before it is a name it defines
  kNamesLabelInColumn1 = 4,  // PROC, LABEL: the same, on a line that starts in the first column
  kSize = 8,                 // BYTE, WORD: the same, unless an operand follows ("push word [bx]")
  kSection = 16,             // section, .model, .386: the line stands in the first column
};

/// The kinds of WORD (a WordKind mask, 0 for a word the layout does not know), compared without
/// regard to ASCII case.
[[nodiscard]] unsigned Classify(std::string_view word);

}  // namespace sasm
