// A line too long to hold, laid out as it arrives. It stands alone in its block, so its columns
// are those of the layout and it can be written before it ends.
#pragma once

#include <string>
#include <string_view>

#include "sasm/block.h"
#include "sasm/line.h"
#include "sasm/writer.h"

namespace sasm {

/// Calling sequence: Begin() with the beginning of the line, Feed() with each piece after it, then
/// End() with its line end. Each call appends to OUT what it could write.
class LongLine {
 public:
  explicit LongLine(const Layout& layout) : layout_(layout) {}

  /// True between Begin() and End().
  [[nodiscard]] bool Active() const { return part_ != Part::kNone; }

  /// Starts the line that HEAD begins, as INFO (from ClassifyHead) and CONTEXT (updated by it)
  /// tell, nested INDENT columns right; COMPLETE when HEAD is the whole line.
  void Begin(std::string_view head, bool complete, const LineInfo& info, const LineContext& context,
             Column indent, Carry& carry, std::string& out);

  /// Goes on with PIECE of the line.
  void Feed(std::string_view piece, Carry& carry, std::string& out);

  /// Ends the line with LINE_END; notes in CONTEXT and CARRY what it leaves for the next line.
  void End(std::string_view line_end, LineContext& context, Carry& carry, std::string& out);

 private:
  enum class Part : unsigned char {
    kNone,      // no line started
    kCode,      // in the code, whose tail_ goes on
    kComment,   // in the comment
    kVerbatim,  // a line of a COMMENT block
    kBinary,    // binary padding, copied as it is
  };

  /// Writes PIECE of the code after its first fields.
  void WriteCode(std::string_view piece, LineWriter& writer);

  /// Notes whether PIECE of a line in a COMMENT block holds the delimiter that ends the block.
  void NoteDelimiter(std::string_view piece);

  /// Ends the code; ENDS_IN_QUOTE when it ends inside a string, whose blanks it keeps.
  void EndCode(bool ends_in_quote, LineWriter& writer);

  /// Starts the comment at the beginning of PIECE, which stood at input column INPUT.
  void StartComment(std::string_view piece, Column input, Carry& carry, LineWriter& writer);

  const Layout& layout_;
  Part part_ = Part::kNone;
  LineInfo info_;
  Columns columns_;      // those of the layout, at the line's level
  LineContext context_;  // as the head of the line left it
  Tail tail_ = Tail::kNone;
  OperandWriter operands_;
  TextWriter text_;
  QuoteState quote_;         // the string open in the code
  Column input_column_ = 0;  // of the input, where the code reached
  char last_ = '\0';         // the last byte of the code other than a blank or tab
  Continues continues_ = Continues::kNo;
  char delimiter_ = '\0';  // the delimiter that ends a COMMENT block, while not yet seen
  bool delimiter_seen_ = false;
  bool has_comment_ = false;  // the comment has started
  Column column_ = 0;         // the column the output line has reached
  bool empty_ = true;         // nothing of the output line is written
};

}  // namespace sasm
