#include "sasm/block.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>

namespace sasm {
namespace {

// A field more than this many columns past every other field of its block does not move the
// block's column: it overflows by one blank on its own line instead.
constexpr Column kOutlierGap = 8;

// Rule 2: a comment keeps its distance from its code rather than move further right than this to
// the block's comment column, when it stood right after the code or the column would take its line
// past kWideLine.
constexpr Column kFarComment = 24;
constexpr Column kWideLine = 100;

// Rule 7: the members of an aligned table stand this many lines apart at most: a line whose
// field ends in a table's column further from all its members ended there by chance.
constexpr std::size_t kTableGap = 3;

/// True if HELD is a preprocessor line kept as written (without -nest) or a label alone, whose
/// comment may stay near it.
bool MayKeepCommentNear(const HeldLine& held, const Layout& layout) {
  const LineInfo& info = held.info;
  return (info.kind == LineKind::kAsWritten && layout.nest <= 0) ||
         (info.kind == LineKind::kCode && info.mnemonic.Empty() && !info.label.Empty() &&
          info.label2.Empty());
}

/// Rule 4: true if the comment of HELD stays near its code: a preprocessor line's or a label's
/// comment that stood short of the layout's comment column.
bool KeepsCommentNear(const HeldLine& held, const Layout& layout) {
  return MayKeepCommentNear(held, layout) && held.comment_input >= 0 &&
         held.comment_input < layout.comment_column;
}

/// Rule 1: true if the comment of HELD tells, and is placed by, the comment column of its block:
/// that of an instruction, data or a continuation line, and the others' that do not stay near.
bool TellsComment(const HeldLine& held, const Layout& layout) {
  const LineInfo& info = held.info;
  return !info.comment.Empty() && !info.code.Empty() && !KeepsCommentNear(held, layout);
}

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

/// The beginning of OPERANDS whose fields keep their places when AppendAligned() writes them
/// anywhere: up to the first string or text literal that holds a tab, which stays a tab, as wide as
/// the column it comes to needs.
std::string_view KeepsPlaces(std::string_view operands) {
  for (std::size_t i = 0; i < operands.size();) {
    if (!IsQuote(operands[i]) && operands[i] != '<') {
      ++i;
      continue;
    }
    const std::size_t end =
        IsQuote(operands[i]) ? SkipString(operands, i) : SkipTextLiteral(operands, i);
    if (operands.substr(i, end - i).find('\t') != std::string_view::npos) {
      return operands.substr(0, i);
    }
    i = end;
  }
  return operands;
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
        break;
      }
      operands.Write(tail, writer);
      operands.Finish();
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
inline const Columns& ColumnsOf(const Columns& columns, const HeldLine& line, const Layout& layout,
                                Columns& shifted) {
  return line.indent == 0 ? columns : shifted = columns.Shifted(line.indent, layout.nest <= 0);
}

}  // namespace

Columns Columns::Of(const Layout& layout) {
  Columns columns;
  columns.mnemonic = columns.definition = layout.mnemonic_column;
  std::fill(std::begin(columns.operands), std::end(columns.operands), layout.operand_column);
  columns.comment = layout.comment_column;
  return columns;
}

Columns Columns::Shifted(Column by, bool as_written) const {
  Columns shifted = *this;
  shifted.mnemonic += by;
  shifted.definition += by;
  std::transform(std::begin(shifted.operands), std::end(shifted.operands),
                 std::begin(shifted.operands), [by](Column column) { return column + by; });
  if (as_written) {
    shifted.names += by;
  } else {
    shifted.comment += by;
  }
  shifted.indent += by;
  return shifted;
}

Columns Columns::WithOwnColumn(const LineInfo& info, Column column) const {
  Columns moved = *this;
  if (!UnderNames(info)) {
    // Its operands stand as far right of it as they stood, or touch it as they did: the block's
    // column, which the run stands apart from, may move when it is formatted again.
    moved.mnemonic = column;
    moved.operands[kOthers] = info.spaced ? column + info.operand_column - info.mnemonic_column : 0;
    return moved;
  }
  moved.definition = column;
  for (const OperandSet set : {kDefinitions, kRepeats}) {
    if (column + info.word_width >= operands[set]) {
      moved.operands[set] += column - definition;
    }
  }
  return moved;
}

TailStart WriteCodeHead(std::string_view line, const LineInfo& info, const Columns& columns,
                        Column pad, const Layout& layout, Carry& carry, LineWriter& writer) {
  const std::string_view indent = line.substr(info.page_break, info.code.begin - info.page_break);
  switch (info.kind) {
    case LineKind::kAsWritten:
    case LineKind::kBracket:
      // Nesting places them at their level; else a preprocessor line keeps its indentation.
      if (layout.nest > 0 && !info.in_place) {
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
  // A name in a body nested as written moves with the body, but for one in the first column,
  // which may name only there ("main PROC", "msg endp").
  if (!info.label.Empty() && columns.names > 0 && !info.first_column &&
      (info.field || line[info.label.end - 1] != ':')) {
    writer.MoveTo(columns.names);
  }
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
  // Rule 6: a row under a name's directive stays there, though the name pushed it off the column.
  if (info.hangs && carry.directive >= 0) {
    writer.MoveExactlyTo(carry.directive);
  } else {
    writer.MoveTo(section ? columns.indent : columns.MnemonicOf(info));
    carry.directive = info.DefinesName() ? writer.Now() : -1;
  }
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

bool BlockLayout::AtColumn(const HeldLine& held, Column column) {
  // A name that stays in the first column stands left of the line's indent, as in FindMembers().
  return held.info.label.Empty() ||
         held.info.name_width - (held.name_stays ? held.indent : 0) < column;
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

Column BlockLayout::KeepOrWiden(std::vector<Column>& needs, Column kept, Column base,
                                bool all_fitted) {
  if (kept >= 0) {
    // Widened from the kept column by the lines that fitted it as written (all of them, or all but
    // those far beyond the rest), it must still pad a line to it: one that stands there unpadded
    // would not tell it when formatted again.
    scratch_needs_.clear();
    std::copy_if(needs.begin(), needs.end(), std::back_inserter(scratch_needs_),
                 [](Column need) { return need > 0; });
    const Column column =
        all_fitted
            ? std::max(kept, scratch_needs_.empty()
                                 ? kept
                                 : *std::max_element(scratch_needs_.begin(), scratch_needs_.end()))
            : Widen(scratch_needs_, kept);
    if (std::any_of(needs.begin(), needs.end(),
                    [column](Column need) { return need > 0 && need < column; })) {
      return column;
    }
  }
  for (Column& need : needs) {
    need = std::abs(need);
  }
  return Widen(needs, base);
}

void BlockLayout::FindMembers(std::span<const HeldLine> lines, Columns& columns) {
  needs_[0].clear();
  members_.clear();
  columns.named_data = columns.named_structure = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineInfo& info = lines[i].info;
    if (info.kind != LineKind::kCode || info.mnemonic.Empty() || info.group == Group::kSection) {
      continue;
    }
    members_.push_back(i);
    if (info.DefinesName()) {
      const bool overflowed =
          kept_definition_ >= 0 && info.mnemonic_column - lines[i].input_indent > kept_definition_;
      // The column is counted from the line's indent, which a name that stays in the first
      // column stands left of.
      const Column need =
          std::max<Column>(info.name_width + 1 - (lines[i].name_stays ? lines[i].indent : 0), 1);
      needs_[0].push_back(overflowed ? -need : need);
      // A directive without a name stands under the named ones of its kind: a "db" that goes on
      // with a table under the table's "db", an "ENDS" under "SEGMENT", but a "dw" in a macro
      // with the mnemonics rather than under the "MACRO" after the macro's name.
      (info.structure ? columns.named_structure : columns.named_data) = true;
    }
  }
}

void BlockLayout::FindOwnColumns(std::span<const HeldLine> lines, const Columns& columns) {
  owns_.assign(lines.size(), -1);
  const auto stood = [&lines](std::size_t i) {
    return lines[i].info.mnemonic_column - lines[i].input_indent;
  };
  const auto candidate = [&](std::size_t i) {
    const LineInfo& info = lines[i].info;
    return info.kind == LineKind::kCode && !info.label.Empty() && !info.mnemonic.Empty() &&
           info.label2.Empty() && info.group != Group::kSection && lines[i].indent == 0 &&
           stood(i) > columns.MnemonicOf(info) && info.name_width < stood(i) &&
           Start(stood(i)) == stood(i);
  };
  std::size_t first = 0;
  std::size_t count = 0;   // the run of candidates from FIRST that stood in one column
  bool padded = false;     // one of them was padded to it
  bool overflows = false;  // one of them needs it
  const auto close = [&](std::size_t end) {
    if (count >= 2 && padded && overflows) {
      for (std::size_t k = first; k < end; ++k) {
        if (lines[k].info.kind != LineKind::kComment) {
          owns_[k] = stood(k);
        }
      }
    }
    count = 0;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].info.kind == LineKind::kComment) {
      continue;
    }
    if (!candidate(i)) {
      close(i);
      continue;
    }
    // Names' directives and labels' instructions take columns of their own kinds.
    if (count == 0 || stood(i) != stood(first) ||
        lines[i].info.DefinesName() != lines[first].info.DefinesName()) {
      close(i);
      first = i;
      padded = overflows = false;
    }
    ++count;
    padded = padded || lines[i].info.mnemonic_padded;
    overflows = overflows || lines[i].info.name_width + 1 > columns.MnemonicOf(lines[i].info);
  }
  close(lines.size());
}

void BlockLayout::NoteTableLefts(std::span<const HeldLine> lines, const Columns& columns) {
  // The operands of an aligned table started where its leftmost ones did; the others were padded
  // to line up within it.
  ends_.clear();
  for (const std::size_t i : members_) {
    const LineInfo& info = lines[i].info;
    if (!info.operands.Empty() && info.field_end >= 0) {
      ends_.push_back({columns.OperandSetOf(info), lines[i].indent, info.field_end, i, 0,
                       info.operand_column, info.spaced || info.padded, info.padded, 0,
                       info.word_end});
    }
  }
  lefts_.assign(lines.size(), -1);
  if (ends_.size() > 1) {
    GroupTables(nullptr);
    // A table tells where its operands started from the members whose mnemonics stood where more
    // than half of its members' did: one off that column (after a label) tells its own.
    stood_.resize(tables_.size());
    for (Tally& tally : stood_) {
      tally.Clear();
    }
    for (const FieldEnd& end : ends_) {
      if (end.table != kNoTable) {
        stood_[end.table].Add(lines[end.line].info.mnemonic_column);
      }
    }
    for (const FieldEnd& end : ends_) {
      if (end.table == kNoTable) {
        continue;
      }
      const Table& table = tables_[end.table];
      const Tally::Top shared = stood_[end.table].Most();
      if (table.members > 1 && table.padding && shared.count * 2 > stood_[end.table].Total() &&
          lines[end.line].info.mnemonic_column == shared.column) {
        lefts_[end.line] = table.left;
      }
    }
  }
}

Column BlockLayout::DefinitionColumn(std::span<const HeldLine> lines, Columns& columns, Column kept,
                                     Column base) {
  kept_definition_ = kept;
  FindMembers(lines, columns);
  kept_definition_ = -1;
  // With tabs, at the tab stop it is written at: a name that ends short of that stop fits, and
  // one far past it is weighed from there, as it will be when formatted again.
  return Start(KeepOrWiden(needs_[0], kept < 0 ? kept : Start(kept), base));
}

void BlockLayout::Gather(std::span<const HeldLine> lines, const Columns& base, bool alone,
                         Evidence& evidence) {
  Columns columns = base;
  FindMembers(lines, columns);
  for (const std::size_t i : members_) {
    const HeldLine& held = lines[i];
    const LineInfo& info = held.info;
    if (info.DefinesName() && info.mnemonic_padded) {
      evidence.definition.Add(info.mnemonic_column - held.input_indent);
    }
  }
  // Where the names' directives will stand, as Measure() will find.
  const Column definition =
      DefinitionColumn(lines, columns, KeptColumn(evidence.definition, alone), base.definition);
  // Names' operands tell their column only where their names fit before their directives.
  columns.definition = definition;
  NoteTableLefts(lines, columns);
  // An offset counts from where the set's first line's mnemonic will stand, as Measure() counts
  // it: a "times" with the mnemonics, under names' "times", tells none.
  Column stands[Columns::kOperandSets] = {-1, -1, -1};
  bool name_at_column = false;  // the last name's directive goes to its column: rows hang there
  // A nameless row under the names takes their operands or, where the names' directives come to
  // stand in the mnemonic column, the mnemonics': which is not known yet, so it tells neither.
  const auto row = [](const LineInfo& info) {
    return info.label.Empty() && !info.in_table && (!info.with_mnemonics || info.after_name) &&
           (info.group == Group::kDefinition || info.group == Group::kRepeat);
  };
  touch_lines_.clear();
  for (const std::size_t i : members_) {
    const HeldLine& held = lines[i];
    const LineInfo& info = held.info;
    const Column column = columns.MnemonicOf(info);
    if (info.DefinesName()) {
      name_at_column = AtColumn(held, column);
    }
    // A row that hangs under a name its column could not hold stands off the column too.
    if (info.operands.Empty() || !AtColumn(held, column) || (info.hangs && !name_at_column)) {
      continue;
    }
    const Columns::OperandSet set = columns.OperandSetOf(info);
    if (!row(info) && info.label2.Empty() && info.prefix.Empty()) {
      touch_lines_.push_back(
          {set, info.word_width,
           (lefts_[i] >= 0 ? lefts_[i] : info.operand_column) - info.mnemonic_column,
           Start(column) + info.word_width});
    }
    Column& stand = stands[set];
    if (stand < 0) {
      stand = column;
    }
    // A directive one blank after its name, off the directive column, stood where the name
    // pushed it, and will stand there again: its operands tell no column. Nor do those of
    // x86inc's "const name,", whose directive's column is not noted.
    const bool pushed = info.DefinesName() && !info.mnemonic_padded &&
                        info.mnemonic_column - held.input_indent != definition;
    if (pushed || !info.label2.Empty() || column != stand || row(info)) {
      continue;
    }
    // A table that starts one blank past its word stands in no column, as a line there does.
    if (lefts_[i] >= 0) {
      if (lefts_[i] - info.mnemonic_column > info.word_width + 1) {
        evidence.operands[set].Add(lefts_[i] - info.mnemonic_column);
      }
    } else if (info.spaced) {
      evidence.operands[set].Add(info.operand_column - info.mnemonic_column);
    }
  }
  CountTouching(base, evidence);
  for (const HeldLine& held : lines) {
    // Only comments after instructions and data tell the comment column: those after labels and
    // preprocessor lines may stay near them.
    if (held.comment_padded && TellsComment(held, layout_)) {
      evidence.comment.Add(held.comment_input - (layout_.nest > 0 ? held.indent : 0));
    }
  }
}

void BlockLayout::CountTouching(const Columns& base, Evidence& evidence) {
  // Whether operands stand in a column or one blank past their words is told by the lines whose
  // operands stood one blank past words narrower than another's that stood so, short of where any
  // line was padded to: in a column, they would have been padded too.
  constexpr Column kNone = std::numeric_limits<Column>::max();
  Column nearest[Columns::kOperandSets] = {kNone, kNone, kNone};  // the least padded offset
  Column widest[Columns::kOperandSets] = {0, 0, 0};  // the widest word one blank before operands
  // For the window, where a column would stand: a line whose word reaches it stands one blank
  // past it in a column too, padded or not, and tells nothing; formatted, it stands so.
  Column column[Columns::kOperandSets] = {0, 0, 0};
  for (std::size_t set = 0; set < Columns::kOperandSets; ++set) {
    scratch_needs_.clear();
    for (const TouchLine& line : touch_lines_) {
      if (line.set == set) {
        scratch_needs_.push_back(line.reach + 1);
      }
    }
    // As Measure() widens it from the options' column, far outliers overflowing alone.
    column[set] = Widen(scratch_needs_, base.operands[set]);
  }
  const auto tells = [&column](const TouchLine& line) { return line.reach + 1 < column[line.set]; };
  Column nearest_telling[Columns::kOperandSets] = {kNone, kNone, kNone};
  Column widest_read[Columns::kOperandSets] = {0, 0, 0};  // counting those that tell nothing
  for (const TouchLine& line : touch_lines_) {
    if (line.Padded()) {
      nearest[line.set] = std::min(nearest[line.set], line.offset);
    } else {
      widest[line.set] = std::max(widest[line.set], line.width);
    }
    if (line.Padded() && tells(line)) {
      nearest_telling[line.set] = std::min(nearest_telling[line.set], line.offset);
    } else {
      widest_read[line.set] = std::max(widest_read[line.set], line.width);
    }
  }
  for (const TouchLine& line : touch_lines_) {
    if (line.Padded()) {
      ++evidence.apart[line.set];
      evidence.telling_apart[line.set] += tells(line) ? 1 : 0;
    } else {
      if (line.width < widest[line.set] && line.offset < nearest[line.set]) {
        ++evidence.touching[line.set];
      }
      if (tells(line) && line.width < widest_read[line.set] &&
          line.offset < nearest_telling[line.set]) {
        ++evidence.telling_touching[line.set];
      }
    }
  }
}

Columns BlockLayout::Measure(std::span<const HeldLine> lines, const HeldText& text,
                             const Columns& base, const Kept& kept) {
  Columns columns = base;
  const Column definition = DefinitionColumn(lines, columns, kept.definition, base.definition);
  if (members_.empty()) {
    owns_.assign(lines.size(), -1);
    KeepHandColumns(lines, text, columns);  // a block of sections may hold some
    return columns;
  }
  columns.definition = definition;
  FindOwnColumns(lines, columns);
  // A row under the names stands with the mnemonics as well, and read again would be taken to
  // stand with them: so it does, with their operands, unless it goes on with a table.
  columns.rows_with_mnemonics = columns.definition == columns.mnemonic;
  // The operands one blank past the longest directive or mnemonic of the lines that reach their
  // column, each set apart. A prefixed instruction ("lock xadd") does not move them: it overflows
  // on its own line.
  for (std::vector<Column>& needs : needs_) {
    needs.clear();
  }
  NoteTableLefts(lines, columns);
  ends_.clear();
  bool padding = false;  // some line shows the padding that an aligned table needs
  Column reaches[Columns::kOperandSets] = {-1, -1, -1};  // where each set's mnemonics stand
  for (const std::size_t i : members_) {
    const LineInfo& info = lines[i].info;
    const Column column = columns.MnemonicOf(info);
    // A line with a directive column of its own has operands apart from the block's too.
    if (info.operands.Empty() || !AtColumn(lines[i], column) || owns_[i] >= 0) {
      continue;
    }
    const Columns::OperandSet set = columns.OperandSetOf(info);
    if (reaches[set] < 0) {
      reaches[set] = column;
    }
    const Column reach = Start(column) + info.word_width;
    // Rule 2: a line whose operands stood beyond the kept column overflows alone: a long mnemonic
    // its author let overflow widens no kept column.
    // A member of an aligned table started where the table did.
    const Column started = lefts_[i] >= 0 ? lefts_[i] : info.operand_column;
    const bool overflowed =
        kept.operands[set] >= 0 && started - info.mnemonic_column > kept.operands[set];
    if (info.prefix.Empty()) {
      needs_[set].push_back(overflowed ? -(reach + 1) : reach + 1);
    }
    if (info.field_end >= 0) {
      ends_.push_back({set, lines[i].indent, info.field_end, i, reach, info.operand_column,
                       info.spaced || info.padded, info.padded, 0, info.word_end});
      padding = padding || info.spaced || info.padded;
    }
  }
  for (std::size_t set = 0; set < Columns::kOperandSets; ++set) {
    // An offset kept from where the set's mnemonics stand.
    const Column at =
        kept.operands[set] < 0 || reaches[set] < 0 ? -1 : Start(reaches[set]) + kept.operands[set];
    // On its tab stop, where the writer puts it: a pushed directive weighs whether it reaches
    // the column where the operands will stand.
    columns.operands[set] = Start(KeepOrWiden(needs_[set], at, base.operands[set]));
    if (kept.touch[set]) {
      columns.operands[set] = 0;  // one blank past each line's word
    }
  }
  if (ends_.size() > 1 && padding) {
    FindTables(columns);
  }
  KeepHandColumns(lines, text, columns);
  return columns;
}

void BlockLayout::NoteTokens(std::string_view line, const LineInfo& info, Tokens& tokens) const {
  tokens.starts.clear();
  tokens.padded.clear();
  const std::string_view operands = KeepsPlaces(info.operands.In(line));
  Column column = info.operand_column;
  bool blank = false;  // a run of blanks or a tab stood before
  std::size_t run = 0;
  for (std::size_t i = 0; i < operands.size();) {
    const char c = operands[i];
    if (IsBlank(c)) {
      // Counted in columns: a tab that reaches the next column pads no more than a blank.
      const Column next =
          c == '\t' ? (column / layout_.tab_width + 1) * layout_.tab_width : column + 1;
      run += static_cast<std::size_t>(next - column);
      column = next;
      blank = true;
      ++i;
      continue;
    }
    if (blank) {
      tokens.starts.push_back(column);
      tokens.padded.push_back(run >= 2);
    }
    blank = false;
    run = 0;
    std::size_t end = i + 1;
    if (IsQuote(c)) {
      end = SkipString(operands, i);
      column = AdvanceColumn(column, operands.substr(i, end - i), layout_.tab_width);
      i = end;
      continue;
    }
    bool ascii = static_cast<unsigned char>(c) < 0x80;
    if (c == ',') {
      blank = true;  // what follows a comma starts a token, padded or not
    } else {
      while (end < operands.size() && !IsBlank(operands[end]) && operands[end] != ',' &&
             !IsQuote(operands[end])) {
        ascii = ascii && static_cast<unsigned char>(operands[end]) < 0x80;
        ++end;
      }
    }
    // A word without tabs or wide letters takes a column a byte.
    column = ascii ? column + static_cast<Column>(end - i)
                   : AdvanceColumn(column, operands.substr(i, end - i), layout_.tab_width);
    i = end;
  }
}

void BlockLayout::KeepHandColumns(std::span<const HeldLine> lines, const HeldText& text,
                                  const Columns& columns) {
  // Rule 7: lines whose operands started in one column, where one was padded so that a later
  // field of it starts where a field of the other starts, keep their operands as written. A line
  // is padded where blanks stood together, or a tab that took more than a column: written as the
  // blanks it stood for, such a tab still pads it.
  // Tokens are noted once a line: tokens_[1] holds this line's once noted, tokens_[0] the line
  // above's.
  bool here_noted = false;
  bool last_noted = false;
  const auto padding = [this, &here_noted](std::string_view line, const LineInfo& info) {
    const std::string_view operands = info.operands.In(line);
    if (operands.find("  ") == std::string_view::npos &&
        operands.find('\t') == std::string_view::npos) {
      return false;
    }
    NoteTokens(line, info, tokens_[1]);
    here_noted = true;
    return std::find(tokens_[1].padded.begin(), tokens_[1].padded.end(), true) !=
           tokens_[1].padded.end();
  };
  const auto lines_up = [](const Tokens& padded, const Tokens& other) {
    for (std::size_t k = 0; k < padded.starts.size(); ++k) {
      if (padded.padded[k] && std::find(other.starts.begin(), other.starts.end(),
                                        padded.starts[k]) != other.starts.end()) {
        return true;
      }
    }
    return false;
  };
  constexpr std::size_t kNoLine = ~std::size_t{0};
  std::size_t last = kNoLine;  // the line above, when it can keep its operands
  bool last_padding = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineInfo& info = lines[i].info;
    const std::string_view line = text.Of(lines[i]);
    // A section line without a name has its operands one blank past its directive, which stays
    // where it was written.
    const bool section = info.group == Group::kSection;
    const bool placed =
        info.kind == LineKind::kCode && !info.operands.Empty() && !info.mnemonic.Empty() &&
        (section
             ? info.label.Empty()
             : AtColumn(lines[i], columns.MnemonicOf(info)) &&
                   (columns.Touches(columns.OperandSetOf(info)) ||
                    Start(columns.MnemonicOf(info)) + info.word_width < columns.OperandsOf(info)));
    if (!placed) {
      // Preprocessor and comment lines between two lines do not part them.
      if (info.kind != LineKind::kAsWritten && info.kind != LineKind::kComment) {
        last = kNoLine;
      }
      continue;
    }
    here_noted = false;
    const bool here_padding = padding(line, info);
    // Both lines' operands move alike: from one column, or within one aligned table, at one level
    // of nesting.
    const auto shift = [&](std::size_t k) {
      const LineInfo& at = lines[k].info;
      Column start = 0;
      if (at.group == Group::kSection) {
        start = at.word_width + 1;
      } else if (columns.Touches(columns.OperandSetOf(at))) {
        start = Start(columns.MnemonicOf(at)) + at.word_width + 1;
      }
      return std::max<Column>(pads_[k], 0) + start - at.operand_column;
    };
    if (last != kNoLine && (here_padding || last_padding) && shift(last) == shift(i) &&
        lines[last].indent == lines[i].indent && owns_[last] == owns_[i] &&
        (lines[last].info.group == Group::kSection) == section &&
        columns.OperandSetOf(lines[last].info) == columns.OperandSetOf(info)) {
      if (!last_noted) {
        NoteTokens(text.Of(lines[last]), lines[last].info, tokens_[0]);
      }
      if (!here_noted) {
        NoteTokens(line, info, tokens_[1]);
        here_noted = true;
      }
      if (lines_up(tokens_[0], tokens_[1]) || lines_up(tokens_[1], tokens_[0])) {
        pads_[i] = std::max<Column>(pads_[i], 0);
        pads_[last] = std::max<Column>(pads_[last], 0);
      }
    }
    last = i;
    last_padding = here_padding;
    std::swap(tokens_[0], tokens_[1]);
    last_noted = here_noted;
  }
}

void BlockLayout::GroupTables(const Columns* columns) {
  // Lines of a set whose first fields ended in one column (at a comma, or at the end of a
  // single operand) make a table when they were padded to line up. They are gathered by a hash
  // of that column, which costs less than sorting them.
  std::size_t size = 4;
  while (size < ends_.size() * 2) {
    size *= 2;
  }
  slots_.assign(size, 0);
  tables_.clear();
  for (FieldEnd& end : ends_) {
    // A line whose mnemonic reaches its operand column cannot keep its operands' places; operands
    // that touch their words (column 0) keep them from there.
    if (columns != nullptr && !columns->Touches(end.set) &&
        end.reach >= columns->operands[end.set]) {
      end.table = kNoTable;
      continue;
    }
    // Operands that touch their words line up only with those of words that end alike.
    const bool touching = columns != nullptr && columns->Touches(end.set);
    const Column reach = touching ? end.reach : 0;
    const Column written = touching ? end.written_reach : 0;
    std::uint64_t hash = static_cast<std::uint64_t>(end.column) * 0x9E3779B97F4A7C15U;
    hash ^= static_cast<std::uint64_t>(end.indent) * 0xC2B2AE3D27D4EB4FU + end.set;
    hash ^= static_cast<std::uint64_t>(written) * 0x165667B19E3779F9U;
    for (std::size_t slot = (hash >> 32) & (size - 1);; slot = (slot + 1) & (size - 1)) {
      if (slots_[slot] == 0) {
        tables_.push_back({&end, end.operands});
        slots_[slot] = static_cast<std::uint32_t>(tables_.size());
        end.table = tables_.size() - 1;
        break;
      }
      Table& table = tables_[slots_[slot] - 1];
      const FieldEnd& first = *table.first;
      if (first.column == end.column && first.set == end.set && first.indent == end.indent &&
          (!touching || (first.reach == reach && first.written_reach == written))) {
        table.left = std::min(table.left, end.operands);
        end.table = slots_[slot] - 1;
        break;
      }
    }
  }
  // A table starts right of where its members' mnemonics ended: a line whose operands started
  // left of that (one blank after a longer mnemonic) stands in none. Only members that show the
  // padding tell it: a line whose field ended there by chance does not.
  for (const FieldEnd& end : ends_) {
    if (end.table != kNoTable && end.shows_padding) {
      tables_[end.table].reach = std::max(tables_[end.table].reach, end.written_reach);
    }
  }
  for (Table& table : tables_) {
    table.left = std::numeric_limits<Column>::max();
  }
  for (FieldEnd& end : ends_) {
    if (end.table != kNoTable) {
      Table& table = tables_[end.table];
      if (end.operands <= table.reach) {
        end.table = kNoTable;
      } else {
        table.left = std::min(table.left, end.operands);
      }
    }
  }
  // A line belongs to its table when its operands started furthest left, or when it shows the
  // padding. A line that shows none ended there by chance.
  const auto member = [&](const FieldEnd& end) {
    return end.table != kNoTable && (end.operands == tables_[end.table].left || end.shows_padding);
  };
  // A table is a run of lines, kTableGap apart at most.
  last_member_.assign(tables_.size(), kNoTable);
  near_.assign(ends_.size(), false);
  for (std::size_t k = 0; k < ends_.size(); ++k) {
    if (!member(ends_[k])) {
      continue;
    }
    std::size_t& last = last_member_[ends_[k].table];
    if (last != kNoTable && ends_[k].line - ends_[last].line <= kTableGap) {
      near_[k] = near_[last] = true;
    }
    last = k;
  }
  for (std::size_t k = 0; k < ends_.size(); ++k) {
    if (!near_[k]) {
      ends_[k].table = kNoTable;  // left out of its table, and not asked again
    }
  }
  // Where the operands of the run started furthest left, of its members alone.
  for (Table& table : tables_) {
    table.left = std::numeric_limits<Column>::max();
  }
  for (const FieldEnd& end : ends_) {
    if (end.table != kNoTable) {
      tables_[end.table].left = std::min(tables_[end.table].left, end.operands);
    }
  }
  for (const FieldEnd& end : ends_) {
    if (end.table != kNoTable) {
      Table& table = tables_[end.table];
      ++table.members;
      table.padding = table.padding || end.operands > table.left || end.padded;
      table.one_reach = table.one_reach && end.reach == table.first->reach &&
                        end.written_reach == table.first->written_reach;
    }
  }
}

void BlockLayout::FindTables(const Columns& columns) {
  GroupTables(&columns);
  for (const FieldEnd& end : ends_) {
    if (end.table != kNoTable) {
      const Table& table = tables_[end.table];
      // Operands one blank past their words keep a table's places where its words end as one.
      if (table.members > 1 && table.padding && (!columns.Touches(end.set) || table.one_reach)) {
        pads_[end.line] = end.operands - table.left;
      }
    }
  }
}

Column BlockLayout::NearComment(const HeldLine& held, Column kept, bool one_column,
                                Column code_end) const {
  // One that stood in the block's comment column goes with the block's (kept, with -nest, from
  // the line's level), and so does one that stood in one column with all the block's comments.
  if (!KeepsCommentNear(held, layout_) || one_column ||
      (kept >= 0 && held.comment_input - (layout_.nest > 0 ? held.indent : 0) == kept)) {
    return -1;
  }
  // A preprocessor line stays as written, its comment too; a label moves (to the first column, or
  // a field's with its body), its comment as far right of it as it stood.
  return held.info.kind == LineKind::kAsWritten ? held.comment_input
                                                : code_end + (held.comment_input - held.code_end);
}

Column BlockLayout::CommentAfterCode(const HeldLine& held, std::string_view line, Column code_end,
                                     Column column) const {
  if (!TellsComment(held, layout_) || held.code_end < 0) {
    return -1;
  }
  // As far right of its code as it stood.
  const Column kept = code_end + std::max<Column>(held.comment_input - held.code_end, 1);
  if (column - kept <= kFarComment) {
    return -1;
  }
  if (held.comment_near) {
    return kept;
  }
  const std::string_view comment = held.info.comment.In(line);
  return AdvanceColumn(column, comment, layout_.tab_width) > kWideLine ? kept : -1;
}

Column BlockLayout::CommentLineColumn(std::span<const HeldLine> lines, const HeldText& text,
                                      std::size_t i, Column input, const Columns& columns,
                                      Column kept, const Carry& carry, bool& exact) const {
  exact = true;
  // Under the comment of the line above, where that comment went.
  if (carry.comment_input >= 0 && carry.comment_input == input) {
    return carry.comment_output;
  }
  // The last line of code above it in the block, whose operands it may annotate.
  std::size_t code = i;
  while (code > 0 && lines[code - 1].info.kind == LineKind::kComment) {
    --code;
  }
  const bool after_code = code > 0 && lines[code - 1].info.kind == LineKind::kCode &&
                          !lines[code - 1].info.mnemonic.Empty();
  const Column area = kept >= 0 ? kept : layout_.comment_column;  // the comment area, as written
  if (code > 0 && lines[code - 1].info.kind == LineKind::kAsWritten && layout_.nest <= 0) {
    // Under the words of a preprocessor line, which stays as written, it stays as written too.
    const HeldLine& above = lines[code - 1];
    const std::string_view code_text = above.info.code.In(text.Of(above));
    if (input > above.info.code_column + static_cast<Column>(WordEnd(code_text)) && input < area) {
      return input;
    }
  }
  // Under the operands of the code above, at the same place among them; in the comment column
  // when that place reaches it. Else in the comment column or with the code. One in the mnemonic
  // column stays there, though that stands right of the comment area: read again, the output must
  // tell the same.
  const auto placed = [&](bool& placed_exact) {
    if (after_code) {
      const HeldLine& above = lines[code - 1];
      const Column operands = rendered_[code - 1].operands;
      if (operands >= 0 && input >= above.info.operand_column && input < area) {
        const Column column = operands + (input - above.info.operand_column);
        placed_exact = column < std::min(columns.comment, area);
        return placed_exact ? column : columns.comment;
      }
    }
    placed_exact = false;
    return input >= area && input != columns.mnemonic ? columns.comment : columns.mnemonic;
  };
  const Column column = placed(exact);
  if (after_code && carry.code_above && carry.comment_input >= 0) {
    // Going on with the end-of-line comment right above it, right of that line's code; but not
    // one that stands where the rules above place it, which would not go there read again.
    const HeldLine& above = lines[code - 1];
    const Column code_end = AdvanceColumn(above.info.code_column,
                                          above.info.code.In(text.Of(above)), layout_.tab_width);
    if (input > code_end && input != (exact ? column : Start(column))) {
      exact = true;
      return carry.comment_output;
    }
  }
  return column;
}

bool BlockLayout::PadsComment(std::span<const HeldLine> lines, const HeldText& text,
                              Column column) const {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const HeldLine& held = lines[i];
    if (!TellsComment(held, layout_)) {
      continue;
    }
    const Column own = column + (layout_.nest > 0 ? held.indent : 0);
    const Column end = rendered_[i].column;
    if (end + 1 < own && CommentAfterCode(held, text.Of(held), end, own) < 0) {
      return true;
    }
  }
  return false;
}

