// How deep a line stands in the macros, conditionals, loops and procedures around it, worked out
// from the words of the lines alone, never from where they were written: formatting the output
// again finds the same levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sasm/dialect.h"
#include "sasm/line.h"

namespace sasm {

/// True if the code line LINE, of which INFO tells, opens a structure (STRUC, STRUCT, UNION).
[[nodiscard]] bool OpensStructure(std::string_view line, const LineInfo& info);

/// The levels of lines, one line after another.
class Nesting {
 public:
  /// A level deeper than this stands at this level: indentation stays bounded.
  static constexpr std::size_t kMaxLevel = 32;

  /// The level of LINE, of which INFO tells; moves on to the level of the lines below it. WHOLE
  /// when LINE is the whole line: of a line too long to hold, only the beginning counts, whose end
  /// cannot tell of a brace. STEP becomes how LINE moved it.
  std::size_t Next(std::string_view line, const LineInfo& info, bool whole, Step& step);

 private:
  /// The step of a line whose code, a preprocessor or conditional line, is CODE.
  Step AsWrittenStep(std::string_view code, bool whole) const;

  /// What a block holds.
  enum class Body : unsigned char {
    kCode,
    kStructure,  // fields, which ENDS closes
    kMacro,      // the text of a macro, or of a body in braces
  };

  /// The step of a code line; BODY tells what a block it opens holds.
  Step CodeStep(std::string_view line, const LineInfo& info, bool whole, bool& brace,
                Body& body) const;

  /// True if the innermost block open holds BODY.
  [[nodiscard]] bool InBody(Body body) const;

  /// Notes what the block opened at depth_ (before it counts it) holds.
  void NoteOpened(Body body);

  std::size_t depth_ = 0;   // blocks open; counted past kMaxLevel, so that closing comes back
  bool brace_due_ = false;  // the line above opened a block whose '{' may come on the next line
  std::uint64_t structures_ = 0;  // of the blocks open up to 64 deep, those that are structures
  std::uint64_t macros_ = 0;      // and those that hold a macro's text
};

}  // namespace sasm
