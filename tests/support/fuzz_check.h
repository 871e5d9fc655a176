// What the fuzz targets and the property tests check, shared by both.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace support {

/// Ends a fuzz run at once, so that libFuzzer keeps the input, when CONDITION is false.
inline void FuzzCheck(bool condition) {
  if (!condition) {
    std::abort();
  }
}

/// TEXT without its blanks, tabs, line ends, vertical tabs and form feeds: the formatter may
/// change only these, so its input and output must be equal in this form.
inline std::string WithoutWhitespace(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') {
      kept += c;
    }
  }
  return kept;
}

}  // namespace support
