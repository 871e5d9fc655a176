// A window of held lines: the blocks of a stretch of the input and the lines between them, laid out
// together, so that what the author kept across blocks (columns, the indentation of bodies) can be
// learned before any of them is written.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sasm/block.h"
#include "sasm/levels.h"
#include "sasm/plan.h"
#include "sasm/style.h"

namespace sasm {

/// Lays out windows of held lines, one after another: the levels of nesting go on from window to
/// window, the columns are learned anew in each.
class WindowLayout {
 public:
  explicit WindowLayout(const Layout& layout) : layout_(layout), block_(layout), levels_(layout) {}

  /// Reads which bodies the LINES of a window stand in, before LayOut(): a line in a structure is
  /// read again as a field, and marked so.
  void ReadLevels(std::span<HeldLine> lines, const HeldText& text) {
    levels_.Structure(lines, text);
  }

  /// Appends to OUT the LINES of one window, read by ReadLevels(), laid out, each with its line
  /// end: runs of code lines as blocks, the others (blank lines, page breaks, padding, COMMENT
  /// lines) alone.
  void LayOut(std::span<HeldLine> lines, const HeldText& text, Carry& carry, std::string& out);

  /// True if the next line, after the lines laid out, stands in the body of a structure.
  [[nodiscard]] bool InStructure() const { return levels_.InStructure(); }

  /// The columns a line too long to hold, of which INFO tells, is nested; moves the levels on.
  /// IDEAL in TASM's IDEAL mode, AFTER_COMMA when the line above ended in a comma.
  [[nodiscard]] Column LongLineIndent(std::string_view head, LineInfo& info, bool ideal,
                                      bool after_comma);

 private:
  /// A run of code lines of the window, laid out together.
  struct Block {
    std::size_t begin = 0;
    std::size_t end = 0;
    Column mnemonic = 0;
  };

  /// COLUMN as the output reaches it: with tabs, the tab stop at or right of it. Columns are
  /// learned so, for the output, read again, to tell the same columns.
  [[nodiscard]] Column OnStop(Column column) const;

  /// Finds the blocks of LINES.
  void FindBlocks(std::span<const HeldLine> lines);

  /// Rule 1: the mnemonic column of each block, from where the lines of the block and of the window
  /// that stand in the base level put their mnemonics.
  void LearnMnemonics(std::span<const HeldLine> lines);

  /// The columns a block is laid out from, given its mnemonic column.
  [[nodiscard]] Columns BaseColumns(const Block& block) const;

  /// Notes where the comments of LINES stood, and whether they were padded to stand there.
  void NoteComments(std::span<HeldLine> lines, const HeldText& text) const;

  /// Rule 3: a nameless row of a structure nested as written, HELD, that stood in the column of
  /// the fields' names stays there, its operands one blank after it.
  static void KeepRowWithFields(HeldLine& held, bool in_structure);

  /// Rule 1: the columns each block keeps, from where its lines put their fields.
  void LearnColumns(std::span<HeldLine> lines, const HeldText& text);

  /// Rule 1: notes in kept_ the sets whose operands go one blank past their words in the blocks
  /// that keep no column, where the author of the window wrote them so.
  void LearnTouching();

  /// Rule 6: the nameless data rows of BLOCK that stood in its MNEMONIC column or left of its
  /// names' directives stay with its mnemonics rather than going under the directives.
  /// A row of a list right under a name's table goes on with it.
  static void KeepRowsWithMnemonics(std::span<HeldLine> block, const HeldText& text,
                                    Column mnemonic);

  /// Writes LINE, which ends a block, as it stands or emptied of its blanks.
  void WriteAlone(const HeldLine& held, const HeldText& text, Carry& carry, std::string& out) const;

  const Layout& layout_;
  BlockLayout block_;
  Levels levels_;
  std::vector<Block> blocks_;
  std::vector<Tally> tallies_;      // of each block
  std::vector<Column> mnemonics_;   // of each line, its block's mnemonic column
  std::vector<Evidence> evidence_;  // of each block
  std::vector<Kept> kept_;          // of each block
};

}  // namespace sasm
