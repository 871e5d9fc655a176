// What one input line is to the layout: its kind, its fields and where they stood in the input.
// Worked out from the line alone and the little that the lines above leave (LineContext).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sasm/line_bytes.h"
#include "sasm/scan.h"

namespace sasm {

/// An offset in a line. A line held in a block is shorter than kMaxHeldLine.
using Offset = std::uint32_t;

/// The longest line that is held in a block; a longer one is written as it arrives. Its columns,
/// tabs of the widest included, fit in 31 bits.
inline constexpr std::size_t kMaxHeldLine = std::size_t{64} << 20;

/// COLUMN of a line held in a block, as LineInfo keeps it.
inline std::int32_t HeldColumn(Column column) {
  return static_cast<std::int32_t>(column);
}

/// A stretch of a line, as offsets from its start.
struct Span {
  Offset begin = 0;
  Offset end = 0;

  Span() = default;
  Span(std::size_t from, std::size_t to)
      : begin(static_cast<Offset>(from)), end(static_cast<Offset>(to)) {}

  [[nodiscard]] bool Empty() const { return begin == end; }
  [[nodiscard]] std::string_view In(std::string_view line) const { return Slice(line, begin, end); }
};

/// What a line is.
enum class LineKind : unsigned char {
  kBlank,         // only blanks and tabs: it ends a block
  kPageBreak,     // form feeds or vertical tabs, with blanks and tabs at most: it ends a block
  kBinary,        // starts with a NUL or ^Z, the padding of old MS-DOS files: copied as it is
  kVerbatim,      // a line of a MASM COMMENT block: copied as it is, trailing blanks aside
  kComment,       // a comment alone
  kAsWritten,     // a preprocessor or conditional line: kept where and as it was written
  kBracket,       // a bracketed directive, "[bits 16]": first column, as written
  kContinuation,  // goes on with the statement of the line above
  kCode,          // label, mnemonic and operands
};

/// True if TEXT, a line's text after its indentation, starts the padding that old MS-DOS files end
/// with (NULs, ^Z): copied as it is.
[[nodiscard]] inline bool StartsPadding(std::string_view text) {
  return !text.empty() && (text[0] == '\0' || text[0] == '\x1a');
}

/// True if a line of KIND ends a block and is written alone.
[[nodiscard]] inline bool StandsAlone(LineKind kind) {
  return kind == LineKind::kBlank || kind == LineKind::kPageBreak || kind == LineKind::kBinary ||
         kind == LineKind::kVerbatim;
}

/// Which columns the mnemonic and operands of a code line take.
enum class Group : unsigned char {
  kNone,         // no mnemonic
  kSection,      // "section .text", "PROC name": in the first column, one blank before operands
  kDefinition,   // data and definitions, "msg db ...", "size equ 10": the directive column
  kRepeat,       // NASM's "times 4 db 0": the directive column, operands in a column of their own
  kInstruction,  // everything else: the mnemonic column
};

/// How a line goes on to the next one.
enum class Continues : unsigned char {
  kNo,
  kBackslash,  // its code ends in '\': the next line goes on with it
  kComma,      // its operands end in a comma (MASM): the next line goes on with it, unless it
               // is a comment, a preprocessor line or a line that stays in the first column
};

/// The fields of a line and where they stood. Columns are display columns of the input, counted
/// from the end of the page break.
struct LineInfo {
  LineKind kind = LineKind::kCode;
  Group group = Group::kNone;
  Offset page_break = 0;  // the form feeds and vertical tabs that open the line end here
  Span code;              // without blanks around it (trailing ones kept in an open string)
  Span comment;           // from its ';', without trailing blanks
  Span label;             // a label or a name, with its colon
  Span label2;            // the name of x86inc's "const name,", written with its comma
  Span prefix;            // rep, lock
  Span mnemonic;          // instruction or directive
  Span mnemonic2;         // FASM's "end macro" takes two words
  Span operands;
  // Columns, which fit in 32 bits in a held line.
  std::int32_t name_width = 0;       // of the label, written out
  std::int32_t word_width = 0;       // of the prefix and mnemonic, written out
  std::int32_t code_column = 0;      // where the code started
  std::int32_t operand_column = -1;  // where the operands started, -1 without operands
  std::int32_t field_end = -1;       // where the first field of the operands ended (at its
                                     // comma or their end), -1 when a tab stood before that
  std::int32_t comment_column = -1;  // where the comment started, for a line without code (else
                                     // CommentColumn() works it out)
  std::int32_t mnemonic_column = 0;  // where the prefix or mnemonic started
  std::int32_t word_end = 0;         // where the prefix and mnemonic ended, after x86inc's
                                     // "const name," too (whose mnemonic_column is its code's)
  bool mnemonic_padded = false;      // more than one column stood between label and mnemonic
  bool field = false;                // its label names a field of a structure (set by the layout)
  bool in_table = false;        // a nameless data row that goes on with the named table above it
  bool with_mnemonics = false;  // a nameless data row that stood with the mnemonics, not under the
                                // names' directives (set by the layout of its block)
  bool hangs = false;  // a nameless data row that stood right under the directive of the name above
                       // (or of the row above, that did): it stays under it, wherever that goes
  bool after_name = false;    // a nameless data row of a list right under a name's list of the same
                              // directive (or under its rows): where it comes to stand under that
                              // directive, it takes the names' operand column
  bool spaced = false;        // more than one column stood between mnemonic and operands
  bool padded = false;        // blanks stood together before the first comma of the operands
  bool structure = false;     // a definition of the program's structure (PROC, SEGMENT), not data
  bool plain = true;          // no tab in the label and the mnemonic: their widths hold anywhere
  bool first_column = false;  // the code started in the first column
  bool in_place = false;      // a directive that means what it does only in the first column: any
                              // move, even a level of nesting, would make it another line
  bool ends_in_quote = false;  // the code ends inside an unclosed string
  bool even = false;  // the operands are spaced as the operand writer spaces them, and hold no
                      // tab, string, text literal or UTF-8 byte: they are written as they stand

