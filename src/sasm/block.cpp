#include "sasm/block.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace sasm {
namespace {

// A field more than this many columns past every other field of its block does not move the
// block's column: it overflows by one blank on its own line instead.
constexpr Column kOutlierGap = 8;

/// Appends TEXT, operands of an aligned table that started at input column COLUMN, as written but
/// for tabs outside strings and text literals, which become the blanks they stood for: the fields
/// keep their places as the operands move.
void AppendAligned(std::string_view text, Column column, int tab_width, LineWriter& writer) {
  if (text.find('\t') == std::string_view::npos) {
    writer.Append(text);  // the common case: nothing to change, and no byte loop to find that
    return;
  }
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (IsQuote(text[i])) {
      i = SkipString(text, i);
    } else if (text[i] == '<') {
      i = SkipTextLiteral(text, i);
    } else if (text[i] == '\t') {
      const std::string_view before = text.substr(copied, i - copied);
      writer.Append(before);
      column = AdvanceColumn(column, before, tab_width);
      const Column stop = (column / tab_width + 1) * tab_width;
      writer.AppendBlanks(static_cast<std::size_t>(stop - column));
      column = stop;
      copied = ++i;
    } else {
      ++i;
    }
  }
  writer.Append(text.substr(copied));
}

/// Writes the tail of LINE's code, which starts at START, when the whole line is at hand.
void WriteTail(std::string_view line, const LineInfo& info, TailStart start, int tab_width,
               OperandWriter& operands, LineWriter& writer) {
  const std::string_view tail = line.substr(start.from, info.code.end - start.from);
  switch (start.tail) {
    case Tail::kNone:
      break;
    case Tail::kOperands:
      if (info.even) {
        writer.Append(tail, static_cast<Column>(tail.size()));  // as written, a column a byte
      } else {
        operands.Write(tail, writer);
        operands.Finish();
      }
      break;
    case Tail::kText:
      writer.Append(tail);
      break;
    case Tail::kAligned:
      AppendAligned(tail, info.operand_column, tab_width, writer);
      break;
  }
}

/// The columns of the block, COLUMNS, for LINE at its level: COLUMNS themselves at level 0, else
/// SHIFTED made from them.
inline const Columns& ColumnsOf(const Columns& columns, const HeldLine& line, Columns& shifted) {
  return line.indent == 0 ? columns : shifted = columns.Shifted(line.indent);
}

}  // namespace

Columns Columns::Of(const Layout& layout) {
  Columns columns;
  columns.mnemonic = columns.definition = layout.mnemonic_column;
  std::fill(std::begin(columns.operands), std::end(columns.operands), layout.operand_column);
  columns.comment = layout.comment_column;
  return columns;
}

Columns Columns::Shifted(Column by) const {
  Columns shifted = *this;
  shifted.mnemonic += by;
  shifted.definition += by;
  std::transform(std::begin(shifted.operands), std::end(shifted.operands),
                 std::begin(shifted.operands), [by](Column column) { return column + by; });
  shifted.comment += by;
  shifted.indent += by;
  return shifted;
}

