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
#include "sasm/plan.h"
#include "sasm/reader.h"
#include "sasm/style.h"
#include "sasm/writer.h"

namespace sasm {

/// A line held until its block is laid out.
struct HeldLine {
  Position begin = 0;  // where the line stands in the input
  std::size_t size = 0;
  LineEnd line_end = LineEnd::kLf;
  LineEnd end_before = LineEnd::kLf;  // the line end of the line above it
  LineInfo info;
  Column indent = 0;            // the columns its level of nesting moves it right
  Column input_indent = 0;      // the same as the input stood: before tab stops rounded it
  bool name_stays = false;      // its label or name stays in the first column, nested or not
  Column comment_input = -1;    // where its comment stood, once the window has looked
  Column code_end = -1;         // where its code ended (with a comment), once the window has looked
  bool comment_padded = false;  // more than one column stood between its code and its comment
  bool comment_near = false;    // its comment stood right after its code, four columns at most
  bool ideal = false;           // it stands in TASM's IDEAL mode
  bool after_comma = false;     // the line above ended in a comma
  bool read_as_field = false;   // read again as a structure's field once its window was read
};

/// The input from the first of a run of held lines on, in which each finds its text by its place.
class HeldText {
 public:
  HeldText(std::string_view text, Position first) : text_(text), first_(first) {}

  /// The text of HELD, without its line end.
  [[nodiscard]] std::string_view Of(const HeldLine& held) const {
    return text_.substr(static_cast<std::size_t>(held.begin - first_), held.size);
  }

 private:
  std::string_view text_;
  Position first_;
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
  bool code_above = false;    // the line above had code too
  // Where the directive of the last name was written, for the rows that hang under it; -1 after
  // any other line with code.
  Column directive = -1;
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
  Column names = 0;   // where names that a directive defines start: nested as written, they move
  // Whether the block names data, and structure (PROC, SEGMENT): a directive without a name
  // stands under the named ones of its kind, or else with the mnemonics.
  bool named_data = false;
  bool named_structure = false;
  bool rows_with_mnemonics = false;  // names' directives stand in the mnemonic column

  /// The columns of a line alone: those of LAYOUT.
  static Columns Of(const Layout& layout);

  /// These columns moved BY columns right, for a line nested that deep. AS_WRITTEN when bodies keep
  /// their authors' indentation: the names of a body move with it and comments keep their column;
  /// else (-nest) comments move and names stay in the first column.
  [[nodiscard]] Columns Shifted(Column by, bool as_written) const;

  /// These columns with the directive or mnemonic of the line that INFO tells of at COLUMN: a
  /// directive's operands stay in their column when its word ends short of it, else they go as far
  /// right of it; an instruction's stand as far right of it as they stood.
  [[nodiscard]] Columns WithOwnColumn(const LineInfo& info, Column column) const;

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

  /// True if the operands of SET go one blank past each line's word, in no column (column 0).
  [[nodiscard]] bool Touches(OperandSet set) const { return operands[set] == 0; }

 private:
  /// True if the line that INFO tells of is a definition that stands with the named ones.
  [[nodiscard]] bool UnderNames(const LineInfo& info) const {
    return (info.group == Group::kDefinition || info.group == Group::kRepeat) &&
           (!info.label.Empty() ||
            (!info.with_mnemonics && (!rows_with_mnemonics || info.in_table) &&
             (info.structure ? named_structure : named_data)) ||
            (rows_with_mnemonics && info.after_name && named_data));
  }
};

/// Where the fields of the lines of a block stood, counting only the lines padded to reach them:
/// the columns the author chose. Names' directives count relative to the line's level, operands
/// by how far right of their own mnemonic they started, comments by their column.
struct Evidence {
  Tally definition;
  Tally operands[Columns::kOperandSets];
  Tally comment;
  // Of the lines whose words were narrower than the widest of their set, those whose operands
  // stood one blank after the word; and of all, those padded further.
  std::uint32_t touching[Columns::kOperandSets] = {};
  std::uint32_t apart[Columns::kOperandSets] = {};
  // The same, for the window's vote, of the lines whose words end short of where a column would
  // stand: one whose word reaches it stands one blank past it in a column too, padded or not.
  std::uint32_t telling_touching[Columns::kOperandSets] = {};
  std::uint32_t telling_apart[Columns::kOperandSets] = {};

