// Writing one output line: moving to columns, the operands with their blanks evened out, and text
// kept as it was written. The operands and the text can be given in pieces, so that a line too long
// to hold can be written as it arrives.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sasm/scan.h"
#include "sasm/style.h"

namespace sasm {

/// The column that moving to COLUMN from NOW reaches under LAYOUT: COLUMN itself, rounded up to a
/// tab stop with tabs on, or one blank past NOW when NOW already reaches that. A field that
/// overflows its column gets one blank even with tabs: a tab would reach a column of its own, which
/// would read, formatted again, as a column its author chose.
[[nodiscard]] inline Column Reach(Column now, Column column, const Layout& layout) {
  const Column width = layout.tab_width;
  const Column target = layout.tabs ? (column + width - 1) / width * width : column;
  return now >= target ? now + 1 : target;
}

/// Appends to a string the pieces of output lines and knows the column the line has reached.
///
/// The string is grown ahead of what is written, so that the many short pieces of a line are
/// copied without a call each to grow it; the writer cuts it back to what it wrote when it goes.
/// Meanwhile the string is the writer's alone: its size tells nothing, Size() does.
class LineWriter {
 public:
  /// Writes at the end of OUT, where the line has reached COLUMN; EMPTY when nothing of the line
  /// is written yet.
  LineWriter(std::string& out, const Layout& layout, Column column = 0, bool empty = true)
      : out_(out),
        layout_(layout),
        data_(out.data()),
        size_(out.size()),
        end_(out.size()),
        counted_(end_),
        column_(column),
        empty_(empty) {}

  enum Scratch { kScratch };

  /// Writes SCRATCH over from its start: what it holds is room, and it keeps its size when the
  /// writer goes, so that the next writer finds that room made. Size() tells what is written.
  LineWriter(std::string& scratch, const Layout& layout, Scratch /*tag*/)
      : out_(scratch),
        layout_(layout),
        data_(scratch.data()),
        size_(scratch.size()),
        end_(0),
        counted_(0),
        column_(0),
        empty_(true),
        keep_room_(true) {}

  ~LineWriter() {
    if (!keep_room_) {
      out_.resize(end_);
    }
  }
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  /// Starts another line at the end of what is written, where it has reached COLUMN; EMPTY when
  /// nothing of it is written yet.
  void StartLine(Column column = 0, bool empty = true) {
    counted_ = end_;
    column_ = column;
    empty_ = empty;
  }

  /// Writes the page breaks among TEXT, which opens a line, without the blanks and tabs between
  /// them, and starts the line after them: its columns count from the last page break.
  void AppendPageBreaks(std::string_view text) {
    for (const char c : text) {
      if (!IsBlank(c)) {
        Append(c);
      }
    }
    StartLine();
  }

  /// The size of the string with what is written.
  [[nodiscard]] std::size_t Size() const { return end_; }

  void Append(std::string_view text) {
    Put(text);
    empty_ = empty_ && text.empty();
  }

  /// Appends TEXT, which takes WIDTH columns wherever it stands (it holds no tab).
  void Append(std::string_view text, Column width) {
    if (counted_ == end_) {
      column_ += width;
      counted_ += text.size();
    }
    Put(text);
    empty_ = empty_ && text.empty();
  }

  void Append(char c) {
    // A character of one column keeps the count up to date: a line's fields are mostly joined by
    // them, and a count that has fallen behind costs a scan of what was written.
    if (counted_ == end_ && c != '\t' && static_cast<unsigned char>(c) < 0x80) {
      ++column_;
      ++counted_;
    }
    *Room(1) = c;
    ++end_;
    empty_ = false;
  }

  /// Appends LINE_END, an LF, a CR or both, which ends the line: the next starts with StartLine().
  void AppendLineEnd(std::string_view line_end) {
    // A byte or two: both places written, the surplus left to be overwritten.
    char* const to = Room(2);
    to[0] = line_end.front();
    to[1] = line_end.back();
    end_ += line_end.size();
    empty_ = false;
  }

