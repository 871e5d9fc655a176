#include <algorithm>
#include <cstdint>

#include "sasm/line.h"
#include "sasm/line_steps.h"

namespace sasm {
namespace {

/// The UTF-8 continuation bytes among the bytes of WORD, which take no column.
Column ContinuationBytes(std::uint64_t word) {
  // A one in each such byte, summed into the top byte by the multiplication: std::popcount() is a
  // call where the target lacks POPCNT.
  const std::uint64_t continuation = (word & ~(word << 1) & kHighBits) >> 7;
  return static_cast<Column>((continuation * kOnes) >> 56);
}

/// The columns that TEXT takes, written from column 0; PLAIN becomes false when it holds a tab,
/// whose width depends on where it stands.
[[gnu::noinline]] Column WidthOf(std::string_view text, int tab_width, bool& plain) {
  Column width = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t count;
    const std::uint64_t word = LoadAt(text, i, count);
    if (HasByte(word, '\t') != 0) {
      plain = false;
      return AdvanceColumn(0, text, tab_width);
    }
    width += static_cast<Column>(count) - ContinuationBytes(word);
    i += count;
  }
  return width;
}

/// The columns that SPAN of LINE takes, as WidthOf() of its text.
inline Column WidthOf(std::string_view line, Span span, int tab_width, bool& plain) {
  const std::size_t size = span.end - span.begin;
  if (size <= 8) {
    // Loaded from the line, whose bytes after the span spare a byte-by-byte load of a short word.
    std::size_t count;
    const std::uint64_t word = FirstBytes(LoadAt(line, span.begin, count), size);
    if (((word & kHighBits) | HasByte(word, '\t')) == 0) {
      return static_cast<Column>(size);  // ASCII, no tab: a column a byte
    }
  }
  return WidthOf(span.In(line), tab_width, plain);
}

/// The column of LINE[TO], from LINE[FROM] at COLUMN on, as AdvanceColumn() counts it. The
/// stretch before the operands is mostly a word and a blank or tab: it is loaded from the line,
/// which goes on after it, as one word.
inline Column ColumnAt(std::string_view line, std::size_t from, Column column, std::size_t to,
                       int tab_width) {
  const std::size_t size = to - from;
  if (size < 8 && line.size() - from >= 8) {
    const std::uint64_t word = FirstBytes(LoadWord(line.data() + from), size);
    const std::uint64_t marked = (word & kHighBits) | HasByte(word, '\t');
    if (marked == 0) {
      return column + static_cast<Column>(size);
    }
    const std::size_t plain = FirstMarked(marked);
    column += static_cast<Column>(plain);
    from += plain;
    if (line[from] == '\t') {
      column = (column / tab_width + 1) * tab_width;
      ++from;
    }
  }
  return AdvanceColumn(column, Slice(line, from, to), tab_width);
}

/// Where the first field of OPERANDS in LINE ends, from their start: at its first comma, or at
/// their end when there is none; npos when a tab comes first, whose width changes as the operands
/// move, and the end with it. PADDED tells whether blanks stood together before it, WIDTH becomes
/// its columns. Eight bytes at a time from the first blank, tab, quote or UTF-8 byte on.
std::size_t FirstFieldEnd(std::string_view line, Span operands, bool& padded, Column& width) {
  Column continuations = 0;
  bool after_blank = false;  // a blank outside a string stood before I
  std::size_t i = operands.begin;
  // Most first fields are a register or a name, ending at a comma or the end of the operands:
  // the bytes up to the first one that needs a closer look are fewer than the work of a word.
  while (i < operands.end && !Is(line[i], kBlank | kQuote | kComma | kHigh)) {
    ++i;
  }
  if (i < operands.end && line[i] == ',') {
    width = static_cast<Column>(i - operands.begin);
    return i - operands.begin;
  }
  while (i < operands.end) {
    std::size_t count;
    const std::uint64_t loaded = LoadAt(line, i, count);
    count = std::min<std::size_t>(count, operands.end - i);
    const std::uint64_t word = FirstBytes(loaded, count);
    const std::uint64_t stops = HasByte(word, ',') | HasByte(word, '\t') | HasByte(word, '\'') |
                                HasByte(word, '"') | HasByte(word, '`');
    const std::size_t plain = stops == 0 ? count : FirstMarked(stops);
    const std::uint64_t blanks = FirstBytes(BytesEqual(word, ' '), plain);
    if ((blanks & (blanks >> 8)) != 0 || (after_blank && (blanks & 0x80) != 0)) {
      padded = true;
    }
    continuations += ContinuationBytes(FirstBytes(word, plain));
    i += plain;
    if (plain == count) {
      after_blank = ((blanks >> (plain * 8 - 1)) & 1) != 0;
      continue;
    }
    if (line[i] == ',') {
      break;
    }
    if (line[i] == '\t') {
      return std::string_view::npos;
    }
    // A string: a tab in it counts as one before the comma.
    const std::size_t close = SkipString(Slice(line, 0, operands.end), i);
    for (; i < close; ++i) {
      if (line[i] == '\t') {
        return std::string_view::npos;
      }
      continuations += IsContinuationByte(line[i]) ? 1 : 0;
    }
    after_blank = false;
  }
  width = static_cast<Column>(i - operands.begin) - continuations;
  return i - operands.begin;
}

}  // namespace

void MeasureColumns(std::string_view line, bool code_complete, int tab_width, LineInfo& info) {
  if (!info.label.Empty()) {
    info.name_width = HeldColumn(WidthOf(line, info.label, tab_width, info.plain));
    if (!info.label2.Empty()) {
      info.name_width += HeldColumn(2 + WidthOf(line, info.label2, tab_width, info.plain));
    }
  }
  if (!info.mnemonic.Empty()) {
    info.word_width = HeldColumn(WidthOf(line, info.mnemonic, tab_width, info.plain));
    if (!info.prefix.Empty()) {
      info.word_width += HeldColumn(1 + WidthOf(line, info.prefix, tab_width, info.plain));
    }
    if (!info.mnemonic2.Empty()) {
      info.word_width += HeldColumn(1 + WidthOf(line, info.mnemonic2, tab_width, info.plain));
    }
  }
  if (!info.operands.Empty()) {
    info.operand_column = HeldColumn(
        ColumnAt(line, info.code.begin, info.code_column, info.operands.begin, tab_width));
    if (info.kind == LineKind::kCode && code_complete) {
      const std::size_t words_end = info.mnemonic2.Empty() ? info.mnemonic.end : info.mnemonic2.end;
      info.spaced = info.operands.begin - words_end > 1 || line[words_end] == '\t';
      Column field_width = 0;
      if (FirstFieldEnd(line, info.operands, info.padded, field_width) != std::string_view::npos) {
        info.field_end = HeldColumn(info.operand_column + field_width);
      }
    }
  }
  if (info.code.Empty()) {
    info.comment_column = info.code_column;
  }
}

}  // namespace sasm
