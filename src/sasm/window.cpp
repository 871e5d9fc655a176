#include "sasm/window.h"

#include <algorithm>
#include <iterator>

#include "common/paths.h"

namespace sasm {
namespace {

// Rule 2: a comment that stood this many columns past its code at most was put there, right after
// the code, rather than in a column.
constexpr Column kNearComment = 4;

/// Rule 1: a line whose mnemonic tells the mnemonic column: an instruction without a label, in
/// the base level of nesting, starting at COLUMN (its shift taken off).
bool TellsMnemonic(const HeldLine& held) {
  const LineInfo& info = held.info;
  return info.kind == LineKind::kCode && !held.after_comma && info.label.Empty() &&
         !info.mnemonic.Empty() && info.group == Group::kInstruction;
}

/// Moves the columns where INFO's fields stood SHIFT columns right, as if written there.
void ShiftFields(LineInfo& info, Column shift) {
  info.code_column = HeldColumn(info.code_column + shift);
  info.mnemonic_column = HeldColumn(info.mnemonic_column + shift);
  info.word_end = HeldColumn(info.word_end + shift);
  if (info.operand_column >= 0) {
    info.operand_column = HeldColumn(info.operand_column + shift);
  }
  if (info.field_end >= 0) {
    info.field_end = HeldColumn(info.field_end + shift);
  }
}

}  // namespace

Column WindowLayout::OnStop(Column column) const {
  const Column width = layout_.tab_width;
  return layout_.tabs ? (column + width - 1) / width * width : column;
}

void WindowLayout::FindBlocks(std::span<const HeldLine> lines) {
  blocks_.clear();
  std::size_t begin = 0;
  const auto add = [&](std::size_t end) {
    if (end > begin) {
      blocks_.push_back({begin, end, 0});
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (StandsAlone(lines[i].info.kind)) {
      add(i);
      begin = i + 1;
    } else if (lines[i].info.page_break > 0) {
      add(i);  // a new page starts a new block
      begin = i;
    }
  }
  add(lines.size());
}

void WindowLayout::LearnMnemonics(std::span<const HeldLine> lines) {
  tallies_.resize(blocks_.size());
  Tally window;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    Tally& tally = tallies_[b];
    tally.Clear();
    std::uint32_t unplaced = 0;  // lines that stood in the first column, and tell no column
    for (std::size_t i = blocks_[b].begin; i < blocks_[b].end; ++i) {
      if (!TellsMnemonic(lines[i])) {
        continue;
      }
      const bool base = layout_.nest > 0 ? levels_.Level(i) == 0 : levels_.Base(i);
      const Column column = lines[i].info.code_column - levels_.KnownShift(i);
      if (base && column > 0) {
        tally.Add(OnStop(column));
      } else if (base) {
        ++unplaced;
      }
    }
    // A block of its own tells the file its column with all its lines, as its output will: read
    // again, the same file's column comes out.
    blocks_[b].mnemonic = OwnMnemonicColumn(tally);
    if (blocks_[b].mnemonic >= 0) {
      window.Add(blocks_[b].mnemonic, static_cast<std::uint32_t>(tally.Total()) + unplaced);
    } else {
      window.Add(tally);
    }
  }
  const Column file = FileColumn(window);
  const Column fallback = file >= 0 ? file : layout_.mnemonic_column;
  mnemonics_.assign(lines.size(), layout_.mnemonic_column);
  for (Block& block : blocks_) {
    block.mnemonic = OnStop(block.mnemonic >= 0 ? block.mnemonic : fallback);
    std::fill(mnemonics_.begin() + static_cast<std::ptrdiff_t>(block.begin),
              mnemonics_.begin() + static_cast<std::ptrdiff_t>(block.end), block.mnemonic);
  }
}

Columns WindowLayout::BaseColumns(const Block& block) const {
  Columns columns = Columns::Of(layout_);
  const Column moved = block.mnemonic - layout_.mnemonic_column;
  columns.mnemonic = columns.definition = block.mnemonic;
  std::transform(std::begin(columns.operands), std::end(columns.operands),
                 std::begin(columns.operands),
                 [moved](Column operands) { return std::max<Column>(operands + moved, 0); });
  return columns;
}

void WindowLayout::NoteComments(std::span<HeldLine> lines, const HeldText& text) const {
  for (HeldLine& held : lines) {
    const LineInfo& info = held.info;
    if (info.comment.Empty() || StandsAlone(info.kind)) {
      continue;
    }
    const std::string_view line = text.Of(held);
    held.comment_input = CommentColumn(line, info, layout_.tab_width);
    if (!info.code.Empty()) {
      const std::string_view code = info.code.In(line);
      const Column code_end = AdvanceColumn(info.code_column, code, layout_.tab_width);
      held.code_end = code_end;
      held.comment_near = held.comment_input - code_end <= kNearComment;
      held.comment_padded = held.comment_input - code_end > 1;
    }
  }
}

void WindowLayout::KeepRowsWithMnemonics(std::span<HeldLine> block, const HeldText& text,
                                         Column mnemonic) {
  // x86inc's "const name, db ..." notes no column for its directive: no row stands under it.
  const auto names = [](const LineInfo& info) {
    return info.kind == LineKind::kCode && info.DefinesName() && !info.mnemonic.Empty() &&
           info.label2.Empty();
  };
  // Columns count from the level's indent: a line written left of it stood left of column 0,
  // and a directive there tells no column of the level's.
  bool named = false;     // a name's directive stood in the block, at its level
  Column directives = 0;  // the leftmost column where one did
  for (const HeldLine& held : block) {
    const LineInfo& info = held.info;
    const Column column = info.mnemonic_column - held.input_indent;
    if (names(info) && column >= 0) {
      directives = named ? std::min(directives, column) : column;
      named = true;
    }
  }
  bool below_name = false;      // a named table stands right above
  Column above = 0;             // where the directive of that name stood
  Column above_end = -1;        // and where the first field of its operands ended
  bool above_padded = false;    // and whether a row of it was padded, as a table is
  bool above_data = false;      // and whether it names data, which rows may hang under
  Column above_indent = -1;     // and where its level was written
  std::string_view above_word;  // and its directive, which the rows of its table repeat
  bool above_placed = false;    // and whether that directive stays in a column: after a name that
                                // fits before the mnemonic column
  for (HeldLine& held : block) {
    LineInfo& info = held.info;
    if (info.kind == LineKind::kComment) {
      continue;
    }
    const Column column = info.code_column - held.input_indent;
    const bool row = info.kind == LineKind::kCode && info.label.Empty() && !info.structure &&
                     (info.group == Group::kDefinition || info.group == Group::kRepeat);
    // A row that stood left of the names' directives goes to the mnemonic column. One that stood
    // off both that column and the directive of the name above is weighed from its directive: a
    // table written a few columns off goes on under its name, where read again it is one. Not
    // under a name that pushes its directive off the others' column: no table goes on from there.
    const bool to_mnemonics =
        row && column > 0 && ((named && column < directives) || column == mnemonic);
    const Column shift = row && above_placed && column != mnemonic ? above - column : 0;
    // A row of a list right under the directive of the name above, its first field ending where
    // that line's does, goes on with that name's table; the first row that does not ends it.
    // A table shows padding, and its rows repeat its directive: fields that end in one column by
    // chance make none.
    const std::string_view line = text.Of(held);
    const bool list = info.operands.In(line).find(',') != std::string_view::npos;
    const bool padded = info.spaced || info.padded;
    // A list under a name's list, repeating its directive.
    const bool repeats =
        list && below_name && common::EqualIgnoringAsciiCase(info.mnemonic.In(line), above_word);
    const bool in_table = repeats && above == directives && column + shift == above &&
                          info.field_end >= 0 && info.field_end + shift == above_end &&
                          (padded || above_padded);
    info.in_table = row && in_table;
    if (info.in_table && shift != 0) {
      ShiftFields(info, shift);  // measured as it will stand, as the table's own rows are
    }
    info.with_mnemonics = to_mnemonics && !in_table;
    // Only under data of its own level: a row nested deeper stands under the name by chance.
    info.hangs = row && below_name && column == above && !info.with_mnemonics && above_data &&
                 held.input_indent == above_indent;
    // Under that name's directive, its operands in another column than the name's would, by
    // chance, end where the name's do, and read again make a table.
    info.after_name = row && repeats && above_data && above_placed;
    if (names(info)) {
      below_name = true;
      above = info.mnemonic_column - held.input_indent;
      above_data = !info.structure;
      above_indent = held.input_indent;
      above_word = info.mnemonic.In(line);
      // A name that stays in the first column stands left of the level's indent. Whether the
      // name was padded is no sign: formatting pads it.
      above_placed = info.name_width + 1 - (held.name_stays ? held.indent : 0) <= mnemonic;
      above_end = list ? info.field_end : -1;
      above_padded = padded;
    } else if (info.in_table) {
      above_padded = above_padded || padded;
    } else if (info.hangs || info.after_name) {
      above_end = -1;  // a table goes on only from a named line or its rows
    } else {
      below_name = false;
    }
  }
}

void WindowLayout::KeepRowWithFields(HeldLine& held, bool in_structure) {
  LineInfo& info = held.info;
  if (in_structure && held.indent > 0 && info.kind == LineKind::kCode && info.label.Empty() &&
      info.group == Group::kDefinition && info.code_column == held.input_indent) {
    info.group = Group::kSection;
  }
}

void WindowLayout::LearnColumns(std::span<HeldLine> lines, const HeldText& text) {
  evidence_.resize(blocks_.size());
  kept_.resize(blocks_.size());
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    KeepRowsWithMnemonics(lines.subspan(blocks_[b].begin, blocks_[b].end - blocks_[b].begin), text,
                          blocks_[b].mnemonic);
    Evidence& own = evidence_[b];
    own.Clear();
    const bool alone = blocks_.size() == 1 && blocks_[b].end - blocks_[b].begin == 1;
    block_.Gather(lines.subspan(blocks_[b].begin, blocks_[b].end - blocks_[b].begin),
                  BaseColumns(blocks_[b]), alone, own);
    Kept& kept = kept_[b];
    kept.definition = KeptColumn(own.definition, alone);
    for (std::size_t set = 0; set < Columns::kOperandSets; ++set) {
      // Where more lines had their operands one blank past narrower words than padded, the padded
      // ones stray: they keep no column.
      kept.operands[set] =
          own.touching[set] > own.apart[set] ? -1 : KeptColumn(own.operands[set], alone);
    }
    kept.comment = KeptColumn(own.comment, alone);
  }
  LearnTouching();
}