TailStart WriteCodeHead(std::string_view line, const LineInfo& info, const Columns& columns,
                        Column pad, const Layout& layout, Carry& carry, LineWriter& writer) {
  const std::string_view indent = line.substr(info.page_break, info.code.begin - info.page_break);
  switch (info.kind) {
    case LineKind::kAsWritten:
    case LineKind::kBracket:
      // Nesting places them at their level; else a preprocessor line keeps its indentation.
      if (layout.nest > 0) {
        writer.MoveTo(columns.indent);
      } else if (info.kind == LineKind::kAsWritten) {
        writer.Append(indent);
      }
      carry.as_written = true;
      carry.reference = -1;
      return {Tail::kText, info.code.begin};
    case LineKind::kContinuation:
      if (carry.as_written) {
        writer.Append(indent);
      } else {
        // The first continuation starts at the operands of the statement, or as far right of
        // them as it stood (aligned with a word of the line above); the ones after it keep their
        // places relative to it.
        if (carry.reference < 0) {
          carry.reference = carry.operand_input < 0
                                ? info.code_column
                                : std::min<Column>(carry.operand_input, info.code_column);
        }
        // Never in the first column, where it would read as a label or a name.
        writer.MoveExactlyTo(
            std::max<Column>(carry.operand_output + info.code_column - carry.reference, 1));
      }
      return {info.code.Empty() ? Tail::kNone : Tail::kText, info.code.begin};
    case LineKind::kCode:
      break;
    default:
      return {};
  }
  carry.as_written = false;
  carry.operand_input = info.operand_column;
  carry.reference = -1;
  if (!info.label2.Empty()) {
    writer.Append(info.label.In(line));
    writer.Append(' ');
    writer.Append(info.label2.In(line));
    writer.Append(',');
  } else if (info.plain) {
    writer.Append(info.label.In(line), info.name_width);
  } else {
    writer.Append(info.label.In(line));
  }
  if (info.mnemonic.Empty()) {
    carry.operand_output = Reach(writer.Now(), columns.operands[Columns::kOthers], layout);
    return {};
  }
  const bool section = info.group == Group::kSection;
  const Column operand_column = columns.OperandsOf(info);
  writer.MoveTo(section ? columns.indent : columns.MnemonicOf(info));
  if (!info.prefix.Empty()) {
    writer.Append(info.prefix.In(line));
    writer.Append(' ');
  }
  if (!info.mnemonic2.Empty()) {
    writer.Append(info.mnemonic.In(line));
    writer.Append(' ');
    writer.Append(info.mnemonic2.In(line));
  } else if (info.plain && info.prefix.Empty()) {
    writer.Append(info.mnemonic.In(line), info.word_width);
  } else {
    writer.Append(info.mnemonic.In(line));
  }
  if (info.operands.Empty()) {
    carry.operand_output = section ? writer.Now() + 1 : Reach(writer.Now(), operand_column, layout);
    return {};
  }
  if (section) {
    writer.Append(' ');
  } else {
    writer.MoveTo(operand_column);
  }
  if (pad >= 0) {
    writer.AppendBlanks(static_cast<std::size_t>(pad));
  }
  carry.operand_output = writer.Now();
  return {pad >= 0 ? Tail::kAligned : Tail::kOperands, info.operands.begin};
}

void MoveToComment(const LineInfo& info, Column input, const Columns& columns, Carry& carry,
                   LineWriter& writer) {
  if (!info.code.Empty()) {
    writer.MoveTo(columns.comment);
  } else if (info.kind == LineKind::kComment) {
    // A comment that stood under the comment of the line above stays under it.
    if (carry.comment_input >= 0 && carry.comment_input == input) {
      writer.MoveExactlyTo(carry.comment_output);
    } else if (input > 0) {
      writer.MoveTo(columns.mnemonic);
    }
  }
  carry.comment_input = input;
  carry.comment_output = writer.Now();
}

Column BlockLayout::Start(Column column) const {
  return column == 0 ? 0 : Reach(0, column, layout_);
}

bool BlockLayout::AtColumn(const LineInfo& info, Column column) {
  return info.label.Empty() || info.name_width < column;
}

Column BlockLayout::Widen(std::vector<Column>& needs, Column base) {
  std::erase_if(needs, [base](Column need) { return need <= base; });
  std::sort(needs.begin(), needs.end(), std::greater<>());
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const Column next = i + 1 < needs.size() ? needs[i + 1] : base;
    if (needs[i] - next <= kOutlierGap) {
      return needs[i];
    }
  }
  return base;
}

