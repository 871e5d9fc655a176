/*
 * Tests the path and command-line helpers by feeding them fixed cases and, for quoting, by running
 * each quoted word through a real shell and comparing what arrives with the word itself. File
 * checks build their cases inside a TempDir that each test owns. The death tests run each failing
 * call in a child process and match its exit status and the exact message it prints, so the
 * parent's memory and limits are never touched.
 */
#include "pathutil.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testutil.h"

namespace vemlo {
namespace {

using test::TempDir;
using test::WriteFile;

// One path and what each operation should give for it; extension is empty when FindExtension finds
// no dot.
struct PathCase {
  std::string path;
  std::optional<std::string> extension;
  std::string stem;      // StripExtension
  std::string with_apr;  // ChangeExtension(path, ".apr")
};

TEST(PathOperations, TakePathsApartAtTheLastDot) {
  // The split is at the last dot anywhere in the path, not only in the file name:
  // "C:\\src.old\\makefile" gives ".old\\makefile" and stem "C:\\src". ChangeExtension keeps the
  // stem's case, so "BOOT.ASM" becomes "BOOT.apr", and an empty path becomes ".apr".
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
    // The copy taken before the call shows that ChangeExtension leaves its argument as it was.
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
  // Only A to Z fold: bytes of 0x80 and above compare as they are, and ".[" against ".{" stays
  // false although those bytes differ only in the 0x20 bit. The whole extension must match, so
  // ".as" is not ".asm".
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
  // The embedded NUL checks that the copy keeps all three bytes rather than stopping at the first
  // zero.
  EXPECT_EQ(CheckedStrdup(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_GE(CheckedMalloc(1000).capacity(), 1000u);
}

TEST(PathOperations, BackupNamesReplaceTheExtensionWithThreeDigits) {
  // The number is zero-padded to three digits: 7 gives ".007", 42 gives ".042", and
  // kLastBackupNumber gives ".998".
  EXPECT_EQ(BackupName("C:\\src\\main", 0), "C:\\src\\main.000");
  EXPECT_EQ(BackupName("main", 7), "main.007");
  EXPECT_EQ(BackupName("main", 42), "main.042");
  EXPECT_EQ(BackupName("main", kLastBackupNumber), "main.998");
}

#ifndef _WIN32
// Whatever bytes a word holds, the shell must hand exactly those bytes on as one argument.
TEST(QuotePosixArgument, ShellHandsOnExactlyTheWord) {
  // Each word holds something the shell would otherwise expand, split, redirect or run; the empty
  // word must still arrive as one argument.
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
    // printf prints '|' after each argument it gets, so a word that the shell split in two would
    // show an extra bar, and the output file name is quoted the same way.
    const std::string line =
        "printf '%s|' " + QuotePosixArgument(word) + " > " + QuotePosixArgument(out);
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(test::ReadFile(out), word + "|");
  }
}

#endif

// A word with nothing special stays bare; otherwise it goes inside single quotes, and each inner
// quote closes them, adds \' and reopens them: "it's" gives 'it'\''s'.
TEST(QuotePosixArgument, PlainWordsStayAsTheyAre) {
  EXPECT_EQ(QuotePosixArgument("C:/src/main.c"), "C:/src/main.c");
  EXPECT_EQ(QuotePosixArgument("-l100"), "-l100");
  EXPECT_EQ(QuotePosixArgument("my file.c"), "'my file.c'");
  EXPECT_EQ(QuotePosixArgument("it's"), "'it'\\''s'");
  EXPECT_EQ(QuotePosixArgument(""), "''");
}

// Every word is put in double quotes, and a trailing backslash is doubled so that it cannot escape
// the closing quote; a word holding % or a double quote gets no quoting at all and the result is
// empty.
TEST(QuoteCmdArgument, DoubleQuotesAndRefusesPercentSigns) {
  EXPECT_EQ(QuoteCmdArgument("C:\\src\\main.c"), "\"C:\\src\\main.c\"");
  EXPECT_EQ(QuoteCmdArgument("my file&(x).c"), "\"my file&(x).c\"");
  EXPECT_EQ(QuoteCmdArgument("dir\\"), "\"dir\\\\\"")
      << "a backslash must not escape the closing quote";
  EXPECT_EQ(QuoteCmdArgument(""), "\"\"");
  EXPECT_FALSE(QuoteCmdArgument("100%.c"));
  EXPECT_FALSE(QuoteCmdArgument("%PATH%.c"));
  EXPECT_FALSE(QuoteCmdArgument("say \"hi\".c"));
}

#ifdef _WIN32
// Whatever a word holds, cmd.exe and the C runtime must hand exactly it on as one argument. The
// line starts with a program found on PATH, as the formatter lines do: cmd.exe strips the outer
// quotes of a line that starts with one.
TEST(QuoteCmdArgument, InterpreterHandsOnExactlyTheWord) {
  const std::string words[] = {"main.c",  "my file.c", "a;b&c|d.c", "a^b.c", "(x).c",
                               "!bang.c", "<in>.c",    "it's.c",    "a  b",  "",
                               "C:\\x\\", "a\\b.c",    "tab\there", "-l100", "x=y,z"};
  TempDir dir;
  const std::string log = dir / "log";
  // The standin program writes each argument it receives, followed by a NUL byte, to the file
  // named by STANDIN_LOG.
  test::SetEnv("STANDIN_LOG", log);
  test::SetEnv("STANDIN_ACTION", "");
  const std::string standin_folder = std::filesystem::path(STANDIN_BIN).parent_path().string();
  // The standin's folder goes first on PATH so that the bare name "standin" finds it.
  test::SetEnv("PATH", standin_folder + ";" + std::getenv("PATH"));
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    // Removing the log before each word keeps the previous word's log from passing the check.
    std::filesystem::remove(log);
    const std::string line = "standin " + *QuoteCmdArgument(word);
    (void)std::system(line.c_str());
    EXPECT_EQ(test::ReadFile(log), word + std::string(1, '\0'));
  }
}
#endif

TEST(FileExists, AnswersTrueOnlyForReadableRegularFiles) {
  TempDir dir;
  // An empty regular file still counts as existing.
  WriteFile(dir / "empty.c", "");
  WriteFile(dir / "full.c", "int x;\n");
  std::filesystem::create_directory(dir / "folder.c");
  struct Case {
    std::string path;
    bool exists;
  };
  std::vector<Case> cases = {
      {dir / "empty.c", true},   {dir / "full.c", true},       {dir / "missing.c", false},
      {dir / "folder.c", false}, {dir / "no/such/x.c", false}, {"", false},
  };
#ifdef _WIN32
  // Device names are not regular files, with or without an extension.
  cases.push_back({"NUL", false});
  cases.push_back({"NUL.c", false});
#else
  ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0644), 0);
  // A link to a regular file is followed and counts; a link to nothing does not, and neither does
  // a FIFO or /dev/null.
  std::filesystem::create_symlink("full.c", dir / "link.c");
  std::filesystem::create_symlink("nowhere.c", dir / "dangling.c");
  cases.push_back({dir / "pipe.c", false});
  cases.push_back({dir / "link.c", true});
  cases.push_back({dir / "dangling.c", false});
  cases.push_back({"/dev/null", false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.exists);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Either GCC's macro or Clang's feature test marks an AddressSanitizer build.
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
  // 128 TiB on a 64-bit system, 2 GiB (more than a 32-bit program may have) on a 32-bit one.
  const std::size_t more_than_the_address_space = std::size_t{1}
                                                  << (sizeof(std::size_t) > 4 ? 47 : 31);
  // 1 << 47 is 128 TiB; the child must exit with the mapped kExitMallocFailed status and print
  // just that message line, with an optional CR before the newline.
  EXPECT_EXIT((void)CheckedMalloc(more_than_the_address_space),
              ::testing::ExitedWithCode(test::Status(kExitMallocFailed)),
              "^Malloc: Out of memory!\r?\n$");
#endif
}

#ifndef _WIN32
// Sets both the soft and the hard RLIMIT_AS to the process's current size, read in pages from the
// first field of /proc/self/statm and multiplied by the page size, plus BYTES; it is called only
// inside the death-test child.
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
  // The 64 MiB string is built before any limit, so in the child, allowed only 16 MiB more,
  // copying it must fail.
  const std::string big(64 << 20, 'x');
  EXPECT_EXIT(
      {
        LimitAddressSpaceToCurrentPlus(16 << 20);
        (void)CheckedStrdup(big);
      },
      ::testing::ExitedWithCode(245), "^Strdup: Out of memory!\n$");
  // StripExtension must fail the same way, with the Strdup message and status 245, when it copies
  // the big string.
  EXPECT_EXIT(
      {
        LimitAddressSpaceToCurrentPlus(16 << 20);
        (void)StripExtension(big);
      },
      ::testing::ExitedWithCode(245), "^Strdup: Out of memory!\n$");
#endif
}
#endif

}  // namespace
}  // namespace vemlo