  /// True if the label is a name that the line's directive defines ("count dw 5"), not a label
  /// before an instruction.
  [[nodiscard]] bool DefinesName() const { return !label.Empty() && group != Group::kInstruction; }
};

/// What the lines above leave for the classification of the next one.
struct LineContext {
  char comment_delimiter = 0;    // inside a MASM COMMENT block, the character that closes it
  bool ideal = false;            // in TASM's IDEAL mode
  bool in_structure = false;     // in the body of a structure, whose fields' names stand anywhere
  std::uint16_t false_body = 0;  // in the body of "%if 0" (or "if 0"): 1 + conditionals open in it
  bool false_nasm = false;       // that body is NASM's, closed by %endif
  Continues continues = Continues::kNo;  // how the line above goes on to this one
};

/// Fills INFO, as made by LineInfo{}, with what the line of BYTES (without its line end) is and
/// the fields of its code; updates CONTEXT for the line after it.
void DescribeLine(const LineBytes& bytes, LineContext& context, int tab_width, LineInfo& info);

/// The same for LINE, which may end where its buffer does.
void DescribeLine(std::string_view line, LineContext& context, int tab_width, LineInfo& info);

/// The input column where the comment of LINE, of which INFO tells, started.
[[nodiscard]] Column CommentColumn(std::string_view line, const LineInfo& info, int tab_width);

/// How a line of INFO's kind whose code ends with LAST (its last byte other than a blank or tab,
/// outside a string) goes on to the next line.
[[nodiscard]] Continues ContinuesWith(char last, const LineInfo& info);

/// Fills INFO, as made by LineInfo{}, with the fields of a line whose beginning is the text of
/// HEAD, the same as DescribeLine() does with the whole line; false when what decides them reaches
/// the end of HEAD, and then CONTEXT stays as it was. For a line too long to hold. COMPLETE tells
/// that HEAD is the whole line.
[[nodiscard]] bool DescribeHead(const LineBytes& head, bool complete, LineContext& context,
                                int tab_width, LineInfo& info);

}  // namespace sasm
