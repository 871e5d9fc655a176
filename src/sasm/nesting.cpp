#include "sasm/nesting.h"

#include <algorithm>

#include "common/paths.h"
#include "sasm/keywords.h"

namespace sasm {
namespace {

/// WORD in lower case starts with PREFIX (given in lower case).
bool StartsWith(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && IsWord(word.substr(0, prefix.size()), prefix);
}

/// True if WORD is one of WORDS (given in lower case), without regard to ASCII case.
bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [word](std::string_view wanted) { return IsWord(word, wanted); });
}

/// The words that open a block in code, but for "struc" and the procedures. FASM's "macro",
/// "rept", "irp" and "match" take a body in braces, on their line or the next one; "end WORD"
/// closes each of them in FASM's later dialect.
bool OpensBlock(std::string_view word) {
  return IsOneOf(word, {"macro", "rept", "repeat", "irp", "irpc", "irps", "irpv", "for", "forc",
                        "while", "match", ".if", ".while", ".repeat"});
}

/// The conditionals of MASM, TASM and FASM.
bool OpensCondition(std::string_view word) {
  return IsOneOf(word, {"if", "ife", "if1", "if2", "ifdef", "ifndef", "ifb", "ifnb", "ifidn",
                        "ifidni", "ifdif", "ifdifi"});
}

/// The first word of TEXT.
std::string_view FirstWord(std::string_view text) {
  return text.substr(0, WordEnd(text));
}

/// True if CODE, the whole of a line's code when WHOLE, ends a body in braces: "leave }".
bool ClosesBody(std::string_view code, bool whole) {
  return whole && !code.empty() && code.back() == '}' && code.find('{') == std::string_view::npos;
}

/// True if WORD opens a structure: MASM's "NAME STRUC", "NAME STRUCT" and "NAME UNION", NASM's and
/// TASM IDEAL's "STRUC NAME", FASM's "struct NAME" and "union"; ENDS (or ENDSTRUC) closes it.
bool OpensStructure(std::string_view word) {
  return IsOneOf(word, {"struc", "struct", "union"});
}

}  // namespace

Nesting::Step Nesting::AsWrittenStep(std::string_view code, bool whole) const {
  if (StartsWithBrace(code, '}')) {
    return Step::kClose;
  }
  if (StartsWithBrace(code, '{')) {
    if (whole && code.back() == '}') {
      return Step::kNone;  // a body on one line
    }
    return brace_due_ ? Step::kMiddle : Step::kOpen;
  }
  if (ClosesBody(code, whole)) {
    return Step::kCloseAfter;
  }
  const std::string_view word = FirstWord(code);
  if (word.starts_with('%')) {
    if (IsOneOf(word, {"%endif", "%endrep", "%endmacro", "%endm", "%endwhile"})) {
      return Step::kClose;
    }
    if (IsWord(word, "%else") || StartsWith(word, "%elif")) {
      return Step::kMiddle;
    }
    const bool opens = StartsWith(word, "%if") || IsOneOf(word, {"%rep", "%macro", "%imacro",
                                                                 "%rmacro", "%irmacro", "%while"});
    return opens ? Step::kOpen : Step::kNone;
  }
  if (OpensCondition(word)) {
    return Step::kOpen;
  }
  if (IsWord(word, "else") || StartsWith(word, "elseif")) {
    return Step::kMiddle;
  }
  if (IsWord(word, "endif")) {
    return Step::kClose;
  }
  const std::string_view rest = TrimLeft(code.substr(word.size()));
  return IsWord(word, "end") && IsWord(FirstWord(rest), "if") ? Step::kClose : Step::kNone;
}

bool OpensStructure(std::string_view line, const LineInfo& info) {
  return info.kind == LineKind::kCode && OpensStructure(info.mnemonic.In(line));
}

bool Nesting::InStructure() const {
  return depth_ > 0 && depth_ <= 64 && ((structures_ >> (depth_ - 1)) & 1) != 0;
}

void Nesting::NoteOpened(bool structure) {
  if (depth_ < 64) {
    const std::uint64_t bit = std::uint64_t{1} << depth_;
    structures_ = structure ? structures_ | bit : structures_ & ~bit;
  }
}

Nesting::Step Nesting::CodeStep(std::string_view line, const LineInfo& info, bool ideal, bool whole,
                                bool& brace, bool& structure) const {
  structure = false;
  const std::string_view code = info.code.In(line);
  const bool opening_brace = whole && !info.ends_in_quote && !code.empty() && code.back() == '{';
  brace = opening_brace;
  const std::string_view word = info.mnemonic.In(line);
  if (!info.mnemonic2.Empty()) {
    // FASM's "end repeat", "end macro".
    const std::string_view second = info.mnemonic2.In(line);
    return IsWord(word, "end") && (OpensBlock(second) || IsWord(second, "struc")) ? Step::kClose
                                                                                  : Step::kNone;
  }
  (void)ideal;
  structure = OpensStructure(word);
  const bool opens = OpensBlock(word) || IsWord(word, "proc") || structure;
  if (opens) {
    const bool one_line = whole && code.find('{') != std::string_view::npos && code.back() == '}';
    return one_line ? Step::kNone : Step::kOpen;
  }
  if (IsOneOf(word, {"endm", "endp", "endstruc", ".endif", ".endw", ".until", ".untilcxz"})) {
    return Step::kClose;
  }
  // ENDS closes a structure, and segments, which are no blocks.
  if (IsWord(word, "ends")) {
    return InStructure() ? Step::kClose : Step::kNone;
  }
  if (IsOneOf(word, {".else", ".elseif"})) {
    return Step::kMiddle;
  }
  if (opening_brace) {
    return Step::kOpen;
  }
  return ClosesBody(code, whole && !info.ends_in_quote) ? Step::kCloseAfter : Step::kNone;
}

std::size_t Nesting::Next(std::string_view line, const LineInfo& info, bool ideal, bool whole,
                          Step& step) {
  step = Step::kNone;
  switch (info.kind) {
    case LineKind::kAsWritten:
      step = AsWrittenStep(info.code.In(line), whole);
      brace_due_ = false;
      break;
    case LineKind::kCode: {
      bool brace = false;
      bool structure = false;
      step = CodeStep(line, info, ideal, whole, brace, structure);
      brace_due_ = step == Step::kOpen && !brace;
      if (step == Step::kOpen) {
        NoteOpened(structure);
      }
      break;
    }
    case LineKind::kBracket:
      brace_due_ = false;
      break;
    default:
      break;
  }
  std::size_t level = depth_;
  switch (step) {
    case Step::kNone:
      break;
    case Step::kOpen:
      if (info.kind != LineKind::kCode) {
        NoteOpened(false);
      }
      ++depth_;
      break;
    case Step::kMiddle:
      level = depth_ > 0 ? depth_ - 1 : 0;
      break;
    case Step::kClose:
      depth_ = level = depth_ > 0 ? depth_ - 1 : 0;
      break;
    case Step::kCloseAfter:
      depth_ = depth_ > 0 ? depth_ - 1 : 0;
      break;
  }
  return std::min(level, kMaxLevel);
}

}  // namespace sasm
