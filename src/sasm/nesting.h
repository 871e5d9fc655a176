// How deep a line stands in the macros, conditionals, loops and procedures around it, worked out
// from the words of the lines alone, never from where they were written: formatting the output
// again finds the same levels.
#pragma once

#include <cstddef>
#include <string_view>

#include "sasm/dialect.h"
#include "sasm/line.h"

namespace sasm {

/// The levels of lines, one line after another.
class Nesting {
 public:
  /// A level deeper than this stands at this level: indentation stays bounded.
  static constexpr std::size_t kMaxLevel = 32;

  /// The level of LINE, of which INFO tells; moves on to the level of the lines below it. IDEAL
  /// when in TASM's IDEAL mode. WHOLE when LINE is the whole line: of a line too long to hold,
  /// only the beginning counts, whose end cannot tell of a brace.
  std::size_t Next(std::string_view line, const LineInfo& info, bool ideal, bool whole);

 private:
  /// The step of a line whose code, a preprocessor or conditional line, is CODE.
  Step AsWrittenStep(std::string_view code, bool whole) const;

  /// The step of a code line.
  static Step CodeStep(std::string_view line, const LineInfo& info, bool ideal, bool whole,
                       bool& brace);

  std::size_t depth_ = 0;   // blocks open; counted past kMaxLevel, so that closing comes back
  bool brace_due_ = false;  // the line above opened a block whose '{' may come on the next line
};

}  // namespace sasm