  void AppendBlanks(std::size_t count) {
    if (counted_ == end_) {
      column_ += static_cast<Column>(count);
      counted_ += count;
    }
    Fill(count, ' ');
    empty_ = empty_ && count == 0;
  }

  /// Moves to COLUMN as Reach() says. Inline: every field of a line is moved to.
  void MoveTo(Column column) {
    const Column now = Now();
    // Only an empty line is at column 0 without a separator: text that takes no column of its
    // own (a stray UTF-8 continuation byte) still needs one after it.
    if (now >= column && empty_) {
      return;
    }
    const Column reached = Reach(now, column, layout_);
    // With tabs, tabs where the line reaches a tab stop, else the one blank of a field that
    // overflowed: which it is hangs only on columns the output shows.
    if (layout_.tabs && reached % layout_.tab_width == 0) {
      Fill(static_cast<std::size_t>(reached / layout_.tab_width - now / layout_.tab_width), '\t');
    } else {
      Fill(static_cast<std::size_t>(reached - now), ' ');
    }
    column_ = reached;
    counted_ = end_;
    empty_ = false;
  }

  /// Moves to COLUMN exactly, with tabs as far as they go and blanks after them; when the line
  /// already reaches it, one blank further.
  void MoveExactlyTo(Column column);

  /// The column the line has reached.
  [[nodiscard]] Column Now() { return counted_ == end_ ? column_ : Count(); }

  /// True while nothing of the line is written.
  [[nodiscard]] bool Empty() const { return empty_; }

 private:
  /// Short runs of a repeated byte are written this long, the surplus left to be overwritten:
  /// a store of a size known beforehand costs less than a call to fill.
  static constexpr std::size_t kRun = 16;

  /// Where COUNT more bytes can be written.
  char* Room(std::size_t count) {
    if (size_ - end_ < count) {
      Grow(count);
    }
    return data_ + end_;
  }

  /// Makes room for COUNT more bytes, and some more.
  void Grow(std::size_t count);

  void Put(std::string_view text) {
    const std::size_t count = text.size();
    if (count == 0) {
      return;
    }
    char* to = Room(count);
    const char* from = text.data();
    // The pieces of a line are short: two loads that overlap cost less than a call to copy.
    if (count >= 8 && count <= 16) {
      CopyEnds<std::uint64_t>(to, from, count);
    } else if (count >= 4 && count < 8) {
      CopyEnds<std::uint32_t>(to, from, count);
    } else if (count < 4) {
      to[0] = from[0];
      to[count / 2] = from[count / 2];
      to[count - 1] = from[count - 1];
    } else {
      std::memcpy(to, from, count);
    }
    end_ += count;
  }

  /// Copies COUNT bytes, from sizeof(Word) to twice that many, as a word from each end.
  template <typename Word>
  static void CopyEnds(char* to, const char* from, std::size_t count) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
  }

  /// Writes COUNT copies of C.
  void Fill(std::size_t count, char c) {
    if (count <= kRun) {
      std::memset(Room(kRun), c, kRun);
    } else {
      std::memset(Room(count), c, count);
    }
    end_ += count;
  }

  /// Brings column_ up to what is written and gives it.
  Column Count();

  std::string& out_;
  const Layout& layout_;
  char* data_;           // out_'s, kept at hand: the string changes only when it grows
  std::size_t size_;     // out_'s
  std::size_t end_;      // of what is written in out_; what follows is room
  std::size_t counted_;  // how much of out_ column_ takes account of
  Column column_;
  bool empty_;
  bool keep_room_ = false;  // the string is a scratch, its room made once for all its writers
};

/// Writes operands with blanks evened out: one blank where there were several, none before a
/// comma, and one after a comma only where there was any. Strings and MASM <text literals> are
/// copied as they stand. The operands may come in pieces; Finish() ends them.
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
