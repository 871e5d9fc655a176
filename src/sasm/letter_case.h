// The letter case of the words that assemblers read without regard to it: instruction mnemonics,
// directives, size keywords and registers. Only those change; names, macros and their arguments,
// numbers, operators, strings and comments keep theirs.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "sasm/dialect.h"
#include "sasm/line.h"
#include "sasm/style.h"

namespace sasm {

/// True if WORD is an instruction mnemonic, a prefix, a directive or a size keyword, in any case.
[[nodiscard]] bool IsMnemonicWord(std::string_view word);

/// True if WORD is a register or a size keyword ("dword", "ptr"), in any case.
[[nodiscard]] bool IsOperandWord(std::string_view word);

/// Changes the letter case of the known words of lines, one after another: whether the operands
/// of a continuation line change depends on the statement above it.
class LetterCaser {
 public:
  explicit LetterCaser(Layout::LetterCase to) : to_(to) {}

  /// Changes in place the known words of LINE, of which INFO tells. HEAD_ONLY for the beginning
  /// of a line too long to hold: only its first words change, since its operands arrive in pieces
  /// that may cut a word.
  void Change(std::span<char> line, const LineInfo& info, bool head_only);

 private:
  /// Changes the letter case of WORD.
  void Recase(std::span<char> word) const;

  /// Changes the word from BEGIN to END in TEXT when it is a mnemonic, a directive or a size; gives
  /// what the dialect knows of it, for most words that do not change nothing.
  WordFacts ChangeMnemonic(std::span<char> text, std::size_t begin, std::size_t end) const;

  /// Changes the registers and size keywords of TEXT, outside strings and text literals.
  void ChangeOperands(std::span<char> text) const;

  Layout::LetterCase to_;
  bool operands_ = false;  // the operands of the statement that a continuation goes on with change
};

}  // namespace sasm
