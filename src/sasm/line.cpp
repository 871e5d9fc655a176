#include "sasm/line.h"

#include <string>

#include "sasm/line_steps.h"

namespace sasm {
namespace {

/// Fills INFO with what LINE (the whole line when COMPLETE, else its beginning) is; false when its
/// beginning is too short to tell.
bool Describe(const LineBytes& bytes, bool complete, LineContext& context, int tab_width,
              LineInfo& info) {
  const std::string_view line = bytes.Line();
  const LineContext above = context;
  context.continues = Continues::kNo;
  if (above.comment_delimiter != 0) {
    info.kind = LineKind::kVerbatim;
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
  if (text[0] == '\0' || text[0] == '\x1a') {
    info.kind = LineKind::kBinary;
    return true;
  }
  if (!complete && !Decidable(text)) {
    return false;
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
