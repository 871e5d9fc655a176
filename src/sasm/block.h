// Laying out the lines of a block: a run of lines without a blank line between them shares its
// columns. The first fields of a line and its comment are written the same way for a line too
// long to hold, which stands alone.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sasm/line.h"
#include "sasm/reader.h"
#include "sasm/style.h"
#include "sasm/writer.h"

namespace sasm {

/// A line held until its block is laid out.
struct HeldLine {
  Position begin = 0;  // where the line stands in the input
  std::size_t size = 0;
  LineEnd line_end = LineEnd::kLf;
  LineInfo info;
  Column indent = 0;  // the columns its level of nesting moves it right
};

/// What a line leaves for the lines below it, across the end of a block.
struct Carry {
  // The statement that a continuation line goes on with: the last line with code that was not
  // itself a continuation.
  bool as_written = false;    // it was kept as written, and so are its continuations
  Column operand_input = -1;  // where its operands stood, -1 without operands
  Column operand_output = 0;  // where they were written, or would have been
  Column reference = -1;      // the input column that operand_output stands for, once its
                              // first continuation is written
  // The comment of the line above, for a comment line below it.
  Column comment_input = -1;  // where it stood, -1 when the line above had none
  Column comment_output = 0;  // where it was written
};

/// The columns of a block.
struct Columns {
  /// The kinds of lines that share a column of operands: definitions, NASM's "times", the rest.
  enum OperandSet : std::size_t { kDefinitions, kRepeats, kOthers, kOperandSets };

  Column mnemonic = 0;              // mnemonics
  Column definition = 0;            // directives that follow a name, "times" too
  Column operands[kOperandSets]{};  // operands, by OperandSet
  Column comment = 0;               // end-of-line comments
  Column indent = 0;  // where a line that no column places starts: a level of nesting moves it
  // Whether the block names data, and structure (PROC, SEGMENT): a directive without a name
  // stands under the named ones of its kind, or else with the mnemonics.
  bool named_data = false;
  bool named_structure = false;

  /// The columns of a line alone: those of LAYOUT.
  static Columns Of(const Layout& layout);

  /// These columns moved BY columns right, for a line nested that deep.
  [[nodiscard]] Columns Shifted(Column by) const;

  /// The column of the mnemonic or directive of the line that INFO tells of.
  [[nodiscard]] Column MnemonicOf(const LineInfo& info) const {
    return UnderNames(info) ? definition : mnemonic;
  }

  /// Which column of operands the line that INFO tells of takes.
  [[nodiscard]] OperandSet OperandSetOf(const LineInfo& info) const {
    if (info.group == Group::kRepeat) {
      return kRepeats;
    }
    return UnderNames(info) ? kDefinitions : kOthers;
  }

  /// The column of the operands of the line that INFO tells of.
  [[nodiscard]] Column OperandsOf(const LineInfo& info) const {
    return operands[OperandSetOf(info)];
  }

 private:
  /// True if the line that INFO tells of is a definition that stands with the named ones.
  [[nodiscard]] bool UnderNames(const LineInfo& info) const {
    return (info.group == Group::kDefinition || info.group == Group::kRepeat) &&
           (!info.label.Empty() || (info.structure ? named_structure : named_data));
  }
};

/// How the code of a line goes on after the fields WriteCodeHead() wrote.
enum class Tail : unsigned char {
  kNone,      // it has ended
  kOperands,  // operands, with blanks evened out
  kText,      // text kept as written
  kAligned,   // operands of an aligned table, kept as written
};

/// Where and how the code of a line goes on.
struct TailStart {
  Tail tail = Tail::kNone;
  std::size_t from = 0;  // offset in the line
};

/// Writes the fields of LINE (laid out in COLUMNS) before its operands or its text, and notes in
/// CARRY where the operands of a line with code went. PAD, when 0 or more, puts the operands that
/// many blanks past their column as an aligned table.
TailStart WriteCodeHead(std::string_view line, const LineInfo& info, const Columns& columns,
                        Column pad, const Layout& layout, Carry& carry, LineWriter& writer);

/// Moves to where the comment of a line goes, given that its code (if any) is written, and notes
/// in CARRY the comment, which started at input column INPUT.
void MoveToComment(const LineInfo& info, Column input, const Columns& columns, Carry& carry,
                   LineWriter& writer);

/// Lays out blocks of held lines.
class BlockLayout {
 public:
  explicit BlockLayout(const Layout& layout) : layout_(layout) {}

  /// Appends to OUT the LINES of one block laid out, each with its line end. TEXT is the input
  /// from the first of them on.
  void LayOut(std::span<const HeldLine> lines, std::string_view text, Carry& carry,
              std::string& out);

 private:
  /// Where the code of a line ends in scratch_.
  struct Rendered {
    std::size_t end = 0;
    Column column = 0;  // reached at its end
    bool empty = true;  // nothing of the line is written
  };

  /// A line whose operands may stand in an aligned table, by the column where their first field
  /// ended.
  struct FieldEnd {
    Columns::OperandSet set = Columns::kOthers;
    Column indent = 0;  // lines nested apart are laid out apart
    std::int32_t column = 0;
    std::size_t line = 0;
    Column reach = 0;            // where its mnemonic ends
    Column operands = 0;         // where its operands started
    bool shows_padding = false;  // its operands started after more than a blank, or blanks stood
                                 // together in its first field
    bool padded = false;         // the latter
    std::size_t table = 0;       // in tables_, with the others of its set, level and column
  };

  /// The lines of ends_ whose first fields ended in one column, of one set and level.
  struct Table {
    const FieldEnd* first = nullptr;  // tells the set, level and column
    Column left = 0;                  // where their operands started furthest left
    std::size_t members = 0;
    bool padding = false;  // a member started right of the others, or padded its first field
  };

  /// The columns of the block, but for the comments; marks aligned tables in pads_.
  Columns Measure(std::span<const HeldLine> lines);

  /// Marks in pads_ the lines of ends_ whose operands stand in aligned tables.
  void FindTables(const Columns& columns);

  /// Where a field written at COLUMN starts on a line that holds nothing before it.
  [[nodiscard]] Column Start(Column column) const;

  /// True if the mnemonic of INFO goes to COLUMN: no name or label reaches it.
  [[nodiscard]] static bool AtColumn(const LineInfo& info, Column column);

  /// The column that fits NEEDS (each one past the end of a field), at least BASE; a need that
  /// stands far beyond the rest is left out.
  [[nodiscard]] static Column Widen(std::vector<Column>& needs, Column base);

  const Layout& layout_;
  std::string scratch_;             // the code of the lines, written out
  std::vector<Rendered> rendered_;  // each line's part of scratch_
  std::vector<Column> pads_;        // each line's pad in an aligned table, -1 outside one
  std::vector<Column> needs_[Columns::kOperandSets];
  std::vector<std::size_t> members_;  // the lines with mnemonics that take a column
  std::vector<FieldEnd> ends_;
  std::vector<Table> tables_;
  // tables_ by a hash of their column, 1 up; 0 for none. Cleared for each block, so no wider
  // than needed: held, 2^32 lines would take far more memory than there is.
  std::vector<std::uint32_t> slots_;
};

}  // namespace sasm