void WindowLayout::LearnTouching() {
  // Only the blocks that may touch tell how the file's operands stand: those that keep no column
  // of their own, nor were padded more often than not. A block that was stays in a column, and
  // formatted again it would tell nothing else.
  const auto may_touch = [&](std::size_t b, std::size_t set) {
    const Evidence& own = evidence_[b];
    return kept_[b].operands[set] < 0 &&
           (own.apart[set] < 2 || own.apart[set] <= own.touching[set]);
  };
  std::uint32_t touching[Columns::kOperandSets] = {};
  std::uint32_t apart[Columns::kOperandSets] = {};
  std::uint32_t against[Columns::kOperandSets] = {};
  for (std::size_t set = 0; set < Columns::kOperandSets; ++set) {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (may_touch(b, set)) {
        touching[set] += evidence_[b].telling_touching[set];
        apart[set] += evidence_[b].telling_apart[set];
      }
      // A padded line speaks against it from any block: formatting lines up a block that kept
      // no column, which then keeps one, and pads its lines. A block that keeps a column pads
      // its lines too.
      against[set] += std::max<std::uint32_t>(evidence_[b].telling_apart[set],
                                              kept_[b].operands[set] >= 0 ? 1 : 0);
    }
  }
  const bool instructions = TouchesOperands(touching[Columns::kOthers], apart[Columns::kOthers]);
  for (std::size_t set = 0; set < Columns::kOperandSets; ++set) {
    // A set that no padded line speaks against goes as the instructions go.
    const bool touches =
        TouchesOperands(touching[set], apart[set]) || (against[set] == 0 && instructions);
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      kept_[b].touch[set] = touches && may_touch(b, set);
    }
  }
}

