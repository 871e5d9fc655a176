/*
 * Checks how vemlo turns a formatter prefix, extra words and a source path into one line for the
 * platform's command interpreter. BuildCommandLine appends the words unquoted after the prefix and
 * the path quoted by QuotePosixArgument or QuoteCmdArgument. The POSIX quoting leaves plain words
 * bare and single-quotes the rest. The cmd.exe quoting double-quotes and refuses percent signs and
 * double quotes. Round-trip tests run real lines through the interpreter and compare the argument
 * the program receives byte for byte.
 */
#include "vemlo/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/support.h"

namespace vemlo {
namespace {

using support::TempDir;

TEST(BuildCommandLine, PrefixWordsThenTheQuotedPath) {
  // The prefix ends in a space, so the words and path are appended with no separator of their own.
  const std::string indent = "indent -bad -bli0 -ss -i3 -ip4 -fca -npsl -npcs -nut ";
  struct Case {
    std::string prefix{};
    std::vector<std::string> words{};
    std::string path{};
    std::string posix{};  // the line for the POSIX shell
    std::string cmd{};    // the line for cmd.exe
  };
  const Case cases[] = {
      {.prefix = indent,
       .words = {"-l100", "-bl"},
       .path = "C:/src/main.c",
       .posix = indent + "-l100 -bl C:/src/main.c",
       .cmd = indent + "-l100 -bl \"C:/src/main.c\""},
      {.prefix = indent,
       .words = {},
       .path = "main.c",
       .posix = indent + "main.c",
       .cmd = indent + "\"main.c\""},
      {.prefix = "sasm -noasm -tabs ",
       .words = {"-x"},
       .path = "C:/src/boot.asm",
       .posix = "sasm -noasm -tabs -x C:/src/boot.asm",
       .cmd = "sasm -noasm -tabs -x \"C:/src/boot.asm\""},
      // Extra words go in as they stand, for the interpreter to split.
      {.prefix = "sasm ",
       .words = {"-a b"},
       .path = "my boot.asm",
       .posix = "sasm -a b 'my boot.asm'",
       .cmd = "sasm -a b \"my boot.asm\""},
      {.prefix = "sasm ",
       .words = {},
       .path = "-boot.asm",
       .posix = "sasm ./-boot.asm",
       .cmd = "sasm \".\\-boot.asm\""},
  };
  // Only the expectation for the compiled platform is checked, so each case states both lines.
  for (const Case& c : cases) {
#ifdef _WIN32
    const std::string& line = c.cmd;
#else
    const std::string& line = c.posix;
#endif
    // A failure then shows which expected line was being checked.
    SCOPED_TRACE(line);
    EXPECT_EQ(BuildCommandLine(c.prefix, c.words, c.path), line);
  }
#ifdef _WIN32
  // A percent sign in the path makes the whole line refused on Windows, while a POSIX shell takes
  // it bare.
  EXPECT_FALSE(BuildCommandLine("indent ", {}, "100%.c"));
#else
  EXPECT_EQ(BuildCommandLine("indent ", {}, "100%.c"), "indent 100%.c");
#endif
}

#ifndef _WIN32
// Whatever bytes a word holds, the shell must hand exactly those bytes on as one argument.
TEST(QuotePosixArgument, ShellHandsOnExactlyTheWord) {
  // The words cover shell metacharacters, quotes, a newline, the empty word and bytes that are not
  // valid UTF-8.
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
    // The '|' after each argument makes an empty word or trailing spaces visible, and a second
    // argument would add a second '|'.
    const std::string line =
        "printf '%s|' " + QuotePosixArgument(word) + " > " + QuotePosixArgument(out);
    ASSERT_EQ(std::system(line.c_str()), 0);
    // For example, "a  b" must come back as "a  b|", so the two spaces were neither split nor
    // collapsed.
    EXPECT_EQ(support::ReadFile(out), word + "|");
  }
}
#endif

TEST(QuotePosixArgument, PlainWordsStayAsTheyAre) {
  EXPECT_EQ(QuotePosixArgument("C:/src/main.c"), "C:/src/main.c");
  EXPECT_EQ(QuotePosixArgument("-l100"), "-l100");
  EXPECT_EQ(QuotePosixArgument("my file.c"), "'my file.c'");
  // The embedded quote closes the quoted part, is escaped on its own and reopens it.
  EXPECT_EQ(QuotePosixArgument("it's"), "'it'\\''s'");
  EXPECT_EQ(QuotePosixArgument(""), "''");
}

TEST(QuoteCmdArgument, DoubleQuotesAndRefusesPercentSigns) {
  EXPECT_EQ(QuoteCmdArgument("C:\\src\\main.c"), "\"C:\\src\\main.c\"");
  EXPECT_EQ(QuoteCmdArgument("my file&(x).c"), "\"my file&(x).c\"");
  // A trailing backslash is doubled so the C runtime reads it literally instead of as escaping the
  // closing quote.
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
  support::SetEnv("STANDIN_LOG", log);
  support::SetEnv("STANDIN_ACTION", "");
  const std::string standin_folder = std::filesystem::path(STANDIN_BIN).parent_path().string();
  support::SetEnv("PATH", standin_folder + ";" + std::getenv("PATH"));
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    // Removing the log first keeps a run that writes nothing from passing on a stale log.
    std::filesystem::remove(log);
    const std::string line = "standin " + *QuoteCmdArgument(word);
    (void)std::system(line.c_str());
    // The log must hold exactly the word and one NUL byte, so one argument arrived unchanged.
    EXPECT_EQ(support::ReadFile(log), word + std::string(1, '\0'));
  }
}
#endif

}  // namespace
}  // namespace vemlo
