#include "sasm/writer.h"

namespace sasm {

Column LineWriter::Count() {
  column_ = AdvanceColumn(column_, Slice(out_, counted_, out_.size()), layout_.tab_width);
  counted_ = out_.size();
  return column_;
}

void LineWriter::MoveTo(Column column) {
  const Column now = Now();
  // Only an empty line is at column 0 without a separator: text that takes no column of its own
  // (a stray UTF-8 continuation byte) still needs one after it.
  if (now >= column && empty_) {
    return;
  }
  const Column reached = Reach(now, column, layout_);
  if (layout_.tabs) {
    out_.append(static_cast<std::size_t>(reached / layout_.tab_width - now / layout_.tab_width),
                '\t');
  } else {
    out_.append(static_cast<std::size_t>(reached - now), ' ');
  }
  column_ = reached;
  counted_ = out_.size();
  empty_ = false;
}

void LineWriter::MoveExactlyTo(Column column) {
  Column now = Now();
  if (now >= column) {
    if (!empty_) {
      Append(' ');
    }
    return;
  }
  if (layout_.tabs) {
    for (Column stop = (now / layout_.tab_width + 1) * layout_.tab_width; stop <= column;
         stop += layout_.tab_width) {
      out_.push_back('\t');
      now = stop;
    }
  }
  out_.append(static_cast<std::size_t>(column - now), ' ');
  column_ = column;
  counted_ = out_.size();
  empty_ = false;
}

void OperandWriter::Write(std::string_view operands, LineWriter& writer) {
  std::size_t i = 0;
  while (i < operands.size()) {
    if (mode_ == Mode::kString) {
      const std::size_t end = CloseString(operands, i, quote_);
      if (end == std::string_view::npos) {
        writer.Append(Slice(operands, i, operands.size()));
        return;
      }
      writer.Append(Slice(operands, i, end));
      mode_ = Mode::kPlain;
      i = end;
      continue;
    }
    if (mode_ == Mode::kLiteral) {
      i = WriteLiteral(operands, i, writer);
      continue;
    }
    const char c = operands[i];
    if (IsBlank(c)) {
      blank_pending_ = true;
      ++i;
      continue;
    }
    if (c == ',') {
      writer.Append(c);
      blank_pending_ = true;
      ++i;
      continue;
    }
    if (blank_pending_) {
      writer.Append(' ');
      blank_pending_ = false;
    }
    if (IsQuote(c)) {
      quote_ = {c, false};
      mode_ = Mode::kString;
      writer.Append(c);
      ++i;
    } else if (c == '<') {
      depth_ = 1;
      mode_ = Mode::kLiteral;
      writer.Append(c);
      ++i;
    } else {
      std::size_t end = i + 1;
      while (end < operands.size() && !Is(operands[end], kBlank | kComma | kQuote | kAngle)) {
        ++end;
      }
      writer.Append(Slice(operands, i, end));
      i = end;
    }
  }
}

std::size_t OperandWriter::WriteLiteral(std::string_view operands, std::size_t from,
                                        LineWriter& writer) {
  std::size_t i = from;
  while (i < operands.size()) {
    if (quote_.quote != 0) {
      const std::size_t end = CloseString(operands, i, quote_);
      const std::size_t stop = end == std::string_view::npos ? operands.size() : end;
      writer.Append(Slice(operands, i, stop));
      i = stop;
      continue;
    }
    const char c = operands[i++];
    if (IsBlank(c)) {
      held_.push_back(c);
      continue;
    }
    writer.Append(held_);
    held_.clear();
    writer.Append(c);
    if (IsQuote(c)) {
      quote_ = {c, false};
    } else if (c == '<') {
      ++depth_;
    } else if (c == '>' && --depth_ == 0) {
      mode_ = Mode::kPlain;
      return i;
    }
  }
  return i;
}

void OperandWriter::Finish() {
  mode_ = Mode::kPlain;
  quote_ = {};
  depth_ = 0;
  blank_pending_ = false;
  held_.clear();
}

void TextWriter::Write(std::string_view text, LineWriter& writer) {
  const std::string_view kept = TrimRight(text);
  if (!kept.empty()) {
    writer.Append(held_);
    held_.clear();
    writer.Append(kept);
  }
  held_.append(text.substr(kept.size()));
}

void TextWriter::Finish(LineWriter& writer, bool keep_trailing_blanks) {
  if (keep_trailing_blanks) {
    writer.Append(held_);
  }
  held_.clear();
}

}  // namespace sasm
