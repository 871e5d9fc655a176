// The words of x86 assembly that sasm knows, in NASM, MASM, TASM and FASM spelling and x86inc's
// macros: one table in which each word stands once, with what it is to the layout, how it moves
// the nesting of the lines and whether its letter case may change. Looked up without regard to
// ASCII case.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "sasm/word_set.h"

namespace sasm {

/// What a word is to the layout, when it is one of the words that the layout knows (a mask).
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
  kFirstColumn = 1024,  // NASM's bits, cpu, global; group: as the first word of a line that starts
                        // in the first column, the line is kept as written there
  // The words that a rule of their own names, one word each.
  kEnd = 2048,            // end: "end if", "end macro" are one directive in FASM
  kElse = 4096,           // else: so is "else if"
  kConstant = 8192,       // x86inc's const: "const name, db ..." defines a named constant
  kCommentBlock = 16384,  // MASM's COMMENT: the lines up to its delimiter are copied as they are
  kIdealMode = 32768,     // TASM's IDEAL: IDEAL mode from this line on
  kMasmMode = 65536,      // TASM's MASM: MASM mode from this line on
  kPointer = 131072,      // ptr: "word ptr x" sizes an operand
  kMacro = 262144,        // macro, struc: FASM's "macro NAME" defines NAME whatever word it is
  kFalseIf = 524288,      // if, %if: "if 0" opens a body never assembled, a comment
  kNasmIf = 1048576,      // %if, %else, %endif: NASM's conditionals, the only words of its
                          // preprocessor that count in a body never assembled
};

/// The kinds that words share, not those of one word's own rule.
inline constexpr unsigned kSharedKinds = kEnd - 1;

/// True if a word of KINDS is the conditional that FASM joins to "end" and "else": "end if".
[[nodiscard]] constexpr bool IsBlockConditional(unsigned kinds) {
  return (kinds & (kAfterEnd | kCondition)) == (kAfterEnd | kCondition);
}

/// How a line moves the level of the lines below it.
enum class Step : unsigned char {
  kNone,
  kOpen,        // stands at the level, and the lines below it one deeper
  kMiddle,      // "else": stands at the level of its opening line
  kClose,       // stands, as the lines below it, one level up
  kCloseAfter,  // ends a body in braces with its last line: the lines below it stand one level up
};

/// Where a word takes its step.
enum class StepAt : unsigned char {
  kNowhere,
  kCode,            // as the mnemonic of a code line: macro, endm, .if
  kStructure,       // as the mnemonic of a code line, a structure's: struc, struct, union open one
                    // whatever names it; ends closes one, and segments, which are no bodies
  kAsWritten,       // as the first word of a conditional or preprocessor line: if, %endif
  kAsWrittenStart,  // the same, and so does every word that starts with it: NASM's %ifdef, %elifidn
  kBeforeName,      // before the name of a block: FASM's "end macro" closes what "macro" opens
  kStructureInBody,  // as kStructure, inside a body only: FASM's locals in a proc, where TASM's
                     // LOCALS outside one is a switch with no body
};

/// Where the letter case of a word may change (a mask): assemblers read these words without regard
/// to it, while names, macros and their arguments keep theirs.
enum Recase : unsigned char {
  kRecaseMnemonic = 1,  // as an instruction, a prefix or a directive: mov, REP, Proc
  kRecaseOperand = 2,   // among the operands: registers and sizes
  kKeepOperands = 4,    // the operands after it are names and parameters, which keep theirs: macro
};

/// What the table holds of a word; all zero for a word it does not hold.
struct WordFacts {
  unsigned kinds = 0;  // WordKind mask
  Step step = Step::kNone;
  StepAt at = StepAt::kNowhere;
  unsigned char recase = 0;  // Recase mask

  friend bool operator==(const WordFacts&, const WordFacts&) = default;
};

/// The longest word of the table.
inline constexpr std::size_t kLongestWord = 17;

/// What a lookup asks for. The words that have no answer to it are mostly ruled out by their first
/// and last characters and length alone, before the table is read.
enum class Ask : unsigned char {
  kLayout,        // the kinds
  kMnemonicCase,  // a mnemonic's letter case and whether the case of its operands stays
  kOperandCase,   // an operand's letter case
  kNesting,       // the step
};
inline constexpr std::size_t kAsks = 4;

/// For each Ask, the first and last characters of the words that answer it, by length.
extern const std::array<EndCharacters<kLongestWord>, kAsks> kEndCharacters;

/// The facts of the word from BEGIN to END in TEXT (1 to kLongestWord bytes), compared without
/// regard to ASCII case; nullptr if the table does not hold it. The bytes of TEXT around the word
/// spare loading a short one byte by byte.
[[nodiscard]] const WordFacts* FindWord(std::string_view text, std::size_t begin, std::size_t end);

/// The facts of the word from BEGIN to END in TEXT (not empty), as FindWord() finds them; all zero
/// for a word the table does not hold, and for most words that have no answer to ASK.
[[nodiscard]] inline WordFacts Lookup(Ask ask, std::string_view text, std::size_t begin,
                                      std::size_t end) {
  if (!kEndCharacters[static_cast<std::size_t>(ask)].MayHold(text, begin, end)) {
    return {};
  }
  const WordFacts* facts = FindWord(text, begin, end);
  return facts != nullptr ? *facts : WordFacts{};
}

/// The facts of WORD (which may be empty), as above.
[[nodiscard]] inline WordFacts Lookup(Ask ask, std::string_view word) {
  return word.empty() ? WordFacts{} : Lookup(ask, word, 0, word.size());
}

/// The facts of WORD for the nesting, as the first word of a conditional or preprocessor line:
/// those of its row, or of the row that it starts with where that row takes such words.
[[nodiscard]] WordFacts AsWrittenFacts(std::string_view word);

/// The kinds of the word from BEGIN to END in TEXT (a WordKind mask, 0 for a word the layout does
/// not know), compared without regard to ASCII case. The bytes of TEXT around the word spare
/// loading a short one byte by byte.
[[nodiscard]] inline unsigned Classify(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t size = end - begin;
  if (size > 1 && text[begin] == '.' && text[begin + 1] >= '0' && text[begin + 1] <= '9') {
    return kSection;  // processor selection: .386, .8086
  }
  return Lookup(Ask::kLayout, text, begin, end).kinds;
}

/// The kinds of WORD (which may be empty), as above.
[[nodiscard]] inline unsigned Classify(std::string_view word) {
  return word.empty() ? 0 : Classify(word, 0, word.size());
}

/// MASM's COMMENT, told by its spelling: it decides a line before the line's words are read.
inline constexpr std::string_view kCommentWord = "comment";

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

/// A word of the table, in lower case, with its facts.
struct KnownWord {
  std::string word;
  WordFacts facts;
};

/// Every word of the table, the registers of each family one by one, in no order.
[[nodiscard]] std::vector<KnownWord> KnownWords();

}  // namespace sasm
