// What sasm must keep: a text with every blank, tab and line end taken out.
#pragma once

#include <string>
#include <string_view>

namespace sasm::test {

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

}  // namespace sasm::test
