// Runs the built sasm as a user would.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sasm/cli/options.h"
#include "sasm/format.h"
#ifndef _WIN32
#include "support/background.h"
#endif
#include "support/programs.h"
#include "support/support.h"

namespace sasm::cli {
namespace {

using support::Native;
using support::ReadFile;
using support::RunAs;
using support::RunResult;
using support::RunSasm;
using support::TempDir;
using support::WriteFile;

// A single line with a label, an instruction, operands and a comment, so that each column option
// has a field to move.
const std::string kSource = "start: mov ax, 1 ; go\n";

// Each case runs sasm in a fresh folder on Boot.ASM and expects Boot.apr beside it: the extension
// becomes a lowercase .apr whatever the source's case, the status is 0 and standard output stays
// empty.
TEST(SasmCli, WritesTheAprBesideTheSourceAndLeavesTheSourceAlone) {
  struct Case {
    std::vector<std::string> options{};
    std::string expected{};
    std::string err{};
  };
  // Printed on standard error only when -noasm is absent, as the third case shows; the run still
  // succeeds.
  const std::string note =
      "sasm: note: sasm formats only and never assembles; -noasm says so and silences this note\n";
  // Default columns, from the first case: "start:" and two spaces put mov at column 8, five spaces
  // after it put the operands at 16, and 19 after "ax, 1" put the comment at 40. In the fourth
  // case "start:" already passes column 4 and mov reaches column 10, so a single space follows
  // each, and four spaces bring the comment to column 20.
  const Case cases[] = {
      {{"-noasm"}, "start:  mov     ax, 1                   ; go\n", ""},
      {{"-noasm", "-tabs"}, "start:\tmov\tax, 1\t\t\t; go\n", ""},
      {{}, "start:  mov     ax, 1                   ; go\n", note},
      {{"-noasm", "-indent=4", "-operands=10", "-comments=20"}, "start: mov ax, 1    ; go\n", ""},
      {{"-noasm", "-tabs", "-tabwidth=4", "-indent=4", "-operands=8", "-comments=12"},
       "start: mov ax, 1\t; go\n",
       ""},
  };
  for (const Case& c : cases) {
    // The option counts, 1, 2, 0, 4 and 6, tell the cases apart in a failure.
    SCOPED_TRACE(c.options.size());
    TempDir dir;
    WriteFile(dir / "Boot.ASM", kSource);
    std::vector<std::string> args = c.options;
    args.push_back("Boot.ASM");
    const RunResult result = RunSasm(dir, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Native(c.err));
    EXPECT_EQ(ReadFile(dir / "Boot.apr"), c.expected);
    // The source is only read: its bytes are the same after the run.
    EXPECT_EQ(ReadFile(dir / "Boot.ASM"), kSource);
  }
}

// Permission bits are set on the source before the run so that the .apr can be seen to take them;
// the stale a.apr must be replaced by the default layout's text.
TEST(SasmCli, ReplacesAnEarlierOutputAndKeepsTheSourcesMode) {
  TempDir dir;
  WriteFile(dir / "a.asm", kSource);
#ifndef _WIN32
  ASSERT_EQ(::chmod((dir / "a.asm").c_str(), 0640), 0);
#endif
  WriteFile(dir / "a.apr", "stale\n");
  ASSERT_EQ(RunSasm(dir, {"-noasm", "a.asm"}).status, 0);
  // With -noasm and no layout option, the output equals the engine's FormatText under a default
  // Layout.
  EXPECT_EQ(ReadFile(dir / "a.apr"), FormatText(kSource, Layout{}));
  EXPECT_EQ(ReadFile(dir / "a.asm"), kSource);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat((dir / "a.apr").c_str(), &info), 0);
  // Only the permission bits are compared, so the file type bits in st_mode play no part.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif
}

TEST(SasmCli, EachFileAndEachSourceInAFolderGetsItsApr) {
  TempDir dir;
  support::MakeDir(dir / "src");
  WriteFile(dir / "a.asm", kSource);
  WriteFile(dir / "b.s", kSource);
  WriteFile(dir / "src/c.inc", kSource);
  WriteFile(dir / "src/notes.txt", kSource);
  const RunResult result = RunSasm(dir, {"-noasm", "a.asm", "b.s", "src"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // SnapshotTree maps each relative path to "file:" plus its bytes, or to "dir" for a folder, so
  // the expected outputs carry the same prefix.
  const std::string formatted = "file:" + FormatText(kSource, Layout{});
  EXPECT_EQ(
      support::SnapshotTree(dir.Path()),
      (support::Snapshot{
          {"a.asm", "file:" + kSource},
          {"a.apr", formatted},
          {"b.s", "file:" + kSource},
          {"b.apr", formatted},
          {"src", "dir"},
          {std::filesystem::path("src/c.inc").make_preferred().string(), "file:" + kSource},
          {std::filesystem::path("src/c.apr").make_preferred().string(), formatted},
          {std::filesystem::path("src/notes.txt").make_preferred().string(), "file:" + kSource}}));
}

// After "--" a name starting with a dash is a file, not an option, and its output name keeps the
// dash.
TEST(SasmCli, NameStartingWithDashAfterDoubleDash) {
  TempDir dir;
  WriteFile(dir / "-x.asm", kSource);
  EXPECT_EQ(RunSasm(dir, {"-noasm", "--", "-x.asm"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "-x.apr"), FormatText(kSource, Layout{}));
}

// Either form of help prints exactly Usage() and exits 0 even though a.asm is named; the first
// line is checked on its own so that a failure shows it.
TEST(SasmCli, HelpPrintsUsage) {
  for (const std::string help : {"-h", "--help"}) {
    TempDir dir;
    const RunResult result = RunSasm(dir, {help, "a.asm"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with(Native("Usage: sasm [options] [FILE|FOLDER|-]...\n")))
        << result.out;
    EXPECT_EQ(result.out, Native(Usage()));
    EXPECT_EQ(result.err, "");
    // a.asm was never created, so any entry in the folder would be something sasm wrote.
    EXPECT_TRUE(support::SnapshotTree(dir.Path()).empty()) << "nothing formatted";
  }
}

// --version exits 0 and formats nothing, whether alone or among -noasm and a file name.
TEST(SasmCli, VersionPrintsTheProjectVersionAndFormatsNothing) {
  const std::vector<std::string> cases[] = {{"--version"}, {"-noasm", "--version", "a.asm"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.size());
    TempDir dir;
    WriteFile(dir / "a.asm", kSource);
    const support::Snapshot before = support::SnapshotTree(dir.Path());
    const RunResult result = RunSasm(dir, args);
    EXPECT_EQ(result.status, 0);
    // VEMLO_VERSION is a string literal macro, joined to the literals around it at compile time.
    EXPECT_EQ(result.out, Native("sasm (Vemlo) " VEMLO_VERSION "\n"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(support::SnapshotTree(dir.Path()), before) << "no .apr";
  }
}

// Failures (status 1), and mistakes on the command line (status 2): one of each kind of mistake
// here, each with its message, its status and nothing written; options_test.cpp and lines_test.cpp
// have them all in-process.
TEST(SasmCli, FailuresAndMistakesSayWhyAndLeaveNoOutput) {
  // Each case's setup fills its folder, args go to sasm, and input, when set, becomes its standard
  // input; run_as chooses the user sasm runs as.
  struct Case {
    std::string name{};
    std::vector<std::string> args{};
    std::function<void(const TempDir&)> setup{};
    int status{};
    std::string err{};
    RunAs run_as = RunAs::Me;
    std::optional<std::string> input{};
  };
  // Writes the a.asm that most cases name.
  const auto source = [](const TempDir& dir) { WriteFile(dir / "a.asm", kSource); };
#ifdef _WIN32
  // The text after "cannot write" is the system's own error message, which differs between
  // platforms.
  const std::string folder_error = "Permission denied";
#else
  const std::string folder_error = "Is a directory";
#endif
  // Mistakes on the command line end with status 2 and failures to read or write end with status
  // 1; each prints one line on standard error. The first case shows that --noasm is accepted with
  // two dashes, while --tab, close to --tabs, draws a suggestion.
  std::vector<Case> cases = {
      {.name = "unknown option",
       .args = {"--noasm", "--tab", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: unknown option \"--tab\"; did you mean \"--tabs\"?\n"},
      {.name = "an option without its value",
       .args = {"--indent", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: \"--indent\": give it a value, as in --indent=N\n"},
      {.name = "value out of range: mnemonics in the first column, which is for labels",
       .args = {"-indent=0", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: \"-indent=0\": the value must be a number from 1 to 255\n"},
      {.name = "input is already an .apr",
       .args = {"-noasm", "a.APR"},
       .setup = [](const TempDir& dir) { WriteFile(dir / "a.APR", kSource); },
       .status = 2,
       .err = "sasm: \"a.APR\" already ends in .apr, the output's extension\n"},
      {.name = "lines past the end of a file",
       .args = {"--noasm", "--lines=1:2", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: --lines=1:2 reaches past the end of \"a.asm\", which has 1 line\n"},
      // Found only once standard input is read: its text is not written either.
      {.name = "lines past the end of standard input",
       .args = {"--lines=2:2", "-"},
       .setup = [](const TempDir&) {},
       .status = 2,
       .err = "sasm: --lines=2:2 reaches past the end of \"<standard input>\", which has 1 line\n",
       .input = kSource},
      {.name = "missing file",
       .args = {"-noasm", "missing.asm"},
       .setup = source,
       .status = 1,
       .err = "sasm: cannot read \"missing.asm\": No such file or directory\n"},
      {.name = "output name taken by a folder",
       .args = {"-noasm", "a.asm"},
       .setup =
           [](const TempDir& dir) {
             WriteFile(dir / "a.asm", kSource);
             std::filesystem::create_directory(dir / "a.apr");
           },
       .status = 1,
       .err = "sasm: cannot write \"a.apr\": " + folder_error + "\n"},
  };
#ifndef _WIN32
  // Runs unprivileged because root may write a folder whatever its mode bits.
  cases.push_back({.name = "read-only folder",
                   .args = {"-noasm", "a.asm"},
                   .setup =
                       [](const TempDir& dir) {
                         WriteFile(dir / "a.asm", kSource);
                         ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
                       },
                   .status = 1,
                   .err = "sasm: cannot write \"a.apr\": Permission denied\n",
                   .run_as = RunAs::Unprivileged});
  // Neither may block sasm, nor leave anything behind.
  cases.push_back(
      {.name = "named pipe as input",
       .args = {"-noasm", "pipe.asm"},
       .setup =
           [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir / "pipe.asm").c_str(), 0666), 0); },
       .status = 1,
       .err = "sasm: cannot read \"pipe.asm\": not a regular file\n"});
  // The path lies outside the test folder, so the snapshot can only show that nothing was created
  // in the folder.
  cases.push_back({.name = "device as input",
                   .args = {"-noasm", "/dev/zero"},
                   .setup = [](const TempDir&) {},
                   .status = 1,
                   .err = "sasm: cannot read \"/dev/zero\": not a regular file\n"});
#endif
  // The snapshot is taken after setup, so only what sasm does is compared; no case writes to
  // standard output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup(dir);
    const support::Snapshot before = support::SnapshotTree(dir.Path());
    const RunResult result = RunSasm(dir, c.args, c.run_as, c.input);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, Native(c.err));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(support::SnapshotTree(dir.Path()), before) << "nothing left behind";
  }
}

#ifndef _WIN32
// An interrupt while sasm writes, its .apr or, under -w, the source itself: the temporary file
// goes, the source keeps its text, and sasm ends by the signal, as an interrupted program does.
TEST(SasmCli, InterruptLeavesTheSourceAndNoTemporaryFile) {
  // About 64 MiB of source: kSource is repeated until the size reaches 64 << 20 = 67,108,864
  // bytes, so that writing takes long enough for the test to see the temporary file and signal
  // sasm before it ends.
  std::string large;
  while (large.size() < (std::size_t{64} << 20)) {
    large += kSource;
  }
  struct Case {
    std::string mode{};
    int signal{};
  };
  // SIGHUP is tried only while an .apr is written; under -w the file at risk is the source itself.
  const Case cases[] = {
      {"-noasm", SIGINT}, {"-noasm", SIGTERM}, {"-noasm", SIGHUP}, {"-w", SIGINT}, {"-w", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + std::to_string(c.signal));
    TempDir dir;
    WriteFile(dir / "big.asm", large);
    support::RunOptions options;
    options.cwd = dir.Path();
    // Started in the test folder with argv[0] "sasm"; the test goes on without waiting for it.
    support::Background sasm(SASM_BIN, {"sasm", c.mode, "big.asm"}, options);
    // Counts the folder's entries: big.asm alone gives 1, so more than 1 means sasm has created
    // its temporary file.
    const auto entries = [&dir] {
      return std::distance(std::filesystem::directory_iterator(dir.Path()),
                           std::filesystem::directory_iterator());
    };
    ASSERT_TRUE(support::WaitFor([&] { return entries() > 1; })) << "no temporary file appeared";
    sasm.Signal(c.signal, false);
    // Wait reports the signal that ended the process, which must be the one sent, not an exit
    // status.
    EXPECT_EQ(sasm.Wait().signal, c.signal);
    EXPECT_EQ(entries(), 1) << "only the source is left";
    // Compared with == inside EXPECT_TRUE so that a failure prints no 64 MiB values.
    EXPECT_TRUE(ReadFile(dir / "big.asm") == large) << "the source keeps its text";
  }
}
#endif

}  // namespace
}  // namespace sasm::cli
