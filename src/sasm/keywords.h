// The words of x86 assembly that the layout treats apart: prefixes, the directives that define a
// name, size keywords, the words that stand in the first column and those that open or close
// conditional assembly, in NASM, MASM, TASM and FASM spelling and x86inc's macros.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/paths.h"
#include "sasm/word_set.h"

namespace sasm {

/// What a word is to the layout, when it is one of the words that the layout knows.
enum WordKind : unsigned {
  kPrefix = 1,               // rep, lock: kept with the instruction after it
  kNamesLabel = 2,           // db, equ, macro: the word before it is a name it defines
  kNamesLabelInColumn1 = 4,  // PROC, LABEL, rb: the same, on a line that starts in the first column
  kSize = 8,                 // BYTE, WORD: the same, unless an operand follows ("push word [bx]")
  kSection = 16,     // section, .model, IDEAL, PROC, cglobal: as the first word, the line stands in
                     // the first column
  kIdealEnd = 32,    // ENDP, ENDS: as the first word in TASM's IDEAL mode, in the first column too
  kCondition = 64,   // IF, ENDIF, include, TITLE: as the first word, the line is kept where it
                     // was written
  kAfterEnd = 128,   // if, macro, virtual: "end if" is one directive in FASM
  kRepeat = 256,     // times: repeats the directive or instruction after it
  kStructure = 512,  // PROC, SEGMENT, MACRO: a definition of the program's structure, not data
  kColumn1Directive = 1024,  // NASM's bits, cpu, global, group: as the first word of a line that
                             // starts in the first column, the line is kept as written there
};

/// The known words are looked up in a table of words of sixteen bytes at most each: as long as the
/// longest word that Classify() looks up.
inline constexpr std::size_t kLongestLookedUp = 16;

/// The first characters of the known words, by length: most words are ruled out by their first
/// character alone, without a call.
extern const FirstCharacters<kLongestLookedUp> kKnownFirstCharacters;

/// Classify() of a word that the first characters do not rule out.
[[nodiscard]] unsigned ClassifyKnown(std::string_view text, std::size_t begin, std::size_t end);

/// The kinds of the word from BEGIN to END in TEXT (a WordKind mask, 0 for a word the layout does
/// not know), compared without regard to ASCII case. The bytes of TEXT around the word spare
/// loading a short one byte by byte.
[[nodiscard]] inline unsigned Classify(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t size = end - begin;
  if (size > 1 && text[begin] == '.' && text[begin + 1] >= '0' && text[begin + 1] <= '9') {
    return kSection;  // processor selection: .386, .8086
  }
  return kKnownFirstCharacters.MayHold(text[begin], size) ? ClassifyKnown(text, begin, end) : 0;
}

/// The kinds of WORD, as above.
[[nodiscard]] inline unsigned Classify(std::string_view word) {
  return Classify(word, 0, word.size());
}

/// True if WORD is WANTED (given in lower case), without regard to ASCII case.
[[nodiscard]] inline bool IsWord(std::string_view word, std::string_view wanted) {
  if (word.size() != wanted.size()) {
    return false;
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (common::AsciiLower(word[i]) != wanted[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace sasm
