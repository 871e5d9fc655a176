#include "sasm/nesting.h"

#include <algorithm>

#include "sasm/dialect.h"

namespace sasm {
namespace {

/// The first word of TEXT.
std::string_view FirstWord(std::string_view text) {
  return text.substr(0, WordEnd(text));
}

/// True if CODE, the whole of a line's code when WHOLE, ends a body in braces: "leave }".
bool ClosesBody(std::string_view code, bool whole) {
  return whole && !code.empty() && code.back() == '}' && code.find('{') == std::string_view::npos;
}

/// What the dialect tells of WORD in LINE for the nesting; nothing for an empty one.
WordFacts FactsOf(std::string_view line, Span word) {
  return word.Empty() ? WordFacts{} : Lookup(Ask::kNesting, line, word.begin, word.end);
}

/// True if a word of FACTS opens a body as the mnemonic of a code line, by its name alone.
bool OpensInCode(const WordFacts& facts) {
  return facts.step == Step::kOpen && (facts.at == StepAt::kCode || facts.at == StepAt::kStructure);
}

/// True if a word of FACTS opens a body as the first word of a conditional line.
bool OpensAsWritten(const WordFacts& facts) {
  return facts.step == Step::kOpen &&
         (facts.at == StepAt::kAsWritten || facts.at == StepAt::kAsWrittenStart);
}

}  // namespace

Step Nesting::AsWrittenStep(std::string_view code, bool whole) const {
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
  const WordFacts facts = AsWrittenFacts(word);
  switch (facts.at) {
    case StepAt::kAsWritten:
    case StepAt::kAsWrittenStart:
      return facts.step;
    case StepAt::kBeforeName: {
      // FASM's "end if" closes what "if" opens.
      const WordFacts name = AsWrittenFacts(FirstWord(TrimLeft(code.substr(word.size()))));
      return OpensAsWritten(name) ? facts.step : Step::kNone;
    }
    default:
      return Step::kNone;
  }
}

bool OpensStructure(std::string_view line, const LineInfo& info) {
  if (info.kind != LineKind::kCode || !info.mnemonic2.Empty()) {
    return false;
  }
  const WordFacts facts = FactsOf(line, info.mnemonic);
  return (facts.at == StepAt::kStructure || facts.at == StepAt::kStructureInBody) &&
         facts.step == Step::kOpen;
}

bool Nesting::InBody(Body body) const {
  const std::uint64_t bits = body == Body::kStructure ? structures_ : macros_;
  return depth_ > 0 && depth_ <= 64 && ((bits >> (depth_ - 1)) & 1) != 0;
}

void Nesting::NoteOpened(Body body) {
  if (depth_ < 64) {
    const std::uint64_t bit = std::uint64_t{1} << depth_;
    structures_ = body == Body::kStructure ? structures_ | bit : structures_ & ~bit;
    macros_ = body == Body::kMacro ? macros_ | bit : macros_ & ~bit;
  }
}

Step Nesting::CodeStep(std::string_view line, const LineInfo& info, bool whole, bool& brace,
                       Body& body) const {
  body = Body::kCode;
  const std::string_view code = info.code.In(line);
  const bool opening_brace = whole && !info.ends_in_quote && !code.empty() && code.back() == '{';
  brace = opening_brace;
  const WordFacts facts = FactsOf(line, info.mnemonic);
  if (!info.mnemonic2.Empty()) {
    // FASM's "end repeat", "end macro" close what "repeat" and "macro" open.
    const bool closes =
        facts.at == StepAt::kBeforeName && OpensInCode(FactsOf(line, info.mnemonic2));
    return closes ? facts.step : Step::kNone;
  }
  // A structure, whatever names it ("NAME STRUC", "STRUC NAME", FASM's "struct NAME"), ends with
  // ENDS, which ends segments too. FASM's locals hold fields in the code of a proc, not in the text
  // of the macros that implement them.
  const bool structure =
      (facts.at == StepAt::kStructure ||
       (facts.at == StepAt::kStructureInBody && depth_ > 0 && !InBody(Body::kMacro))) &&
      facts.step == Step::kOpen;
  const bool opens = facts.step == Step::kOpen && (facts.at == StepAt::kCode || structure);
  if (opens) {
    body = structure                                      ? Body::kStructure
           : opening_brace || (facts.kinds & kMacro) != 0 ? Body::kMacro
                                                          : Body::kCode;
    const bool one_line = whole && code.find('{') != std::string_view::npos && code.back() == '}';
    return one_line ? Step::kNone : Step::kOpen;
  }
  if (facts.at == StepAt::kCode) {
    return facts.step;  // endm, .else
  }
  if (facts.at == StepAt::kStructure) {
    // ENDS of a structure, not of a segment
    return InBody(Body::kStructure) ? facts.step : Step::kNone;
  }
  if (opening_brace) {
    body = Body::kMacro;
    return Step::kOpen;
  }
  return ClosesBody(code, whole && !info.ends_in_quote) ? Step::kCloseAfter : Step::kNone;
}

std::size_t Nesting::Next(std::string_view line, const LineInfo& info, bool whole, Step& step) {
  step = Step::kNone;
  switch (info.kind) {
    case LineKind::kAsWritten:
      step = AsWrittenStep(info.code.In(line), whole);
      brace_due_ = false;
      break;
    case LineKind::kCode: {
      bool brace = false;
      Body body = Body::kCode;
      step = CodeStep(line, info, whole, brace, body);
      brace_due_ = step == Step::kOpen && !brace;
      if (step == Step::kOpen) {
        NoteOpened(body);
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
        // A brace alone opens the text of a macro; a conditional, code.
        NoteOpened(StartsWithBrace(info.code.In(line), '{') ? Body::kMacro : Body::kCode);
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
