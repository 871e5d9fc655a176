// Taking a path apart at its extension. Paths are byte strings as the user typed them: never
// normalised, made absolute or checked for separators.
#pragma once

#include <optional>
#include <string_view>

namespace common {

/// C in lower case when it is an ASCII capital; every other byte as it is.
[[nodiscard]] constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// C in upper case when it is an ASCII small letter; every other byte as it is.
[[nodiscard]] constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// True if A equals B over their whole length, ASCII letters compared without case; no other
/// byte is folded.
[[nodiscard]] bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

/// The extension of PATH: from its last dot (searched over the whole string, folders included)
/// to the end, the dot included. Nothing when PATH has no dot.
[[nodiscard]] std::optional<std::string_view> FindExtension(std::string_view path);

/// True if extension A equals B, as EqualIgnoringAsciiCase compares them: .ASM is .asm, .c~ is
/// not .c.
[[nodiscard]] bool SameExtension(std::string_view a, std::string_view b);

/// The stem of PATH: everything before its last dot, or all of PATH when it has no dot.
[[nodiscard]] std::string_view Stem(std::string_view path);

}  // namespace common
