#include "pathutil.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "testutil.h"

namespace vemlo {
namespace {

using test::TempDir;
using test::WriteFile;

struct PathCase {
  std::string path;
  std::optional<std::string> extension;
  std::string stem;      // StripExtension
  std::string with_apr;  // ChangeExtension(path, ".apr")
};

TEST(PathOperations, TakePathsApartAtTheLastDot) {
  const PathCase cases[] = {
      {"C:\\src\\boot.asm", ".asm", "C:\\src\\boot", "C:\\src\\boot.apr"},
      {"main.tar.c", ".c", "main.tar", "main.tar.apr"},
      {"a.b.c", ".c", "a.b", "a.b.apr"},
      {"noext", std::nullopt, "noext", "noext.apr"},
      {".c", ".c", "", ".apr"},
      {"C:\\src.old\\makefile", ".old\\makefile", "C:\\src", "C:\\src.apr"},
      {"src.old/makefile", ".old/makefile", "src", "src.apr"},
      {"BOOT.ASM", ".ASM", "BOOT", "BOOT.apr"},
      {"trailing.", ".", "trailing", "trailing.apr"},
      {"", std::nullopt, "", ".apr"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    const auto extension = FindExtension(c.path);
    ASSERT_EQ(extension.has_value(), c.extension.has_value());
    if (extension) {
      EXPECT_EQ(*extension, *c.extension);
    }
    EXPECT_EQ(StripExtension(c.path), c.stem);
    const std::string before = c.path;
    EXPECT_EQ(ChangeExtension(c.path, ".apr"), c.with_apr);
    EXPECT_EQ(c.path, before);
  }
}

TEST(PathOperations, ExtensionsCompareWholeAndFoldOnlyAsciiLetters) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {".c", ".c", true},     {".C", ".c", true},      {".ASM", ".asm", true},
      {".Asm", ".asm", true}, {".cpp", ".c", false},   {".c~", ".c", false},
      {".as", ".asm", false}, {".bak", ".asm", false}, {".\xC3\x89", ".\xC3\xA9", false},
      {".c", ".C", true},     {".", ".c", false},      {".[", ".{", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(SameExtension(c.a, c.b), c.same);
  }
}

TEST(PathOperations, ConcatAndDuplicate) {
  EXPECT_EQ(ConcatStrings("C:\\src\\main", ".000"), "C:\\src\\main.000");
  EXPECT_EQ(ConcatStrings("", ""), "");
  EXPECT_EQ(CheckedStrdup(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_GE(CheckedMalloc(1000).capacity(), 1000u);
}

TEST(PathOperations, BackupNamesReplaceTheExtensionWithThreeDigits) {
  EXPECT_EQ(BackupName("C:\\src\\main", 0), "C:\\src\\main.000");
  EXPECT_EQ(BackupName("main", 7), "main.007");
  EXPECT_EQ(BackupName("main", 42), "main.042");
  EXPECT_EQ(BackupName("main", kLastBackupNumber), "main.998");
}

// Whatever bytes a word holds, the shell must hand exactly those bytes on as one argument.
TEST(QuotePosixArgument, ShellHandsOnExactlyTheWord) {
  const std::string words[] = {
      "main.c",   "my file.c", "a;b&c|d.c", "$HOME.c",   "`id`.c",      "it's.c",
      "''",       "*.c",       "~user.c",   "a\nb.c",    "tab\there.c", "\\back.c",
      "\"dq\".c", "-l100",     "",          "x=y",       "\xff\xfe.c",  "a'b'c'",
      "!bang.c",  "{a,b}.c",   "#hash.c",   "(paren).c", "<in>.c",      "a  b",
  };
  TempDir dir;
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    const std::string out = dir / "out";
    const std::string line =
        "printf '%s|' " + QuotePosixArgument(word) + " > " + QuotePosixArgument(out);
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(test::ReadFile(out), word + "|");
  }
}

TEST(QuotePosixArgument, PlainWordsStayAsTheyAre) {
  EXPECT_EQ(QuotePosixArgument("C:/src/main.c"), "C:/src/main.c");
  EXPECT_EQ(QuotePosixArgument("-l100"), "-l100");
  EXPECT_EQ(QuotePosixArgument("my file.c"), "'my file.c'");
  EXPECT_EQ(QuotePosixArgument("it's"), "'it'\\''s'");
  EXPECT_EQ(QuotePosixArgument(""), "''");
}

TEST(FileExists, AnswersTrueOnlyForReadableRegularFiles) {
  TempDir dir;
  WriteFile(dir / "empty.c", "");
  WriteFile(dir / "full.c", "int x;\n");
  ASSERT_EQ(::mkdir((dir / "folder.c").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("full.c", (dir / "link.c").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.c", (dir / "dangling.c").c_str()), 0);
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {dir / "empty.c", true},     {dir / "full.c", true},
      {dir / "link.c", true},      {dir / "missing.c", false},
      {dir / "folder.c", false},   {dir / "pipe.c", false},
      {dir / "dangling.c", false}, {dir / "no/such/x.c", false},
      {"/dev/null", false},        {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.exists);
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define VEMLO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMLO_ASAN 1
#endif
#endif

// A real failed allocation: more than the address space holds, or more than a memory limit set
// in the child that the death test runs in. AddressSanitizer ends the process itself on either.
TEST(CheckedAllocationDeathTest, MallocFailureEndsWithItsMessageAndStatus) {
#ifdef VEMLO_ASAN
  GTEST_SKIP() << "AddressSanitizer reports a failed allocation itself";
#else
  EXPECT_EXIT((void)CheckedMalloc(std::size_t{1} << 47), ::testing::ExitedWithCode(246),
              "^Malloc: Out of memory!\n$");
#endif
}

[[maybe_unused]] void LimitAddressSpaceToCurrentPlus(std::size_t bytes) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + bytes;
  const struct rlimit rl = {limit, limit};
  ::setrlimit(RLIMIT_AS, &rl);
}

TEST(CheckedAllocationDeathTest, StrdupFailureEndsWithItsMessageAndStatus) {
#ifdef VEMLO_ASAN
  GTEST_SKIP() << "AddressSanitizer reports a failed allocation itself";
#else
  const std::string big(64 << 20, 'x');
  EXPECT_EXIT(
      {
        LimitAddressSpaceToCurrentPlus(16 << 20);
        (void)CheckedStrdup(big);
      },
      ::testing::ExitedWithCode(245), "^Strdup: Out of memory!\n$");
  EXPECT_EXIT(
      {
        LimitAddressSpaceToCurrentPlus(16 << 20);
        (void)StripExtension(big);
      },
      ::testing::ExitedWithCode(245), "^Strdup: Out of memory!\n$");
#endif
}

}  // namespace
}  // namespace vemlo