Columns BlockLayout::Measure(std::span<const HeldLine> lines) {
  Columns columns = Columns::Of(layout_);
  needs_[0].clear();
  members_.clear();
  bool named_data = false;
  bool named_structure = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineInfo& info = lines[i].info;
    if (info.kind != LineKind::kCode || info.mnemonic.Empty() || info.group == Group::kSection) {
      continue;
    }
    members_.push_back(i);
    if (info.group != Group::kInstruction && !info.label.Empty()) {
      needs_[0].push_back(info.name_width + 1);
      (info.structure ? named_structure : named_data) = true;
    }
  }
  if (members_.empty()) {
    return columns;
  }
  columns.definition = Widen(needs_[0], layout_.mnemonic_column);
  // A directive without a name stands under the named ones of its kind: a "db" that goes on with
  // a table under the table's "db", an "ENDS" under "SEGMENT", but a "dw" in a macro with the
  // mnemonics rather than under the "MACRO" after the macro's name.
  columns.named_data = named_data;
  columns.named_structure = named_structure;
  // The operands one blank past the longest directive or mnemonic of the lines that reach their
  // column, each set apart. A prefixed instruction ("lock xadd") does not move them: it overflows
  // on its own line.
  for (std::vector<Column>& needs : needs_) {
    needs.clear();
  }
  ends_.clear();
  bool padding = false;  // some line shows the padding that an aligned table needs
  for (const std::size_t i : members_) {
    const LineInfo& info = lines[i].info;
    const Column column = columns.MnemonicOf(info);
    if (info.operands.Empty() || !AtColumn(info, column)) {
      continue;
    }
    const Columns::OperandSet set = columns.OperandSetOf(info);
    const Column reach = Start(column) + info.word_width;
    if (info.prefix.Empty()) {
      needs_[set].push_back(reach + 1);
    }
    if (info.field_end >= 0) {
      ends_.push_back({set, lines[i].indent, info.field_end, i, reach, info.operand_column,
                       info.spaced || info.padded, info.padded});
      padding = padding || info.spaced || info.padded;
    }
  }
  for (std::size_t set = 0; set < Columns::kOperandSets; ++set) {
    columns.operands[set] = Widen(needs_[set], layout_.operand_column);
  }
  if (ends_.size() > 1 && padding) {
    FindTables(columns);
  }
  return columns;
}

void BlockLayout::FindTables(const Columns& columns) {
  // Lines of a set whose first fields ended in one column (at a comma, or at the end of a
  // single operand) make a table when they were padded to line up. They are gathered by a hash
  // of that column, which costs less than sorting them.
  constexpr std::size_t kNone = ~std::size_t{0};  // a line that cannot stand in a table
  std::size_t size = 4;
  while (size < ends_.size() * 2) {
    size *= 2;
  }
  slots_.assign(size, 0);
  tables_.clear();
  for (FieldEnd& end : ends_) {
    // A line whose mnemonic reaches its operand column cannot keep its operands' places.
    if (end.reach >= columns.operands[end.set]) {
      end.table = kNone;
      continue;
    }
    std::uint64_t hash = static_cast<std::uint64_t>(end.column) * 0x9E3779B97F4A7C15U;
    hash ^= static_cast<std::uint64_t>(end.indent) * 0xC2B2AE3D27D4EB4FU + end.set;
    for (std::size_t slot = (hash >> 32) & (size - 1);; slot = (slot + 1) & (size - 1)) {
      if (slots_[slot] == 0) {
        tables_.push_back({&end, end.operands});
        slots_[slot] = static_cast<std::uint32_t>(tables_.size());
        end.table = tables_.size() - 1;
        break;
      }
      Table& table = tables_[slots_[slot] - 1];
      if (table.first->column == end.column && table.first->set == end.set &&
          table.first->indent == end.indent) {
        table.left = std::min(table.left, end.operands);
        end.table = slots_[slot] - 1;
        break;
      }
    }
  }
  // A line belongs to its table when its operands started furthest left, or when it shows the
  // padding. A line that shows none ended there by chance.
  const auto member = [&](const FieldEnd& end) {
    return end.table != kNone && (end.operands == tables_[end.table].left || end.shows_padding);
  };
  for (FieldEnd& end : ends_) {
    if (member(end)) {
      Table& table = tables_[end.table];
      ++table.members;
      table.padding = table.padding || end.operands > table.left || end.padded;
    } else {
      end.table = kNone;  // left out of its table, and not asked again
    }
  }
  for (const FieldEnd& end : ends_) {
    if (end.table != kNone) {
      const Table& table = tables_[end.table];
      if (table.members > 1 && table.padding) {
        pads_[end.line] = end.operands - table.left;
      }
    }
  }
}

