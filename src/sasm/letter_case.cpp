#include "sasm/letter_case.h"

#include <algorithm>

#include "common/paths.h"
#include "sasm/dialect.h"

namespace sasm {
namespace {

/// True if the word from BEGIN to END in TEXT (not empty) is a register or a size keyword, in any
/// case.
bool IsOperandAt(std::string_view text, std::size_t begin, std::size_t end) {
  return (Lookup(Ask::kOperandCase, text, begin, end).recase & kRecaseOperand) != 0;
}

}  // namespace

bool IsMnemonicWord(std::string_view word) {
  return (Lookup(Ask::kMnemonicCase, word).recase & kRecaseMnemonic) != 0;
}

bool IsOperandWord(std::string_view word) {
  return !word.empty() && IsOperandAt(word, 0, word.size());
}

void LetterCaser::Recase(std::span<char> word) const {
  // One loop for each case, so that the change is inlined rather than called through a pointer.
  if (to_ == Layout::LetterCase::kLower) {
    std::transform(word.begin(), word.end(), word.begin(), common::AsciiLower);
  } else {
    std::transform(word.begin(), word.end(), word.begin(), common::AsciiUpper);
  }
}

WordFacts LetterCaser::ChangeMnemonic(std::span<char> text, std::size_t begin,
                                      std::size_t end) const {
  if (begin == end) {
    return {};
  }
  const WordFacts facts = Lookup(Ask::kMnemonicCase, {text.data(), text.size()}, begin, end);
  if ((facts.recase & kRecaseMnemonic) != 0) {
    Recase(text.subspan(begin, end - begin));
  }
  return facts;
}

void LetterCaser::ChangeOperands(std::span<char> text) const {
  const std::string_view view(text.data(), text.size());
  for (std::size_t i = 0; i < view.size();) {
    // Words first, as most characters are in them; quotes and '<' are no label characters.
    if (IsLabelChar(view[i])) {
      std::size_t end = i + 1;
      while (end < view.size() && IsLabelChar(view[end])) {
        ++end;
      }
      // A number is no register; the first character rules out most other words.
      if ((view[i] < '0' || view[i] > '9') && IsOperandAt(view, i, end)) {
        Recase(text.subspan(i, end - i));
      }
      i = end;
    } else if (IsQuote(view[i])) {
      i = SkipString(view, i);
    } else if (view[i] == '<') {
      i = SkipTextLiteral(view, i);
    } else {
      ++i;
    }
  }
}

void LetterCaser::Change(std::span<char> line, const LineInfo& info, bool head_only) {
  const auto span_of = [line](Span span) {
    return line.subspan(span.begin, span.end - span.begin);
  };
  switch (info.kind) {
    case LineKind::kCode: {
      ChangeMnemonic(line, info.prefix.begin, info.prefix.end);
      const WordFacts mnemonic = ChangeMnemonic(line, info.mnemonic.begin, info.mnemonic.end);
      ChangeMnemonic(line, info.mnemonic2.begin, info.mnemonic2.end);
      // The operands of a macro or structure definition are names and parameters.
      operands_ = (mnemonic.recase & kKeepOperands) == 0;
      if (operands_ && !head_only) {
        ChangeOperands(span_of(info.operands));
      }
      return;
    }
    case LineKind::kAsWritten: {
      operands_ = false;
      // The directive that opens a conditional or listing line, "end if" and "else if" whole;
      // preprocessor words ("%define", "#include") and braces keep theirs.
      const std::span<char> code = span_of(info.code);
      const std::string_view text(code.data(), code.size());
      const std::size_t first_end = WordEnd(text);
      if (text.empty() || text[0] == '%' || text[0] == '#') {
        return;
      }
      const WordFacts first = ChangeMnemonic(code, 0, first_end);
      if ((first.kinds & (kEnd | kElse)) == 0) {
        return;
      }
      const std::string_view rest = TrimLeft(text.substr(first_end));
      const std::size_t second_end = WordEnd(rest);
      if (IsBlockConditional(Classify(rest.substr(0, second_end)))) {
        const std::size_t second = text.size() - rest.size();
        ChangeMnemonic(code, second, second + second_end);
      }
      return;
    }
    case LineKind::kContinuation:
      if (operands_ && !head_only) {
        ChangeOperands(span_of(info.code));
      }
      return;
    case LineKind::kBracket:
      operands_ = false;
      return;
    default:
      return;
  }
}

}  // namespace sasm