  void Clear() {
    definition.Clear();
    for (std::size_t set = 0; set < Columns::kOperandSets; ++set) {
      operands[set].Clear();
      touching[set] = apart[set] = telling_apart[set] = telling_touching[set] = 0;
    }
    comment.Clear();
  }
};

/// The columns a block keeps because its author chose them, -1 where none is kept: a kept column
/// is not widened by a few lines that do not fit; they overflow alone. Operands are kept as an
/// offset from the column of their mnemonics.
struct Kept {
  Column definition = -1;
  Column operands[Columns::kOperandSets] = {-1, -1, -1};
  Column comment = -1;
  // Where no column is kept: the operands of the set one blank after their words, as the author of
  // the file wrote them throughout.
  bool touch[Columns::kOperandSets] = {};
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

  /// Adds to EVIDENCE where the fields of LINES, a block to lay out from BASE, stood; ALONE when
  /// the block is a line alone in its window.
  void Gather(std::span<const HeldLine> lines, const Columns& base, bool alone, Evidence& evidence);

  /// Appends to OUT the LINES of one block laid out from the columns BASE, keeping the columns
  /// KEPT, each with its line end.
  void LayOut(std::span<const HeldLine> lines, const HeldText& text, const Columns& base,
              const Kept& kept, Carry& carry, std::string& out);

 private:
  /// Where the code of a line ends in scratch_.
  struct Rendered {
    std::size_t end = 0;
    Column column = 0;     // reached at its end
    bool empty = true;     // nothing of the line is written
    Column operands = -1;  // where its operands were written, -1 for a line without
  };

  /// Rule 4: the column where the comment of HELD stays near its code, as its author put it: a
  /// preprocessor line's where it stood, a label's as far right of it (written to end at CODE_END)
  /// as it stood; -1 unless it stood short of the layout's comment column, and not in the block's
  /// KEPT one. ONE_COLUMN when all the end-of-line comments of the block, three or more, stood in
  /// one column.
  [[nodiscard]] Column NearComment(const HeldLine& held, Column kept, bool one_column,
                                   Column code_end) const;

  /// Rule 2: the column where the comment of HELD, whose code ends at CODE_END in the output,
  /// stays as far from its code as it stood, because the block's comment COLUMN is more than 24
  /// columns further and the comment stood right after the code or would pass column 100 there;
  /// -1 when it goes to that column.
  [[nodiscard]] Column CommentAfterCode(const HeldLine& held, std::string_view line,
                                        Column code_end, Column column) const;

  /// Rule 4: where the comment line I of LINES goes, which stood at input column INPUT, in a block
  /// of COLUMNS whose author kept the comment column KEPT (-1 for none): under the comment above
  /// it that it continues, under the operands it annotates, in the comment column it stood in, or
  /// with the code. EXACT becomes true when the column is to be reached exactly.
  [[nodiscard]] Column CommentLineColumn(std::span<const HeldLine> lines, const HeldText& text,
                                         std::size_t i, Column input, const Columns& columns,
                                         Column kept, const Carry& carry, bool& exact) const;

  /// Rule 1: true if a comment of LINES, whose code is written in rendered_, is padded to the
  /// comment column COLUMN: one that stands there right after its code would not tell it again.
  [[nodiscard]] bool PadsComment(std::span<const HeldLine> lines, const HeldText& text,
                                 Column column) const;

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
    Column written_reach = 0;    // where its mnemonic ended as written
  };

  /// The lines of ends_ whose first fields ended in one column, of one set and level.
  struct Table {
    const FieldEnd* first = nullptr;  // tells the set, level and column
    Column left = 0;                  // where their operands started furthest left
    Column reach = 0;                 // where their mnemonics ended furthest right, as written
    std::size_t members = 0;
    bool padding = false;   // a member started right of the others, or padded its first field
    bool one_reach = true;  // its members' mnemonics ended in one column, as written and laid out
  };

  /// The columns of the block from BASE and KEPT, but for the comments; marks aligned tables in
  /// pads_.
  Columns Measure(std::span<const HeldLine> lines, const HeldText& text, const Columns& base,
                  const Kept& kept);

  /// Notes the members of LINES (FindMembers()) and gives the column of the names' directives, from
  /// KEPT (-1 for none) or BASE, as Measure() lays them out.
  [[nodiscard]] Column DefinitionColumn(std::span<const HeldLine> lines, Columns& columns,
                                        Column kept, Column base);

  /// Rule 1: adds to EVIDENCE how many lines of touch_lines_ had their operands one blank past
  /// their words where a column from BASE would have padded them, and how many were padded further.
  void CountTouching(const Columns& base, Evidence& evidence);

  /// Notes in members_ the lines with mnemonics that take a column, in needs_[0] what the names
  /// need, and in COLUMNS whether the block names data and structure.
  void FindMembers(std::span<const HeldLine> lines, Columns& columns);

