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
using support::TempDir;
using support::WriteFile;

const std::string kSource = "start: mov ax,1 ; go\n";

RunResult Sasm(const TempDir& dir, const std::vector<std::string>& args, RunAs run_as = RunAs::Me) {
  return support::RunSasm(dir.Path(), args, run_as);
}

TEST(SasmCli, WritesTheAprBesideTheSourceAndLeavesTheSourceAlone) {
  struct Case {
    std::vector<std::string> options{};
    std::string expected{};
    std::string err{};
  };
  const std::string note =
      "sasm: note: sasm formats only and never assembles; -noasm says so and silences this note\n";
  const Case cases[] = {
      {{"-noasm"}, "start:  mov     ax, 1                   ; go\n", ""},
      {{"-noasm", "-tabs"}, "start:\tmov\tax, 1\t\t\t; go\n", ""},
      {{}, "start:  mov     ax, 1                   ; go\n", note},
      {{"-noasm", "-indent=4", "-operands=10", "-comments=20"}, "start: mov ax, 1    ; go\n", ""},
      {{"-noasm", "-tabs", "-tabwidth=4", "-indent=4", "-operands=8", "-comments=12"},
       "start:\tmov\tax, 1\t; go\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.size());
    TempDir dir;
    WriteFile(dir / "Boot.ASM", kSource);
    std::vector<std::string> args = c.options;
    args.push_back("Boot.ASM");
    const RunResult result = Sasm(dir, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Native(c.err));
    EXPECT_EQ(ReadFile(dir / "Boot.apr"), c.expected);
    EXPECT_EQ(ReadFile(dir / "Boot.ASM"), kSource);
  }
}

TEST(SasmCli, ReplacesAnEarlierOutputAndKeepsTheSourcesMode) {
  TempDir dir;
  WriteFile(dir / "a.asm", kSource);
#ifndef _WIN32
  ASSERT_EQ(::chmod((dir / "a.asm").c_str(), 0640), 0);
#endif
  WriteFile(dir / "a.apr", "stale\n");
  ASSERT_EQ(Sasm(dir, {"-noasm", "a.asm"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "a.apr"), FormatText(kSource, Layout{}));
  EXPECT_EQ(ReadFile(dir / "a.asm"), kSource);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat((dir / "a.apr").c_str(), &info), 0);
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
  const RunResult result = Sasm(dir, {"-noasm", "a.asm", "b.s", "src"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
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

TEST(SasmCli, NameStartingWithDashAfterDoubleDash) {
  TempDir dir;
  WriteFile(dir / "-x.asm", kSource);
  EXPECT_EQ(Sasm(dir, {"-noasm", "--", "-x.asm"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "-x.apr"), FormatText(kSource, Layout{}));
}

TEST(SasmCli, HelpPrintsUsage) {
  TempDir dir;
  const RunResult result = Sasm(dir, {"-h"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.out.starts_with(Native("Usage: sasm [options] [FILE|FOLDER|-]...\n")))
      << result.out;
  for (const char* option :
       {"-noasm",      "-tabs",     "-indent=N",  "-operands=N",    "-comments=N",
        "-tabwidth=N", "-nest=N",   "-case=WORD", "-squeeze",       "-l ",
        "--check",     "-d ",       "-w ",        "-noconfig",      "--stdin-name=PATH",
        "-h, --help",  "--version", "--  ",       "Exit status: 0", "1 when",
        "2 for"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST(SasmCli, VersionPrintsTheProjectVersionAndFormatsNothing) {
  const std::vector<std::string> cases[] = {{"--version"}, {"-noasm", "--version", "a.asm"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.size());
    TempDir dir;
    WriteFile(dir / "a.asm", kSource);
    const support::Snapshot before = support::SnapshotTree(dir.Path());
    const RunResult result = Sasm(dir, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Native("sasm (Vemlo) " VEMLO_VERSION "\n"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(support::SnapshotTree(dir.Path()), before) << "no .apr";
  }
}

TEST(SasmCli, FailuresSayWhyAndLeaveNoOutput) {
  struct Case {
    std::string name{};
    std::vector<std::string> args{};
    std::function<void(const TempDir&)> setup{};
    int status{};
    std::string err{};
    RunAs run_as = RunAs::Me;
  };
  const auto source = [](const TempDir& dir) { WriteFile(dir / "a.asm", kSource); };
#ifdef _WIN32
  const std::string folder_error = "Permission denied";
#else
  const std::string folder_error = "Is a directory";
#endif
  std::vector<Case> cases = {
      {.name = "unknown option",
       .args = {"-noasm", "-fast", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: unknown option or bad value \"-fast\"; try sasm -h\n"},
      {.name = "bad number",
       .args = {"-indent=x", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: unknown option or bad value \"-indent=x\"; try sasm -h\n"},
      {.name = "mnemonics in the first column, which is for labels",
       .args = {"-indent=0", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: unknown option or bad value \"-indent=0\"; try sasm -h\n"},
      {.name = "tab width out of range",
       .args = {"-tabwidth=0", "a.asm"},
       .setup = source,
       .status = 2,
       .err = "sasm: unknown option or bad value \"-tabwidth=0\"; try sasm -h\n"},
      {.name = "missing file",
       .args = {"-noasm", "missing.asm"},
       .setup = source,
       .status = 1,
       .err = "sasm: cannot read \"missing.asm\": No such file or directory\n"},
      {.name = "input is already an .apr",
       .args = {"-noasm", "a.APR"},
       .setup = [](const TempDir& dir) { WriteFile(dir / "a.APR", kSource); },
       .status = 2,
       .err = "sasm: \"a.APR\" already ends in .apr, the output's extension\n"},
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
  cases.push_back({.name = "device as input",
                   .args = {"-noasm", "/dev/zero"},
                   .setup = [](const TempDir&) {},
                   .status = 1,
                   .err = "sasm: cannot read \"/dev/zero\": not a regular file\n"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup(dir);
    const support::Snapshot before = support::SnapshotTree(dir.Path());
    const RunResult result = Sasm(dir, c.args, c.run_as);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, Native(c.err));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(support::SnapshotTree(dir.Path()), before) << "nothing left behind";
  }
}

#ifndef _WIN32
// An interrupt while sasm writes: its temporary file goes, no output appears, and it ends by the
// signal, as an interrupted program does.
TEST(SasmCli, InterruptLeavesNoTemporaryFile) {
  std::string large;
  while (large.size() < (std::size_t{64} << 20)) {
    large += kSource;
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    WriteFile(dir / "big.asm", large);
    support::RunOptions options;
    options.cwd = dir.Path();
    support::Background sasm(SASM_BIN, {"sasm", "-noasm", "big.asm"}, options);
    const auto entries = [&dir] {
      return std::distance(std::filesystem::directory_iterator(dir.Path()),
                           std::filesystem::directory_iterator());
    };
    ASSERT_TRUE(support::WaitFor([&] { return entries() > 1; })) << "no temporary file appeared";
    sasm.Signal(signal, false);
    EXPECT_EQ(sasm.Wait().signal, signal);
    EXPECT_EQ(entries(), 1) << "only the source is left";
  }
}
#endif

}  // namespace
}  // namespace sasm::cli
