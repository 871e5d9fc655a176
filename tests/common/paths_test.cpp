/*
 * Tests the helpers for path text and letter case, each against a table of inputs with their
 * expected results. The helpers work on the raw string: the extension starts at the last dot
 * anywhere in the path, extension comparison folds ASCII letters only, and case changes are
 * checked for every byte value. SCOPED_TRACE in each loop names the case that failed.
 */
#include "common/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace common {
namespace {

TEST(Paths, ExtensionRunsFromTheLastDotOfTheWholePath) {
  struct Case {
    std::string path{};
    std::optional<std::string> extension{};
    std::string stem{};
  };
  // The dot is searched in the whole string, not only the last component, so a dot in a folder
  // name such as "src.old" makes the rest of the path, separators included, the extension. No dot
  // gives nullopt, a trailing dot gives ".", and the stem is the path with the extension cut off.
  const Case cases[] = {
      {.path = "C:\\src\\boot.asm", .extension = ".asm", .stem = "C:\\src\\boot"},
      {.path = "main.tar.c", .extension = ".c", .stem = "main.tar"},
      {.path = "noext", .extension = std::nullopt, .stem = "noext"},
      {.path = ".c", .extension = ".c", .stem = ""},
      {.path = "C:\\src.old\\makefile", .extension = ".old\\makefile", .stem = "C:\\src"},
      {.path = "src.old/makefile", .extension = ".old/makefile", .stem = "src"},
      {.path = "trailing.", .extension = ".", .stem = "trailing"},
      {.path = "", .extension = std::nullopt, .stem = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FindExtension(c.path), c.extension);
    EXPECT_EQ(Stem(c.path), c.stem);
  }
}

TEST(Paths, ExtensionsCompareWholeAndFoldOnlyAsciiLetters) {
  struct Case {
    std::string a, b{};
    bool same{};
  };
  const Case cases[] = {
      {.a = ".c", .b = ".c", .same = true},
      {.a = ".C", .b = ".c", .same = true},
      {.a = ".ASM", .b = ".asm", .same = true},
      {.a = ".Asm", .b = ".asm", .same = true},
      {.a = ".cpp", .b = ".c", .same = false},
      {.a = ".c~", .b = ".c", .same = false},
      {.a = ".as", .b = ".asm", .same = false},
      {.a = ".bak", .b = ".asm", .same = false},
      {.a = ".\xC3\x89", .b = ".\xC3\xA9", .same = false},
      {.a = ".", .b = ".c", .same = false},
      // '[' and '{' differ by the same bit as 'A' and 'a', but are not letters.
      {.a = ".[", .b = ".{", .same = false},
      {.a = ".@", .b = ".`", .same = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(SameExtension(c.a, c.b), c.same);
    // Every case is checked in both orders, so the comparison must be symmetric.
    EXPECT_EQ(SameExtension(c.b, c.a), c.same);
  }
}

TEST(Paths, CaseFoldingTouchesOnlyAsciiLetters) {
  // All 256 char values are tried, including those that are negative when char is signed. Only
  // 'A'..'Z' and 'a'..'z' may change, each by the distance between the two ranges, for example 'G'
  // (71) becomes 'g' (103).
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    SCOPED_TRACE(i);
    const bool small = c >= 'a' && c <= 'z';
    const bool capital = c >= 'A' && c <= 'Z';
    EXPECT_EQ(AsciiLower(c), capital ? static_cast<char>(c + ('a' - 'A')) : c);
    EXPECT_EQ(AsciiUpper(c), small ? static_cast<char>(c - ('a' - 'A')) : c);
  }
}

}  // namespace
}  // namespace common