  /// Rule 2: notes in owns_ the directive or mnemonic column of the names and labels of LINES too
  /// long for its column in COLUMNS that their author padded, next to each other, to one of their
  /// own:
  /// they overflow together to it rather than each alone. Only a column that is written as it
  /// stood (on a tab stop, with -tabs): moved, it would tell another column again.
  void FindOwnColumns(std::span<const HeldLine> lines, const Columns& columns);

  /// Notes in lefts_ where the operands of the aligned table of each line of members_ started (-1
  /// outside one), COLUMNS telling each line's set.
  void NoteTableLefts(std::span<const HeldLine> lines, const Columns& columns);

  /// Marks in pads_ the lines of ends_ whose operands stand in aligned tables.
  void FindTables(const Columns& columns);

  /// The input columns where the fields of a line's operands after the first started, and
  /// whether blanks stood together (or a tab) before each.
  struct Tokens {
    std::vector<Column> starts;
    std::vector<bool> padded;
  };

  /// Notes the Tokens of LINE, of which INFO tells; none when no blanks stand together in it.
  void NoteTokens(std::string_view line, const LineInfo& info, Tokens& tokens) const;

  /// Rule 7: marks in pads_ (as 0) the lines of LINES, laid out in COLUMNS, whose operands hold a
  /// column made by hand with the line above or below.
  void KeepHandColumns(std::span<const HeldLine> lines, const HeldText& text,
                       const Columns& columns);

  /// Gathers the lines of ends_ into tables_, each line's table in its table (kNoTable when it
  /// stands in none); with COLUMNS, leaves out lines whose mnemonic reaches their operand column.
  void GroupTables(const Columns* columns);

  static constexpr std::size_t kNoTable = ~std::size_t{0};

  /// Where a field written at COLUMN starts on a line that holds nothing before it.
  [[nodiscard]] Column Start(Column column) const;

  /// True if the mnemonic of HELD goes to COLUMN, counted from its level: no name or label reaches
  /// it.
  [[nodiscard]] static bool AtColumn(const HeldLine& held, Column column);

  /// The column that fits NEEDS (each one past the end of a field), at least BASE; a need that
  /// stands far beyond the rest is left out.
  [[nodiscard]] static Column Widen(std::vector<Column>& needs, Column base);

  /// Rule 1: Widen() from the column KEPT when that still pads a line of NEEDS to it; else (and
  /// when none is kept) Widen() from BASE, as for a block whose author kept no column.
  /// A need counted negative belongs to a line that overflowed the kept column as written: it
  /// widens no kept column (rule 2), only the default one.
  [[nodiscard]] Column KeepOrWiden(std::vector<Column>& needs, Column kept, Column base,
                                   bool all_fitted = false);

  const Layout& layout_;
  std::string scratch_;             // the code of the lines, written out
  std::vector<Rendered> rendered_;  // each line's part of scratch_
  std::vector<Column> pads_;        // each line's pad in an aligned table, -1 outside one
  std::vector<Column> lefts_;       // each line's table's left input column, -1 outside one
  // A line that tells whether operands touch their words, as Gather() notes it.
  struct TouchLine {
    Columns::OperandSet set = Columns::kOthers;
    Column width = 0;   // of its word
    Column offset = 0;  // of its operands (or its table's) from its word
    Column reach = 0;   // where its word will end
    [[nodiscard]] bool Padded() const { return offset > width + 1; }
  };
  std::vector<TouchLine> touch_lines_;
  std::vector<Column> owns_;  // each line's directive column of its own, -1 for none
  std::vector<Tally> stood_;  // the columns where each table's mnemonics stood
  std::vector<Column> scratch_needs_;
  std::vector<Column> comment_needs_;  // what the comments need, kept while a column is tried
  Tokens tokens_[2];
  Column kept_definition_ = -1;  // while FindMembers() gathers what names need for Measure()
  std::vector<Column> needs_[Columns::kOperandSets];
  std::vector<std::size_t> members_;  // the lines with mnemonics that take a column
  std::vector<FieldEnd> ends_;
  std::vector<Table> tables_;
  std::vector<std::size_t> last_member_;  // while grouping, each table's last member in ends_
  std::vector<bool> near_;                // each line of ends_ has a member of its table near
  // tables_ by a hash of their column, 1 up; 0 for none. Cleared for each block, so no wider
  // than needed: held, 2^32 lines would take far more memory than there is.
  std::vector<std::uint32_t> slots_;
};

}  // namespace sasm
