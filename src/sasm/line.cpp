#include "sasm/line.h"

#include <algorithm>
#include <string>

#include "sasm/dialect.h"
#include "sasm/line_steps.h"

namespace sasm {
namespace {

/// True if a word of FACTS opens or closes a body as the first word of a conditional line.
bool StepsAsWritten(const WordFacts& facts) {
  return facts.at == StepAt::kAsWritten || facts.at == StepAt::kAsWrittenStart;
}

/// How the line whose text is TEXT moves the depth of the conditionals open in a body never
/// assembled: 1 when it opens one, -1 when it closes one. Only NASM's conditionals count in NASM's
/// ("%if 0"; not "%macro" or "%endrep"), only the others in MASM's and FASM's ("if 0"): the rest of
/// the body is prose.
int FalseBodyStep(std::string_view text, bool nasm) {
  const std::string_view word = text.substr(0, WordEnd(text));
  if (word.empty() || (word[0] == '%') != nasm) {
    return 0;
  }
  const WordFacts facts = AsWrittenFacts(word);
  if (nasm && (facts.kinds & kNasmIf) == 0) {
    return 0;
  }
  Step step = StepsAsWritten(facts) ? facts.step : Step::kNone;
  if (facts.at == StepAt::kBeforeName) {
    // FASM's "end if" closes what "if" opens.
    const std::string_view rest = TrimLeft(text.substr(word.size()));
    const WordFacts name = AsWrittenFacts(rest.substr(0, WordEnd(rest)));
    step = StepsAsWritten(name) && name.step == Step::kOpen ? facts.step : Step::kNone;
  }
  return step == Step::kOpen ? 1 : (step == Step::kClose ? -1 : 0);
}

/// True if CODE opens a conditional that is always false, "%if 0" or "if 0": its body is a
/// comment, copied as it is.
bool OpensFalseBody(std::string_view code) {
  const std::size_t end = WordEnd(code);
  return (Classify(code, 0, end) & kFalseIf) != 0 && TrimLeft(code.substr(end)) == "0";
}

/// Fills INFO with what LINE (the whole line when COMPLETE, else its beginning) is; false when its
/// beginning is too short to tell.
bool Describe(const LineBytes& bytes, bool complete, LineContext& context, int tab_width,
              LineInfo& info) {
  const std::string_view line = bytes.Line();
  const LineContext above = context;
  context.continues = Continues::kNo;
  if (above.comment_delimiter != 0) {
    // The padding that ends an old MS-DOS file is copied as it is, in a COMMENT block too.
    info.kind = StartsPadding(line) ? LineKind::kBinary : LineKind::kVerbatim;
    if (line.find(above.comment_delimiter) != std::string_view::npos) {
      context.comment_delimiter = 0;
    }
    return true;
  }
  const Indent indent = ScanIndent(bytes, tab_width, info);
  const std::size_t start = indent.end;
  const std::string_view text = line.substr(start);
  if (text.empty()) {
    info.kind = info.page_break > 0 ? LineKind::kPageBreak : LineKind::kBlank;
    return complete;
  }
  if (StartsPadding(text)) {
    info.kind = LineKind::kBinary;
    return true;
  }
  // A word not yet whole may still open or close a level, even in a body that is a comment.
  if (!complete && !Decidable(text)) {
    return false;
  }
  if (above.false_body > 0) {
    const int step = FalseBodyStep(text, above.false_nasm);
    if (step >= 0 || above.false_body > 1) {
      context.false_body = static_cast<std::uint16_t>(std::min(above.false_body + step, 0xFFFF));
      info.kind = LineKind::kVerbatim;
      return true;
    }
    context.false_body = 0;  // the line that closes it is read as ever
  }
  if (const std::size_t delimiter = CommentDelimiter(text); delimiter != std::string_view::npos) {
    info.kind = LineKind::kVerbatim;
    if (text.find(text[delimiter], delimiter + 1) == std::string_view::npos) {
      context.comment_delimiter = text[delimiter];
    }
    return true;
  }
  info.first_column = start == info.page_break;
  info.code_column = HeldColumn(indent.column);
  const bool code_complete = ScanCode(bytes, start, complete, info);
  if (!SplitFields(bytes, above, code_complete, info, context)) {
    return false;
  }
  MeasureColumns(bytes, code_complete, tab_width, info);
  const std::string_view code = info.code.In(line);
  if (code_complete && !code.empty() && !info.ends_in_quote) {
    context.continues = ContinuesWith(code.back(), info);
  }
  if (info.kind == LineKind::kAsWritten && code_complete && OpensFalseBody(code)) {
    context.false_body = 1;
    context.false_nasm = code[0] == '%';
  }
  return true;
}

}  // namespace

Column CommentColumn(std::string_view line, const LineInfo& info, int tab_width) {
  if (info.comment_column >= 0) {
    return info.comment_column;
  }
  return AdvanceColumn(info.code_column,
                       line.substr(info.code.begin, info.comment.begin - info.code.begin),
                       tab_width);
}

Continues ContinuesWith(char last, const LineInfo& info) {
  if (last == '\\') {
    return Continues::kBackslash;
  }
  const bool has_operands = info.kind == LineKind::kContinuation ||
                            (info.kind == LineKind::kCode && !info.operands.Empty());
  return has_operands && last == ',' ? Continues::kComma : Continues::kNo;
}

void DescribeLine(const LineBytes& bytes, LineContext& context, int tab_width, LineInfo& info) {
  (void)Describe(bytes, true, context, tab_width, info);
}

void DescribeLine(std::string_view line, LineContext& context, int tab_width, LineInfo& info) {
  // Copied to where the bytes after it can be read.
  std::string padded(line);
  padded.append(LineBytes::kPadding, '\0');
  DescribeLine(LineBytes(std::string_view(padded).substr(0, line.size())), context, tab_width,
               info);
}

bool DescribeHead(const LineBytes& head, bool complete, LineContext& context, int tab_width,
                  LineInfo& info) {
  const LineContext before = context;
  if (Describe(head, complete, context, tab_width, info)) {
    return true;
  }
  context = before;
  return false;
}

}  // namespace sasm
