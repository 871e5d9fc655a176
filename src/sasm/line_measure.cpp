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
/// move, and the end with it. PADDED tells whether blanks stood together before it outside
/// strings, WIDTH becomes its columns.
std::size_t FirstFieldEnd(std::string_view line, Span operands, bool& padded, Column& width) {
  Column columns = 0;
  bool after_blank = false;  // a blank outside a string stood just before
  std::size_t i = operands.begin;
  while (i < operands.end && line[i] != ',') {
    const char c = line[i];
    if (c == '\t') {
      return std::string_view::npos;
    }
    if (IsQuote(c)) {
      // A tab in a string counts as one before the comma too.
      const std::size_t close = SkipString(Slice(line, 0, operands.end), i);
      for (; i < close; ++i) {
        if (line[i] == '\t') {
          return std::string_view::npos;
        }
        columns += IsContinuationByte(line[i]) ? 0 : 1;
      }
      after_blank = false;
      continue;
    }
    padded = padded || (c == ' ' && after_blank);
    after_blank = c == ' ';
    columns += IsContinuationByte(c) ? 0 : 1;
    ++i;
  }
  width = columns;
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
  // Where the mnemonic after a label stood, and whether its author padded it there.
  const auto column_of = [&](std::size_t at) {
    return simple ? info.code_column + static_cast<Column>(at - info.code.begin)
                  : AdvanceColumn(info.code_column, Slice(line, info.code.begin, at), tab_width);
  };
  info.mnemonic_column = info.code_column;
  if (!info.mnemonic.Empty() && !info.label.Empty() && info.label2.Empty()) {
    const std::size_t word = info.prefix.Empty() ? info.mnemonic.begin : info.prefix.begin;
    info.mnemonic_column = HeldColumn(column_of(word));
    info.mnemonic_padded = info.mnemonic_column - (info.code_column + info.name_width) > 1;
  }
  if (!info.mnemonic.Empty()) {
    info.word_width = HeldColumn(width(info.mnemonic));
    if (!info.prefix.Empty()) {
      info.word_width += HeldColumn(1 + width(info.prefix));
    }
    if (!info.mnemonic2.Empty()) {
      info.word_width += HeldColumn(1 + width(info.mnemonic2));
    }
    const Column word =
        info.label2.Empty()
            ? info.mnemonic_column
            : HeldColumn(column_of(info.prefix.Empty() ? info.mnemonic.begin : info.prefix.begin));
    info.word_end = HeldColumn(word + info.word_width);
  }
  if (!info.operands.Empty()) {
    info.operand_column = HeldColumn(column_of(info.operands.begin));
    if (info.kind == LineKind::kCode && code_complete) {
      const std::size_t words_end = info.mnemonic2.Empty() ? info.mnemonic.end : info.mnemonic2.end;
      // Counted in columns: a tab that reaches the next column pads no more than a blank.
      info.spaced = info.operand_column - HeldColumn(column_of(words_end)) > 1;
      Column field_width = 0;
      std::size_t end = 0;
      if (!PlainFirstFieldEnd(bytes, info.operands, info.padded, field_width, end)) {
        end = FirstFieldEnd(line, info.operands, info.padded, field_width);
      }
      if (end != std::string_view::npos) {
        info.field_end = HeldColumn(info.operand_column + field_width);
      }
      if (info.group == Group::kRepeat) {
        // A table of "times" lines lines up their counts ("times  8 dw 62" under "times 16 db 3").
        std::size_t stop = info.operands.begin;
        while (stop < info.operands.end && !IsBlank(line[stop]) && line[stop] != ',') {
          ++stop;
        }
        info.field_end = HeldColumn(column_of(stop));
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
