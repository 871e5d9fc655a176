/*
 * Splits a path at its last dot, wherever it stands: for "src/main.ASM", FindExtension gives
 * ".ASM" and Stem gives "src/main".
 */
#include "common/paths.h"

namespace common {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

std::optional<std::string_view> FindExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  return path.substr(dot);
}

bool SameExtension(std::string_view a, std::string_view b) {
  return EqualIgnoringAsciiCase(a, b);
}

std::string_view Stem(std::string_view path) {
  // With no dot, rfind gives npos and substr keeps all of PATH.
  return path.substr(0, path.rfind('.'));
}

}  // namespace common
