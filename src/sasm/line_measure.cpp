#include <algorithm>
#include <cstdint>

#include "sasm/line.h"
#include "sasm/line_steps.h"

namespace sasm {
namespace {

/// The columns that TEXT takes, written from column 0; PLAIN becomes false when it holds a tab,
/// whose width depends on where it stands.
Column WidthOf(std::string_view text, int tab_width, bool& plain) {
  if (text.find('\t') != std::string_view::npos) {
    plain = false;
  }
  return AdvanceColumn(0, text, tab_width);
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

/// FirstFieldEnd() for the first field that holds no quote and no UTF-8 byte, which most do:
/// the byte layer finds its end at once. False when it does.
bool PlainFirstFieldEnd(const LineBytes& bytes, Span operands, bool& padded, Column& width,
                        std::size_t& end) {
  const std::string_view line = bytes.Line();
  const std::size_t stop =
      bytes.Find<kCommaBytes | kOddBytes | kSemicolonBytes>(operands.begin, operands.end);
  if (stop < operands.end && line[stop] != ',' && line[stop] != '\t') {
    return false;
  }
  padded = padded || bytes.BlanksTogether(operands.begin, stop);
  if (stop < operands.end && line[stop] == '\t') {
    end = std::string_view::npos;
    return true;
  }
  width = static_cast<Column>(stop - operands.begin);
  end = stop - operands.begin;
  return true;
}

}  // namespace

void MeasureColumns(const LineBytes& bytes, bool code_complete, int tab_width, LineInfo& info) {
  const std::string_view line = bytes.Line();
  // Most code holds no tab and no UTF-8 byte: a column a byte.
  const bool simple = !bytes.Any<kOddBytes>(info.code.begin, info.code.end);
  const auto width = [&](Span span) {
    return simple ? static_cast<Column>(span.end - span.begin)
                  : WidthOf(span.In(line), tab_width, info.plain);
  };
  if (!info.label.Empty()) {
    info.name_width = HeldColumn(width(info.label));
    if (!info.label2.Empty()) {
      info.name_width += HeldColumn(2 + width(info.label2));
    }
  }
  if (!info.mnemonic.Empty()) {
    info.word_width = HeldColumn(width(info.mnemonic));
    if (!info.prefix.Empty()) {
      info.word_width += HeldColumn(1 + width(info.prefix));
    }
    if (!info.mnemonic2.Empty()) {
      info.word_width += HeldColumn(1 + width(info.mnemonic2));
    }
  }
  if (!info.operands.Empty()) {
    info.operand_column = HeldColumn(
        simple ? info.code_column + static_cast<Column>(info.operands.begin - info.code.begin)
               : AdvanceColumn(info.code_column, Slice(line, info.code.begin, info.operands.begin),
                               tab_width));
    if (info.kind == LineKind::kCode && code_complete) {
      const std::size_t words_end = info.mnemonic2.Empty() ? info.mnemonic.end : info.mnemonic2.end;
      info.spaced = info.operands.begin - words_end > 1 || line[words_end] == '\t';
      Column field_width = 0;
      std::size_t end = 0;
      if (!PlainFirstFieldEnd(bytes, info.operands, info.padded, field_width, end)) {
        end = FirstFieldEnd(line, info.operands, info.padded, field_width);
      }
      if (end != std::string_view::npos) {
        info.field_end = HeldColumn(info.operand_column + field_width);
      }
      info.even = !info.ends_in_quote &&
                  !bytes.Any<kOddBytes | kSemicolonBytes>(info.operands.begin, info.operands.end) &&
                  bytes.EvenlySpaced(info.operands.begin, info.operands.end);
    }
  }
  if (info.code.Empty()) {
    info.comment_column = info.code_column;
  }
}

}  // namespace sasm