void WindowLayout::LayOut(std::span<HeldLine> lines, const HeldText& text, Carry& carry,
                          std::string& out) {
  FindBlocks(lines);
  LearnMnemonics(lines);
  levels_.Shift(lines, text, mnemonics_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    KeepRowWithFields(lines[i], levels_.InStructure(i));
  }
  levels_.Carry();
  NoteComments(lines, text);
  LearnColumns(lines, text);
  std::size_t next = 0;  // the first line not written yet
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const Block& block = blocks_[b];
    for (; next < block.begin; ++next) {
      WriteAlone(lines[next], text, carry, out);
    }
    block_.LayOut(lines.subspan(block.begin, block.end - block.begin), text, BaseColumns(block),
                  kept_[b], carry, out);
    next = block.end;
  }
  for (; next < lines.size(); ++next) {
    WriteAlone(lines[next], text, carry, out);
  }
}

Column WindowLayout::LongLineIndent(std::string_view head, LineInfo& info, bool ideal,
                                    bool after_comma) {
  // Its mnemonic goes to the options' column, which its body's indentation is learned from.
  return levels_.Next(head, info, ideal, after_comma, OnStop(layout_.mnemonic_column));
}

void WindowLayout::WriteAlone(const HeldLine& held, const HeldText& text, Carry& carry,
                              std::string& out) const {
  const std::string_view line = text.Of(held);
  const std::size_t start = out.size();
  switch (held.info.kind) {
    case LineKind::kPageBreak: {
      LineWriter writer(out, layout_);
      writer.AppendPageBreaks(line);
      break;
    }
    case LineKind::kBinary:
      out.append(line);
      break;
    case LineKind::kVerbatim:
      out.append(TrimRight(line));
      break;
    default:
      break;
  }
  if (out.size() == start && held.end_before == LineEnd::kCr && held.line_end == LineEnd::kLf) {
    out.append(line);  // emptied, the line would join the CR above into one CR LF
  }
  out.append(BytesOf(held.line_end));
  carry.comment_input = -1;
}

}  // namespace sasm
