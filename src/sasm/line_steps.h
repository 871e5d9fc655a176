// The three steps of reading a line, which Describe() takes in turn: the bytes (where the
// indentation, the code and the comment stand), the fields (what the line is and the fields of its
// code) and the columns (how wide the fields are and where they stood).
#pragma once

#include <cstddef>
#include <string_view>

#include "sasm/line.h"
#include "sasm/line_bytes.h"

namespace sasm {

/// Where the blanks, tabs and page breaks that open a line end.
struct Indent {
  std::size_t end = 0;
  Column column = 0;  // of END, counted from the last page break
};

/// Step 1, the bytes: the indentation of the line of BYTES. Notes in INFO where its last page break
/// ended.
[[nodiscard]] Indent ScanIndent(const LineBytes& bytes, int tab_width, LineInfo& info);

/// Step 1 goes on: the spans of the code and the comment of the line of BYTES, whose text starts
/// at START, and whether the code ends inside a string. COMPLETE when the line is whole. True if
/// the code is whole: the line is, or a comment began.
[[nodiscard]] bool ScanCode(const LineBytes& bytes, std::size_t start, bool complete,
                            LineInfo& info);

/// Step 2, the fields: the kind of the line of BYTES and the fields of its code, ABOVE being what
/// the lines above left. Notes in CONTEXT a change of TASM's mode. False when the code, not whole,
/// is too short to tell.
[[nodiscard]] bool SplitFields(const LineBytes& bytes, const LineContext& above, bool code_complete,
                               LineInfo& info, LineContext& context);

/// Where the delimiter of a MASM "COMMENT ~" line that TEXT starts stands, or npos when TEXT
/// starts no such line.
[[nodiscard]] std::size_t CommentDelimiter(std::string_view text);

/// True if TEXT, the start of a line's text that goes on past it, shows enough of the line to tell
/// the forms that its first words decide: a COMMENT line, a preprocessor line, an "end if".
[[nodiscard]] bool Decidable(std::string_view text);

/// Step 3, the columns: the widths of the fields that INFO tells of in the line of BYTES and the
/// input columns where they stood. CODE_COMPLETE as ScanCode() answered.
void MeasureColumns(const LineBytes& bytes, bool code_complete, int tab_width, LineInfo& info);

}  // namespace sasm