void BlockLayout::LayOut(std::span<const HeldLine> lines, const HeldText& text, const Columns& base,
                         const Kept& kept, Carry& carry, std::string& out) {
  pads_.assign(lines.size(), -1);
  Columns columns = Measure(lines, text, base, kept);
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
      const std::string_view line = text.Of(held);
      const LineInfo& info = held.info;
      writer.AppendPageBreaks(Slice(line, 0, info.page_break));
      const Columns& own = owns_[i] < 0 ? ColumnsOf(columns, held, layout_, shifted)
                                        : (shifted = columns.WithOwnColumn(info, owns_[i]));
      const TailStart start = WriteCodeHead(line, info, own, pads_[i], layout_, carry, writer);
      WriteTail(line, info, start, layout_.tab_width, operands, writer);
      if (info.comment.Empty()) {
        writer.AppendLineEnd(BytesOf(held.line_end));
        if (comments) {
          rendered_.push_back(
              {writer.Size(), 0, true,
               info.kind == LineKind::kCode && !info.operands.Empty() ? carry.operand_output : -1});
        }
        continue;
      }
      rendered_.push_back(
          {writer.Size(), writer.Now(), writer.Empty(),
           info.kind == LineKind::kCode && !info.operands.Empty() ? carry.operand_output : -1});
      // Rule 2: a line whose comment stood right of the kept column as written overflows alone.
      if (TellsComment(held, layout_)) {
        const Column need = rendered_.back().column - (layout_.nest > 0 ? held.indent : 0) + 1;
        const Column stood = held.comment_input - (layout_.nest > 0 ? held.indent : 0);
        needs_[0].push_back(kept.comment >= 0 && stood > kept.comment ? -need : need);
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
  comment_needs_ = needs_[0];
  Column kept_comment = kept.comment;
  columns.comment = KeepOrWiden(needs_[0], kept_comment, base.comment, true);
  if (kept_comment >= 0 && !PadsComment(lines, text, columns.comment)) {
    // Kept, the column would stand where no comment is padded to it, and not tell itself again:
    // the block keeps none.
    kept_comment = -1;
    columns.comment = KeepOrWiden(comment_needs_, -1, base.comment, true);
  }
  // Whether the end-of-line comments, three or more and some after instructions or data that go
  // to the block's column, all stood in one column.
  std::size_t commented = 0;
  Column stood = -1;
  bool one_column = true;
  bool telling = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const HeldLine& held = lines[i];
    if (!held.info.code.Empty() && !held.info.comment.Empty()) {
      one_column = one_column && (stood < 0 || held.comment_input == stood);
      stood = held.comment_input;
      telling = telling ||
                (TellsComment(held, layout_) &&
                 CommentAfterCode(held, text.Of(held), rendered_[i].column, columns.comment) < 0);
      ++commented;
    }
  }
  one_column = one_column && telling && commented >= 3;
  std::size_t copied = 0;
  LineWriter writer(out, layout_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineInfo& info = lines[i].info;
    if (info.comment.Empty()) {
      continue;
    }
    if (i > 0 && lines[i - 1].info.comment.Empty()) {
      carry.comment_input = -1;
      carry.code_above = false;
    }
    const Rendered& code = rendered_[i];
    writer.Append(Slice(scratch_, copied, code.end));
    copied = code.end;
    const std::string_view line = text.Of(lines[i]);
    // Where a comment after code stood matters only to a comment line under it.
    const bool below = i + 1 == lines.size() || lines[i + 1].info.kind == LineKind::kComment;
    const Column input =
        below || info.code.Empty() ? CommentColumn(line, info, layout_.tab_width) : -1;
    writer.StartLine(code.column, code.empty);
    const Columns& own = ColumnsOf(columns, lines[i], layout_, shifted);
    if (info.kind == LineKind::kComment && input > 0) {
      bool exact = false;
      const Column column =
          CommentLineColumn(lines, text, i, input, own, kept_comment, carry, exact);
      if (exact) {
        writer.MoveExactlyTo(column);
      } else {
        writer.MoveTo(column);
      }
      carry.comment_input = input;
      carry.comment_output = writer.Now();
    } else if (const Column near = NearComment(lines[i], kept_comment, one_column, code.column);
               near >= 0) {
      // One that touched its label stays so: its author kept it in a column that way.
      if (lines[i].comment_input != lines[i].code_end) {
        writer.MoveExactlyTo(std::max(near, writer.Now() + 1));
      }
      carry.comment_input = input;
      carry.comment_output = writer.Now();
    } else if (CommentAfterCode(lines[i], line, code.column, own.comment) >= 0) {
      // One blank past its code: placed further, it would tell a column when formatted again.
      writer.MoveExactlyTo(writer.Now() + 1);
      carry.comment_input = input;
      carry.comment_output = writer.Now();
    } else {
      MoveToComment(info, input, own, carry, writer);
    }
    carry.code_above = !info.code.Empty();
    writer.Append(info.comment.In(line));
    writer.AppendLineEnd(BytesOf(lines[i].line_end));
  }
  writer.Append(Slice(scratch_, copied, scratch_end));
  if (!lines.empty() && lines.back().info.comment.Empty()) {
    carry.comment_input = -1;
  }
}

}  // namespace sasm