void BlockLayout::LayOut(std::span<const HeldLine> lines, std::string_view text, Carry& carry,
                         std::string& out) {
  // Each line's text, from its place in the input.
  const auto line_of = [&](const HeldLine& held) {
    return Slice(text, held.begin - lines[0].begin, held.begin - lines[0].begin + held.size);
  };
  pads_.assign(lines.size(), -1);
  Columns columns = Measure(lines);
  // The code of the lines goes to scratch_ first, and with it the line ends of the lines without
  // a comment, which are then done; the others wait for the column of their comments. Without
  // comments, all are done as they are written.
  const bool comments = std::any_of(
      lines.begin(), lines.end(), [](const HeldLine& held) { return !held.info.comment.Empty(); });
  rendered_.clear();
  OperandWriter operands;
  Columns shifted;
  needs_[0].clear();
  std::size_t scratch_end = 0;  // scratch_ keeps its size as room for the next block
  {
    LineWriter writer =
        comments ? LineWriter(scratch_, layout_, LineWriter::kScratch) : LineWriter(out, layout_);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const HeldLine& held = lines[i];
      const std::string_view line = line_of(held);
      const LineInfo& info = held.info;
      writer.AppendPageBreaks(Slice(line, 0, info.page_break));
      const TailStart start = WriteCodeHead(line, info, ColumnsOf(columns, held, shifted), pads_[i],
                                            layout_, carry, writer);
      WriteTail(line, info, start, layout_.tab_width, operands, writer);
      if (info.comment.Empty()) {
        writer.AppendLineEnd(BytesOf(held.line_end));
        if (comments) {
          rendered_.push_back({writer.Size(), 0, true});
        }
        continue;
      }
      rendered_.push_back({writer.Size(), writer.Now(), writer.Empty()});
      if (!info.code.Empty()) {
        needs_[0].push_back(rendered_.back().column - held.indent + 1);
      }
    }
    scratch_end = writer.Size();
  }
  if (!comments) {
    if (!lines.empty()) {
      carry.comment_input = -1;  // for a comment line after the block
    }
    return;
  }
  columns.comment = Widen(needs_[0], layout_.comment_column);
  std::size_t copied = 0;
  LineWriter writer(out, layout_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineInfo& info = lines[i].info;
    if (info.comment.Empty()) {
      continue;
    }
    if (i > 0 && lines[i - 1].info.comment.Empty()) {
      carry.comment_input = -1;
    }
    const Rendered& code = rendered_[i];
    writer.Append(Slice(scratch_, copied, code.end));
    copied = code.end;
    const std::string_view line = line_of(lines[i]);
    // Where a comment after code stood matters only to a comment line under it.
    const bool below = i + 1 == lines.size() || lines[i + 1].info.kind == LineKind::kComment;
    const Column input =
        below || info.code.Empty() ? CommentColumn(line, info, layout_.tab_width) : -1;
    writer.StartLine(code.column, code.empty);
    MoveToComment(info, input, ColumnsOf(columns, lines[i], shifted), carry, writer);
    writer.Append(info.comment.In(line));
    writer.AppendLineEnd(BytesOf(lines[i].line_end));
  }
  writer.Append(Slice(scratch_, copied, scratch_end));
  if (!lines.empty() && lines.back().info.comment.Empty()) {
    carry.comment_input = -1;
  }
}

}  // namespace sasm
