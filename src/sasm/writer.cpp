/*
 * Implements the out-of-line parts of line writing: growing the buffer, catching the column count
 * up, moving to an exact column, and the two writers that take operands or text in pieces.
 * OperandWriter keeps its mode, open quote, literal depth, pending blank and held blanks between
 * calls to Write(), so operands split across pieces resume where they stopped. Finish() clears
 * that state. Runs joins stretches that follow each other into one LineWriter::Append, and is
 * flushed before anything else is written so the output keeps the input's order.
 */
#include "sasm/writer.h"

#include <algorithm>

namespace sasm {

void LineWriter::Grow(std::size_t count) {
  constexpr std::size_t kAhead = 256;  // a line's worth, most often
  // Grows by at least 256 bytes past end_, so a run of one-byte appends costs one resize per 256
  // bytes; data_ and size_ are refreshed because resize may move the buffer.
  out_.resize(end_ + std::max(count, kAhead));
  data_ = out_.data();
  size_ = out_.size();
}

Column LineWriter::Count() {
  // Scans only [counted_, end_), the bytes written since the last count, so a second call with
  // nothing new written costs nothing.
  column_ = AdvanceColumn(column_, Slice(out_, counted_, end_), layout_.tab_width);
  counted_ = end_;
  return column_;
}

void LineWriter::MoveExactlyTo(Column column) {
  Column now = Now();
  // Already at or past the target: a blank still separates this field from the last, unless
  // nothing of the line is written yet.
  if (now >= column) {
    if (!empty_) {
      Append(' ');
    }
    return;
  }
  if (layout_.tabs) {
    // Example with tab_width 8, now 5 and column 20: tabs reach stops 8 and 16, the next stop 24
    // is past 20, so now becomes 16 and four blanks follow.
    for (Column stop = (now / layout_.tab_width + 1) * layout_.tab_width; stop <= column;
         stop += layout_.tab_width) {
      *Room(1) = '\t';
      ++end_;
      now = stop;
    }
  }
  Fill(static_cast<std::size_t>(column - now), ' ');
  column_ = column;
  counted_ = end_;
  empty_ = false;
}

namespace {

/// Stretches of a text that are written as they stand, joined into one append while they follow
/// each other: most operands differ from their input in a few blanks at most. Flush() writes what
/// is held.
class Runs {
 public:
  Runs(std::string_view text, LineWriter& writer) : text_(text), writer_(writer) {}

  /// Writes TEXT[FROM, TO).
  void Copy(std::size_t from, std::size_t to) {
    // A stretch that does not begin where the held one ends cannot be joined to it, so the held
    // one is written first.
    if (from != end_) {
      Flush();
      begin_ = from;
    }
    end_ = to;
  }

  /// Writes a blank before TEXT[AT]: the one that stands there when there is one.
  void Blank(std::size_t at) {
    // For "a b" the runs [0,1), [1,2) and [2,3) join into one append; when the byte before AT is a
    // tab, or AT is 0 because the blank came in an earlier piece, one ' ' is written on its own.
    if (at > 0 && text_[at - 1] == ' ') {
      Copy(at - 1, at);
    } else {
      Flush();
      writer_.Append(' ');
    }
  }

  void Flush() {
    if (end_ > begin_) {
      writer_.Append(Slice(text_, begin_, end_));
    }
    begin_ = end_ = 0;
  }

 private:
  std::string_view text_;
  LineWriter& writer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

void OperandWriter::Write(std::string_view operands, LineWriter& writer) {
  Runs runs(operands, writer);
  std::size_t i = 0;
  while (i < operands.size()) {
    if (mode_ == Mode::kString) {
      // quote_ carries the string's state across pieces; npos means the string goes past this
      // piece, so all of it is copied and kString stays for the next Write().
      const std::size_t end = CloseString(operands, i, quote_);
      if (end == std::string_view::npos) {
        runs.Copy(i, operands.size());
        runs.Flush();
        return;
      }
      runs.Copy(i, end);
      mode_ = Mode::kPlain;
      i = end;
      continue;
    }
    if (mode_ == Mode::kLiteral) {
      // WriteLiteral appends straight to the writer, so the held run must go out first.
      runs.Flush();
      i = WriteLiteral(operands, i, writer);
      continue;
    }
    const char c = operands[i];
    if (IsBlank(c)) {
      // Whether a blank is written depends on what follows: none before a comma or at the end, one
      // otherwise.
      blank_pending_ = true;
      ++i;
      continue;
    }
    if (c == ',') {
      // Blanks before a comma go; after it, one stands where its author put any.
      runs.Copy(i, i + 1);
      // Blanks after the comma set blank_pending_ again, so "a ,  b" becomes "a, b" and "a,b"
      // stays as it is.
      blank_pending_ = false;
      ++i;
      continue;
    }
    if (blank_pending_) {
      runs.Blank(i);
      blank_pending_ = false;
    }
    if (IsQuote(c)) {
      quote_ = {c, false};
      mode_ = Mode::kString;
      runs.Copy(i, i + 1);
      ++i;
    } else if (c == '<') {
      depth_ = 1;
      mode_ = Mode::kLiteral;
      runs.Copy(i, i + 1);
      ++i;
    } else {
      std::size_t end = i + 1;
      while (end < operands.size() && !Is(operands[end], kBlank | kComma | kQuote | kAngle)) {
        ++end;
      }
      runs.Copy(i, end);
      i = end;
    }
  }
  runs.Flush();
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
      // Blanks inside a literal are held: written unchanged if more of it follows, dropped by
      // Finish() if they trail.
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
  // An open string or literal left by the last piece is abandoned, and held blanks are dropped.
  mode_ = Mode::kPlain;
  quote_ = {};
  depth_ = 0;
  blank_pending_ = false;
  held_.clear();
}

void TextWriter::Write(std::string_view text, LineWriter& writer) {
  const std::string_view kept = TrimRight(text);
  if (!kept.empty()) {
    // Blanks held from earlier pieces turned out not to trail, so they go out before the new text.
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
