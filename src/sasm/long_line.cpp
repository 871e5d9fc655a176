/*
 * Lays out an overlong line as its pieces arrive, each call appending what it can to OUT. Begin()
 * sorts the line by kind: COMMENT-block and binary lines pass through while the block's delimiter
 * is watched for, and code lines get their first fields written and either end at once or stay
 * open. Feed() goes on by part_. End() finishes that part, passes continuation and the delimiter
 * on in CONTEXT, and resets the per-line state. column_ and empty_ carry the output line from one
 * call's LineWriter to the next.
 */
#include "sasm/long_line.h"

namespace sasm {
namespace {

/// The last byte of TEXT other than a blank or tab, or LAST when there is none.
char LastOf(std::string_view text, char last) {
  const std::string_view kept = TrimRight(text);
  return kept.empty() ? last : kept.back();
}

}  // namespace

void LongLine::Begin(std::string_view head, bool complete, const LineInfo& info,
                     const LineContext& context, Column indent, Carry& carry, std::string& out) {
  info_ = info;
  columns_ = Columns::Of(layout_).Shifted(indent, layout_.nest <= 0);
  continues_ = context.continues;
  if (info.kind == LineKind::kBinary) {
    part_ = Part::kBinary;
    delimiter_ = context.comment_delimiter;  // padding in a COMMENT block may end it
    out.append(head);
    return;
  }
  if (info.kind == LineKind::kVerbatim) {
    part_ = Part::kVerbatim;
    delimiter_ = context.comment_delimiter;
    LineWriter writer(out, layout_);
    text_.Write(head, writer);
    return;
  }
  LineWriter writer(out, layout_);
  writer.AppendPageBreaks(head.substr(0, info.page_break));
  switch (info.kind) {
    case LineKind::kBlank:
    case LineKind::kPageBreak:
      part_ = Part::kComment;
      return;
    default:
      break;
  }
  const TailStart start = WriteCodeHead(head, info, columns_, -1, layout_, carry, writer);
  // When WriteCodeHead leaves no tail, the rest goes out as text, starting from the code's end so
  // that nothing repeats.
  tail_ = start.tail == Tail::kNone ? Tail::kText : start.tail;
  const std::size_t from = start.tail == Tail::kNone ? info.code.end : start.from;
  if (!info.comment.Empty() || complete) {
    WriteCode(head.substr(from, info.code.end - from), writer);
    EndCode(info.ends_in_quote, writer);
    part_ = Part::kComment;
    if (!info.comment.Empty()) {
      StartComment(head.substr(info.comment.begin), CommentColumn(head, info, layout_.tab_width),
                   carry, writer);
    }
    return;
  }
  part_ = Part::kCode;
  const std::string_view code = head.substr(info.code.begin);
  (void)FindComment(code, quote_);
  input_column_ = AdvanceColumn(info.code_column, code, layout_.tab_width);
  last_ = LastOf(code, '\0');
  WriteCode(head.substr(from), writer);
  // Kept because each Feed() builds a new LineWriter from them.
  column_ = writer.Now();
  empty_ = writer.Empty();
}

void LongLine::NoteDelimiter(std::string_view piece) {
  delimiter_seen_ =
      delimiter_seen_ || (delimiter_ != '\0' && piece.find(delimiter_) != std::string_view::npos);
}

void LongLine::Feed(std::string_view piece, Carry& carry, std::string& out) {
  LineWriter writer(out, layout_, column_, empty_);
  switch (part_) {
    case Part::kNone:
      break;
    case Part::kBinary:
      NoteDelimiter(piece);
      writer.Append(piece);
      break;
    case Part::kVerbatim:
      NoteDelimiter(piece);
      text_.Write(piece, writer);
      break;
    case Part::kComment:
      text_.Write(piece, writer);
      break;
    case Part::kCode: {
      // Resumes with the quote state of the earlier pieces; npos keeps the whole piece as code.
      const std::size_t semicolon = FindComment(piece, quote_);
      const std::string_view code = piece.substr(0, semicolon);
      input_column_ = AdvanceColumn(input_column_, code, layout_.tab_width);
      last_ = LastOf(code, last_);
      WriteCode(code, writer);
      if (semicolon != std::string_view::npos) {
        EndCode(false, writer);
        // Once the comment starts, the code's last byte decides whether the next line continues
        // this one.
        continues_ = ContinuesWith(last_, info_);
        part_ = Part::kComment;
        StartComment(piece.substr(semicolon), input_column_, carry, writer);
      } else {
        column_ = writer.Now();
        empty_ = writer.Empty();
      }
      break;
    }
  }
}

void LongLine::End(std::string_view line_end, LineContext& context, Carry& carry,
                   std::string& out) {
  LineWriter writer(out, layout_, column_, empty_);
  switch (part_) {
    case Part::kCode:
      // A string still open at the end keeps its blanks, and no line may continue it.
      EndCode(quote_.quote != 0, writer);
      continues_ = quote_.quote != 0 ? Continues::kNo : ContinuesWith(last_, info_);
      carry.comment_input = -1;
      break;
    case Part::kComment:
      text_.Finish(writer, false);
      if (!has_comment_) {
        carry.comment_input = -1;
      }
      break;
    case Part::kVerbatim:
      text_.Finish(writer, false);
      [[fallthrough]];
    case Part::kBinary:
      // The delimiter is cleared only once it has been seen, so the lines after it stay in the
      // block until then.
      if (delimiter_seen_) {
        context.comment_delimiter = '\0';
      }
      carry.comment_input = -1;
      break;
    case Part::kNone:
      carry.comment_input = -1;
      break;
  }
  // Reset so that Active() turns false and the next Begin() starts from nothing.
  context.continues = continues_;
  writer.Append(line_end);
  part_ = Part::kNone;
  tail_ = Tail::kNone;
  operands_.Finish();
  quote_ = {};
  last_ = '\0';
  continues_ = Continues::kNo;
  delimiter_ = '\0';
  delimiter_seen_ = false;
  has_comment_ = false;
  column_ = 0;
  empty_ = true;
}

void LongLine::WriteCode(std::string_view piece, LineWriter& writer) {
  // Operands after the first fields go through OperandWriter, and any other tail goes through the
  // text writer.
  if (tail_ == Tail::kOperands) {
    operands_.Write(piece, writer);
  } else {
    text_.Write(piece, writer);
  }
}

void LongLine::EndCode(bool ends_in_quote, LineWriter& writer) {
  if (tail_ == Tail::kOperands) {
    operands_.Finish();
  } else {
    text_.Finish(writer, ends_in_quote);
  }
}

void LongLine::StartComment(std::string_view piece, Column input, Carry& carry,
                            LineWriter& writer) {
  has_comment_ = true;
  MoveToComment(info_, input, columns_, carry, writer);
  text_.Write(piece, writer);
}

}  // namespace sasm
