// Writing one output line: moving to columns, the operands with their blanks evened out, and text
// kept as it was written. The operands and the text can be given in pieces, so that a line too long
// to hold can be written as it arrives.
#pragma once

#include <string>
#include <string_view>

#include "sasm/format.h"
#include "sasm/scan.h"

namespace sasm {

/// The column that moving to COLUMN from NOW reaches under LAYOUT: COLUMN itself, rounded up to a
/// tab stop with tabs on, or one blank (tab) past NOW when NOW already reaches it.
[[nodiscard]] inline Column Reach(Column now, Column column, const Layout& layout) {
  const Column width = layout.tab_width;
  if (now >= column) {
    return layout.tabs ? (now / width + 1) * width : now + 1;
  }
  return layout.tabs ? (column + width - 1) / width * width : column;
}

/// Appends to a string the pieces of one output line and knows the column it has reached.
class LineWriter {
 public:
  /// Writes at the end of OUT, where the line has reached COLUMN; EMPTY when nothing of the line
  /// is written yet.
  LineWriter(std::string& out, const Layout& layout, Column column = 0, bool empty = true)
      : out_(out), layout_(layout), counted_(out.size()), column_(column), empty_(empty) {}

  void Append(std::string_view text) {
    out_.append(text);
    empty_ = empty_ && text.empty();
  }

  /// Appends TEXT, which takes WIDTH columns wherever it stands (it holds no tab).
  void Append(std::string_view text, Column width) {
    if (counted_ == out_.size()) {
      column_ += width;
      counted_ += text.size();
    }
    out_.append(text);
    empty_ = empty_ && text.empty();
  }

  void Append(char c) {
    // A character of one column keeps the count up to date: a line's fields are mostly joined by
    // them, and a count that has fallen behind costs a scan of what was written.
    if (counted_ == out_.size() && c != '\t' && static_cast<unsigned char>(c) < 0x80) {
      ++column_;
      ++counted_;
    }
    out_.push_back(c);
    empty_ = false;
  }

  void AppendBlanks(std::size_t count) {
    if (counted_ == out_.size()) {
      column_ += static_cast<Column>(count);
      counted_ += count;
    }
    out_.append(count, ' ');
    empty_ = empty_ && count == 0;
  }

  /// Moves to COLUMN as Reach() says.
  void MoveTo(Column column);

  /// Moves to COLUMN exactly, with tabs as far as they go and blanks after them; when the line
  /// already reaches it, one blank further.
  void MoveExactlyTo(Column column);

  /// The column the line has reached.
  [[nodiscard]] Column Now() { return counted_ == out_.size() ? column_ : Count(); }

  /// True while nothing of the line is written.
  [[nodiscard]] bool Empty() const { return empty_; }

 private:
  /// Brings column_ up to what is written and gives it.
  Column Count();

  std::string& out_;
  const Layout& layout_;
  std::size_t counted_;  // how much of out_ column_ takes account of
  Column column_;
  bool empty_;
};

/// Writes operands with blanks evened out: one blank where there were several, none before a
/// comma and one after it. Strings and MASM <text literals> are copied as they stand. The operands
/// may come in pieces; Finish() ends them.
class OperandWriter {
 public:
  void Write(std::string_view operands, LineWriter& writer);

  /// Ends the operands: the blanks that trail them are dropped.
  void Finish();

 private:
  enum class Mode { kPlain, kString, kLiteral };

  /// Writes the text literal open at OPERANDS[FROM]; gives where it stopped.
  std::size_t WriteLiteral(std::string_view operands, std::size_t from, LineWriter& writer);

  Mode mode_ = Mode::kPlain;
  QuoteState quote_;  // the string open, in a string or inside a literal
  int depth_ = 0;     // of nested '<' in a literal
  bool blank_pending_ = false;
  std::string held_;  // blanks inside a literal, written when more of it follows
};

/// Writes text as it stands, except that the blanks and tabs at its end are held back until more
/// text follows. The text may come in pieces; Finish() ends it.
class TextWriter {
 public:
  void Write(std::string_view text, LineWriter& writer);

  /// Ends the text: the blanks held back are written when KEEP_TRAILING_BLANKS, else dropped.
  void Finish(LineWriter& writer, bool keep_trailing_blanks);

 private:
  std::string held_;
};

}  // namespace sasm
