/*
 * Tests the building of a formatter's command line and MoveBackFile, which replaces a file with
 * its sibling of another extension. Success cases use a TempDir and check the files' contents
 * afterwards. The death tests run in a child with standard output sent to a file, then check each
 * stream, and check that both files are still as they were.
 */
#include "runners.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pathutil.h"
#include "platform.h"
#include "testutil.h"

namespace vemlo {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

/// PATH as this platform's command line holds it.
std::string Quoted(const std::string& path) {
#ifdef _WIN32
  return "\"" + path + "\"";
#else
  // Only the quoting that these test paths need: always double quotes on Windows, elsewhere single
  // quotes just when the path holds a blank.
  return path.find(' ') == std::string::npos ? path : "'" + path + "'";
#endif
}

TEST(BuildCommandLine, PrefixWordsThenTheQuotedPath) {
  const std::string indent = "indent -bad -bli0 -ss -i3 -ip4 -fca -npsl -npcs -nut ";
  // The prefix ends with a blank, and each extra word follows it separated by single blanks,
  // before the quoted path.
  EXPECT_EQ(BuildCommandLine(indent, {"-l100", "-bl"}, "C:/src/main.c"),
            indent + "-l100 -bl " + Quoted("C:/src/main.c"));
  EXPECT_EQ(BuildCommandLine(indent, {}, "main.c"), indent + Quoted("main.c"));
  EXPECT_EQ(BuildCommandLine("sasm -noasm -tabs ", {"-x"}, "C:/src/boot.asm"),
            "sasm -noasm -tabs -x " + Quoted("C:/src/boot.asm"));
  // Extra words go in as they are, unquoted, so "-a b" becomes two words on the line.
  EXPECT_EQ(BuildCommandLine("sasm ", {"-a b"}, "my boot.asm"),
            "sasm -a b " + Quoted("my boot.asm"));
  // A path that starts with '-' gets platform::kHere in front, so that the program cannot take it
  // for an option.
  EXPECT_EQ(BuildCommandLine("sasm ", {}, "-boot.asm"),
            "sasm " + Quoted(std::string(platform::kHere) + "-boot.asm"));
}

TEST(MoveBackFile, ReplacesTheFileWithItsSibling) {
  TempDir dir;
  WriteFile(dir / "Boot.ASM", "old\n");
  WriteFile(dir / "Boot.apr", "new\n");
  // The extension check ignores case, so "Boot.ASM" matches ".asm"; the sibling is the stem plus
  // ".apr", and it is gone afterwards.
  MoveBackFile(dir / "Boot.ASM", ".asm", ".apr");
  EXPECT_EQ(ReadFile(dir / "Boot.ASM"), "new\n");
  EXPECT_EQ(ReadFile(dir / "Boot.apr"), "<missing>");
}

// The fatal checks write to standard output or standard error; the child sends standard output to
// a file so that each stream can be checked on its own.
TEST(MoveBackFileDeathTest, WrongExtensionEndsTheProcess) {
  const test::DeathTestDir dir;
  const std::string out = dir / "out";
  WriteFile(dir / "boot.txt", "old\n");
  WriteFile(dir / "boot.apr", "new\n");
  EXPECT_EXIT(
      {
        (void)std::freopen(out.c_str(), "w", stdout);
        MoveBackFile(dir / "boot.txt", ".asm", ".apr");
      },
      ::testing::ExitedWithCode(test::Status(kExitWrongExtension)),
      "^Error:  file extension does not match expected value \\(\".txt\" != \".asm\"\\)\r?\n$");
  // A wrong extension is reported on standard error only; standard output stays empty.
  EXPECT_EQ(ReadFile(out), "");
  EXPECT_EQ(ReadFile(dir / "boot.txt"), "old\n");
  EXPECT_EQ(ReadFile(dir / "boot.apr"), "new\n");
}

TEST(MoveBackFileDeathTest, MissingReplacementEndsTheProcess) {
  const test::DeathTestDir dir;
  const std::string out = dir / "out";
  WriteFile(dir / "boot.asm", "old\n");
  EXPECT_EXIT(
      {
        (void)std::freopen(out.c_str(), "w", stdout);
        MoveBackFile(dir / "boot.asm", ".asm", ".apr");
      },
      ::testing::ExitedWithCode(test::Status(kExitNoReplacingFile)), "^$");
  // A missing replacement is reported on standard output instead, with standard error empty, and
  // the original file is left in place.
  EXPECT_EQ(ReadFile(out),
            test::Native("Assert error:  Source file does not exist in MoveBackFile\n"));
  EXPECT_EQ(ReadFile(dir / "boot.asm"), "old\n");
}

}  // namespace
}  // namespace vemlo
