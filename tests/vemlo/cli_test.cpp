// Runs the built program as a user would, in a scratch folder, with a recording stand-in for the
// formatter first on PATH. The same tables run on Linux and on Windows; rows that need what only
// one platform has are added for that platform.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "support/programs.h"
#include "support/texts.h"
#include "vemlo/backups.h"

namespace vemlo {
namespace {

namespace fs = std::filesystem;
using support::MakeDir;
using support::Native;
using support::ReadFile;
using support::RunAs;
using support::RunResult;
using support::Status;
using support::TempDir;
using support::VemloRun;
using support::WriteFile;
using namespace support::text;

const std::string kSource = "int main(void){return 0;}\n";
const std::string kFormattedMark = "/* formatted */\n";

// House-style words first, then the extra words, then the path last; ({"-l100"}, "main.c") gives
// the nine style words, "-l100", "main.c".
std::vector<std::string> IndentArgs(const std::vector<std::string>& extra,
                                    const std::string& path) {
  std::vector<std::string> args = kHouseStyle;
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path);
  return args;
}

/// Checks what a run printed and how it ended. OUT and ERR are written with LF line ends.
void ExpectRun(const RunResult& result, const std::string& out, int status,
               const std::string& err = "") {
  // Expectations are written with LF and converted here, so a single table serves both platforms;
  // Status turns -1 into 255 on POSIX.
  EXPECT_EQ(result.out, Native(out));
  EXPECT_EQ(result.err, Native(err));
  EXPECT_EQ(result.status, Status(status));
}

/// vemlo with the recording stand-in in place of both formatters.
class VemloCli : public support::VemloWorld {
 protected:
  void SetUp() override {
    VemloWorld::SetUp();
    InstallStandIns();
    standin_action_ = "append:" + kFormattedMark;
  }
};

#ifndef _WIN32
void SetMode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}
#endif

// ---------------------------------------------------------------------------------------------
// The driver's checks, in their order. None of these runs touches the disk or the formatter.

struct DriverCase {
  std::string name{};
  std::vector<std::string> args{};
  std::function<void(const VemloCli&)> setup = [](const VemloCli&) {};
  std::string out{};
  int status{};
  RunAs run_as = RunAs::Me;
};

TEST_F(VemloCli, DriverChecksComeInOrderAndChangeNothing) {
  auto file = [](std::string name) {
    // file(NAME) gives a setup that writes kSource under NAME in the work folder.
    return [name](const VemloCli& t) { WriteFile(t.W(name), kSource); };
  };
  std::vector<DriverCase> cases = {
      {.name = "no argument", .args = {}, .out = kUsage, .status = -1},
      {.name = "empty argument",
       .args = {""},
       .out = kEcho + kParameterNotFound + kNoExtension,
       .status = -2},
      {.name = "missing name without dot",
       .args = {"makefile"},
       .out = kEcho + kNoExtension,
       .status = -2},
      {.name = "existing name without dot",
       .args = {"makefile"},
       .setup = file("makefile"),
       .out = kEcho + kNoExtension,
       .status = -2},
      {.name = "missing .c",
       .args = {"missing.c"},
       .out = kEcho + NotFound("missing.c"),
       .status = -2},
      {.name = "missing .txt: file test before extension test",
       .args = {"notes.txt"},
       .out = kEcho + NotFound("notes.txt"),
       .status = -2},
      {.name = "missing in missing folder",
       .args = {"no/such/x.c"},
       .out = kEcho + NotFound("no/such/x.c"),
       .status = -2},
      {.name = "folder named like a source",
       .args = {"dir.c"},
       .setup = [](const VemloCli& t) { MakeDir(t.W("dir.c")); },
       .out = kEcho + NotFound("dir.c"),
       .status = -2},
      {.name = "existing .txt",
       .args = {"notes.txt"},
       .setup = file("notes.txt"),
       .out = kEcho + kUnrecognized,
       .status = 0},
      {.name = "main.cpp",
       .args = {"main.cpp"},
       .setup = file("main.cpp"),
       .out = kEcho + kUnrecognized,
       .status = 0},
      {.name = "main.c~",
       .args = {"main.c~"},
       .setup = file("main.c~"),
       .out = kEcho + kUnrecognized,
       .status = 0},
      {.name = "x.asm.bak",
       .args = {"x.asm.bak"},
       .setup = file("x.asm.bak"),
       .out = kEcho + kUnrecognized,
       .status = 0},
      {.name = "dot only in folder name",
       .args = {"src.old/makefile"},
       .setup =
           [](const VemloCli& t) {
             MakeDir(t.W("src.old"));
             WriteFile(t.W("src.old/makefile"), "all:\n");
           },
       .out = kEcho + kUnrecognized,
       .status = 0},
  };
#ifdef _WIN32
  // NUL is a device on Windows: the name exists, but it is not a regular file, so the run reports
  // it as not found.
  cases.push_back({.name = "device named like a source",
                   .args = {"NUL.c"},
                   .out = kEcho + NotFound("NUL.c"),
                   .status = -2});
#else
  // Opening a FIFO for reading waits until a writer appears; this row checks that the run ends
  // with "not found" and does not hang.
  cases.push_back(
      {.name = "named pipe does not block",
       .args = {"pipe.c"},
       .setup = [](const VemloCli& t) { ASSERT_EQ(::mkfifo(t.W("pipe.c").c_str(), 0666), 0); },
       .out = kEcho + NotFound("pipe.c"),
       .status = -2});
  cases.push_back({.name = "dangling link",
                   .args = {"link.c"},
                   .setup = [](const VemloCli& t) { fs::create_symlink("gone.c", t.W("link.c")); },
                   .out = kEcho + NotFound("link.c"),
                   .status = -2});
  // Mode 0 stops only an unprivileged user, because root reads regardless, so the row runs as
  // another user.
  cases.push_back({.name = "unreadable source",
                   .args = {"secret.c"},
                   .setup =
                       [](const VemloCli& t) {
                         WriteFile(t.W("secret.c"), kSource);
                         SetMode(t.W("secret.c"), 0);
                       },
                   .out = kEcho + NotFound("secret.c"),
                   .status = -2,
                   .run_as = RunAs::Unprivileged});
#endif
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from an empty work folder, so files from earlier rows cannot change its
    // outcome.
    ResetWork();
    c.setup(*this);
    const support::Snapshot before = support::SnapshotTree(work_);
    ExpectRun(Vemlo(c.args, {.run_as = c.run_as}), c.out, c.status);
    EXPECT_EQ(support::SnapshotTree(work_), before);
    EXPECT_FALSE(FormatterArgs()) << "the formatter must not run";
  }
}

#ifndef _WIN32
TEST_F(VemloCli, EmptyArgumentListPrintsUsage) {
  support::RunOptions options;
  options.cwd = work_;
  // The argument vector here is empty, with no program name at all; the run still prints the usage
  // text and exits with -1.
  ExpectRun(support::RunProgram(VEMLO_BIN, {}, options), kUsage, -1);
}
#endif

// ---------------------------------------------------------------------------------------------
// Numbered backups of main.c: what a run says about them. Which number is taken is for
// backup_test.cpp; these rows show each message once, and the warning's threshold.

struct BackupCase {
  std::string name{};
  int earlier{};           // main.000 up to this one exist before the run
  std::string messages{};  // between the echo line and the end
  std::string backup{};    // the name the backup takes
  bool replaced = false;   // it held an earlier backup, which is replaced
};

// The warning's threshold: with 000 to 003 present there is no warning; with 000 to 004, that is
// five backups, the warning comes before the backup line.
TEST_F(VemloCli, BackupIsReportedWithItsWarnings) {
  const BackupCase cases[] = {
      {.name = "000 to 003 taken: the backup line alone",
       .earlier = 3,
       .messages = BackupLine("main.004"),
       .backup = "main.004"},
      {.name = "000 to 004 taken: the warning first",
       .earlier = 4,
       .messages = kLotOfBackups + BackupLine("main.005"),
       .backup = "main.005"},
      {.name = "all 999 taken: 998 is overwritten",
       .earlier = kLastBackupNumber,
       .messages = kLotOfBackups + Overwriting("main.998") + BackupLine("main.998"),
       .backup = "main.998",
       .replaced = true},
  };
  for (const BackupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    WriteFile(W("main.c"), kSource);
    // MakeBackups includes both ends, so earlier = 3 makes four files.
    MakeBackups(W("main"), 0, c.earlier);
    const support::Snapshot before = support::SnapshotTree(work_);

    ExpectRun(Vemlo({"main.c"}), kEcho + c.messages, 0);
    EXPECT_EQ(ReadFile(W(c.backup)), kSource);
    EXPECT_EQ(ReadFile(W("main.c")), kSource + kFormattedMark) << "the formatter ran on the source";
    EXPECT_EQ(FormatterArgs(), IndentArgs({}, "main.c"));

    // Apart from the source and the new backup, the folder is as it was.
    WriteFile(W("main.c"), kSource);
    if (c.replaced) {
      WriteFile(W(c.backup), OldBackup(kLastBackupNumber));
    } else {
      fs::remove(W(c.backup));
    }
    EXPECT_EQ(support::SnapshotTree(work_), before);
  }
}

TEST_F(VemloCli, BackupKeepsTheModificationTimeAndMode) {
  WriteFile(W("main.c"), kSource);
  // A time 100 hours in the past, so a backup stamped with the current time would fail the exact
  // comparison below.
  const auto modified = fs::last_write_time(W("main.c")) - std::chrono::hours(100);
  fs::last_write_time(W("main.c"), modified);
#ifndef _WIN32
  SetMode(W("main.c"), 0640);
#endif

  ASSERT_EQ(Vemlo({"main.c"}).status, 0);
  EXPECT_EQ(fs::last_write_time(W("main.000")), modified);
#ifndef _WIN32
  struct stat backup {};
  ASSERT_EQ(::stat(W("main.000").c_str(), &backup), 0);
  // Masking with 0777 keeps only the permission bits, dropping the file-type bits.
  EXPECT_EQ(backup.st_mode & 0777, 0640u);
#endif
}

TEST_F(VemloCli, BackupThatCannotBeMadeStopsTheRun) {
  struct Case {
    std::string name{};
    std::string source{};
    std::string backup{};  // the name it would take
    std::function<void(const VemloCli&)> setup = [](const VemloCli&) {};
    RunAs run_as = RunAs::Me;
    std::string reason{};  // the system's words for why
  };
  std::vector<Case> cases = {
      // 252 + ".c" fits in a file name; 252 + ".000" does not.
      {.name = "backup name too long",
       .source = std::string(252, 'n') + ".c",
       .backup = std::string(252, 'n') + ".000",
       .reason = kNameTooLongReason},
  };
#ifndef _WIN32
  cases.push_back({.name = "read-only folder",
                   .source = "main.c",
                   .backup = "main.000",
                   .setup = [](const VemloCli& t) { SetMode(t.W(""), 0555); },
                   .run_as = RunAs::Unprivileged,
                   .reason = kPermissionDenied});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    WriteFile(W(c.source), kSource);
    c.setup(*this);
    const support::Snapshot before = support::SnapshotTree(work_);

    // The backup line is printed before the failure, and the exit status is still 0; the folder
    // must be left exactly as it was.
    ExpectRun(Vemlo({c.source}, {.run_as = c.run_as}),
              kEcho + BackupLine(c.backup) + BackupFailed(c.backup, c.reason), 0);
    EXPECT_FALSE(FormatterArgs()) << "the formatter must not run";
    EXPECT_EQ(support::SnapshotTree(work_), before);
  }
}

// ---------------------------------------------------------------------------------------------
// What reaches the formatter.

TEST_F(VemloCli, FormatterGetsTheHouseStyleExtraWordsAndThePathAsOneArgument) {
  struct Case {
    std::string file{};
    std::vector<std::string> extra{};
    std::vector<std::string> expected{};
    std::string backup{};
  };
  std::vector<Case> cases = {
      {.file = "main.c", .extra = {}, .expected = IndentArgs({}, "main.c"), .backup = "main.000"},
      {.file = "MAIN.C", .extra = {}, .expected = IndentArgs({}, "MAIN.C"), .backup = "MAIN.000"},
      {.file = "main.c",
       .extra = {"-l100", "-bl"},
       .expected = IndentArgs({"-l100", "-bl"}, "main.c"),
       .backup = "main.000"},
      // Extra words are options: the interpreter splits one with blanks in it.
      {.file = "main.c",
       .extra = {"-l100 -bl"},
       .expected = IndentArgs({"-l100", "-bl"}, "main.c"),
       .backup = "main.000"},
      {.file = "my file.c",
       .extra = {},
       .expected = IndentArgs({}, "my file.c"),
       .backup = "my file.000"},
      // A name that starts with '-' must not pass for an option.
      {.file = "-main.c",
       .extra = {"-l100"},
       .expected = IndentArgs({"-l100"}, std::string(common::kHere) + "-main.c"),
       .backup = "-main.000"},
      {.file = "a;b&c(d)^e!f'g,h=i.c",
       .extra = {"-i8"},
       .expected = IndentArgs({"-i8"}, "a;b&c(d)^e!f'g,h=i.c"),
       .backup = "a;b&c(d)^e!f'g,h=i.000"},
  };
#ifndef _WIN32
  // These names are possible only on POSIX: Windows file names may not hold | < > * or a newline.
  cases.push_back({.file = "a|b$c`d*e<f>.c",
                   .extra = {},
                   .expected = IndentArgs({}, "a|b$c`d*e<f>.c"),
                   .backup = "a|b$c`d*e<f>.000"});
  cases.push_back({.file = "new\nline.c",
                   .extra = {},
                   .expected = IndentArgs({}, "new\nline.c"),
                   .backup = "new\nline.000"});
  cases.push_back({.file = "\"quoted\" $(x) 100%.c",
                   .extra = {},
                   .expected = IndentArgs({}, "\"quoted\" $(x) 100%.c"),
                   .backup = "\"quoted\" $(x) 100%.000"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ResetWork();
    WriteFile(W(c.file), kSource);
    std::vector<std::string> args = {c.file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());

    // A successful run prints only the echo and the backup line; the formatter must have changed
    // the file itself.
    ExpectRun(Vemlo(args), kEcho + BackupLine(c.backup), 0);
    EXPECT_EQ(FormatterArgs(), c.expected);
    EXPECT_EQ(ReadFile(W(c.file)), kSource + kFormattedMark);
  }
}

// cmd.exe expands %NAME% even inside double quotes, so such a name cannot be passed on safely
// there; the POSIX shell takes it as it is.
TEST_F(VemloCli, PercentSignInTheName) {
  for (const std::string name : {"100%.c", "100%.asm"}) {
    SCOPED_TRACE(name);
    ResetWork();
    WriteFile(W(name), kSource);
#ifdef _WIN32
    const support::Snapshot before = support::SnapshotTree(work_);
    ExpectRun(Vemlo({name}), kEcho + PercentSign(name), 0);
    EXPECT_EQ(support::SnapshotTree(work_), before);
    EXPECT_FALSE(FormatterArgs());
#else
    standin_action_ = "apr:formatted\n";
    ExpectRun(Vemlo({name}), kEcho + BackupLine("100%.000"), 0);
    EXPECT_EQ(FormatterArgs().value_or(std::vector<std::string>{}).back(), name);
#endif
  }
}

TEST_F(VemloCli, CRunnerAcceptsPathsUpTo256Bytes) {
  const std::string folder = std::string(200, 'd');
  MakeDir(W(folder));
  // 200 + 1 + 53 + 2 = 256 bytes, and one more 'n' makes 257.
  const std::string fits = folder + "/" + std::string(53, 'n') + ".c";      // 256 bytes
  const std::string too_long = folder + "/" + std::string(54, 'n') + ".c";  // 257 bytes
  ASSERT_EQ(fits.size(), 256u);
  WriteFile(W(fits), kSource);
  WriteFile(W(too_long), kSource);

  // The longer path is refused before any backup is attempted.
  ExpectRun(Vemlo({too_long}), kEcho + kNameTooLong, 0);
  EXPECT_FALSE(FormatterArgs());
  EXPECT_FALSE(fs::exists(W(too_long.substr(0, 255) + ".000")));

  // The backup drops ".c" from the 256-byte path and adds ".000", giving 258 bytes.
  const std::string backup = fits.substr(0, 254) + ".000";
  ExpectRun(Vemlo({fits}), kEcho + BackupLine(backup), 0);
  EXPECT_EQ(ReadFile(W(backup)), kSource);
  EXPECT_EQ(FormatterArgs(), IndentArgs({}, fits));
}

// ---------------------------------------------------------------------------------------------
// Assembly sources: sasm writes the .apr beside the source, and it takes the source's place.

const std::string kAsmSource = "start: mov ax,1\n";
const std::string kAsmFormatted = "start:\tmov\tax, 1\n";

struct AsmCase {
  std::string name{};
  std::string file = "boot.asm";
  std::vector<std::string> extra{};
  std::function<void(const VemloCli&)> setup = [](const VemloCli&) {};
  std::string action = "apr:" + kAsmFormatted;  // what the stand-in sasm does
  std::vector<std::string> sasm_args = {"-noasm", "-tabs", "boot.asm"};  // what it must be given
  std::string backup = "boot.000";                                       // the backup it must make
  std::string apr = "boot.apr";                                          // its output's name
  std::string error{};                       // printed after the backup line
  std::string source_after = kAsmFormatted;  // the source's text at the end
  std::optional<std::string> apr_after{};    // the .apr's text at the end, if one is left
};

TEST_F(VemloCli, AsmRunnerPutsTheFormattersOutputInTheSourcesPlace) {
  const auto stale_apr = [](const VemloCli& t) { WriteFile(t.W("boot.apr"), "stale\n"); };
  const AsmCase cases[] = {
      {.name = "plain"},
      {.name = "any letter case",
       .file = "Boot.ASM",
       .sasm_args = {"-noasm", "-tabs", "Boot.ASM"},
       .backup = "Boot.000",
       .apr = "Boot.apr"},
      {.name = "extra words in order",
       .extra = {"-x", "-indent=4 -comments=30"},
       .sasm_args = {"-noasm", "-tabs", "-x", "-indent=4", "-comments=30", "boot.asm"}},
      {.name = "name with blanks and shell characters",
       .file = "my boot;&(x)'q'.asm",
       .sasm_args = {"-noasm", "-tabs", "my boot;&(x)'q'.asm"},
       .backup = "my boot;&(x)'q'.000",
       .apr = "my boot;&(x)'q'.apr"},
      {.name = "name starting with a dash",
       .file = "-boot.asm",
       .sasm_args = {"-noasm", "-tabs", std::string(common::kHere) + "-boot.asm"},
       .backup = "-boot.000",
       .apr = "-boot.apr"},
      {.name = "no output", .action = "", .error = kNoOutput, .source_after = kAsmSource},
      {.name = "stale output is not used",
       .setup = stale_apr,
       .action = "",
       .error = kNoOutput,
       .source_after = kAsmSource,
       .apr_after = "stale\n"},
      {.name = "stale output rewritten is used", .setup = stale_apr},
      {.name = "shares the backup sequence with the C source",
       .setup = [](const VemloCli& t) { WriteFile(t.W("boot.000"), "backup of boot.c\n"); },
       .backup = "boot.001"},
  };
  for (const AsmCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    WriteFile(W(c.file), kAsmSource);
    c.setup(*this);
    standin_action_ = c.action;
    std::vector<std::string> args = {c.file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());

    ExpectRun(Vemlo(args), kEcho + BackupLine(c.backup) + c.error, 0);
    EXPECT_EQ(FormatterArgs(), c.sasm_args);
    EXPECT_EQ(ReadFile(W(c.file)), c.source_after);
    EXPECT_EQ(ReadFile(W(c.backup)), kAsmSource);
    // ReadFile gives no value for a missing file, so the default empty apr_after means no .apr may
    // remain.
    EXPECT_EQ(ReadFile(W(c.apr)), c.apr_after);
  }
}

#ifndef _WIN32
TEST_F(VemloCli, AsmRunnerKeepsTheSourcesMode) {
  WriteFile(W("boot.asm"), kAsmSource);
  SetMode(W("boot.asm"), 0640);
  standin_action_ = "apr:" + kAsmFormatted;
  ASSERT_EQ(Vemlo({"boot.asm"}).status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(W("boot.asm").c_str(), &info), 0);
  // The source is replaced by the formatted output, yet it keeps its permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(W("boot.asm")), kAsmFormatted);
}
#endif

TEST_F(VemloCli, AsmRunnerSaysSoWhenTheReplaceFails) {
  WriteFile(W("boot.asm"), kAsmSource);
#ifdef _WIN32
  // An open file that does not share deletion cannot be replaced.
  const support::FileLock lock(W("boot.asm"));
  const RunAs run_as = RunAs::Me;
#else
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to make a file that an unprivileged run cannot replace";
  }
  // In a sticky folder, nobody may create files but not replace root's.
  SetMode(work_, 01777);
  const RunAs run_as = RunAs::Unprivileged;
#endif
  standin_action_ = "apr:" + kAsmFormatted;

  // Only the final replace fails: the backup is made, the source keeps its text, and the formatted
  // text stays in the .apr.
  ExpectRun(
      Vemlo({"boot.asm"}, {.run_as = run_as}),
      kEcho + BackupLine("boot.000") + ReplaceFailed("boot.asm", "boot.apr", kPermissionDenied), 0);
  EXPECT_EQ(ReadFile(W("boot.asm")), kAsmSource);
  EXPECT_EQ(ReadFile(W("boot.apr")), kAsmFormatted);
  EXPECT_EQ(ReadFile(W("boot.000")), kAsmSource);
}

TEST_F(VemloCli, AsmRunnerWithTheRealSasm) {
  InstallProgram(SASM_BIN, "sasm");
  const std::string original = ReadFile(EXAMPLES_DIR "/boot.asm").value_or("");
  // The expected text comes from running sasm itself with the same two options; ASSERT_NE ensures
  // the example needs formatting, so the checks show something.
  const std::string formatted = support::SasmFormatted(original, {"-noasm", "-tabs"});
  ASSERT_NE(formatted, original);
  struct Case {
    std::string name{};
    std::string backup{};
    std::string apr{};  // sasm's output, gone at the end
  };
  const Case cases[] = {
      {.name = "Boot.ASM", .backup = "Boot.000", .apr = "Boot.apr"},
      {.name = "my boot.asm", .backup = "my boot.000", .apr = "my boot.apr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    WriteFile(W(c.name), original);

    ExpectRun(Vemlo({c.name}), kEcho + BackupLine(c.backup), 0);
    EXPECT_EQ(ReadFile(W(c.name)), formatted);
    EXPECT_EQ(ReadFile(W(c.backup)), original);
    EXPECT_FALSE(fs::exists(W(c.apr)));
    // Exactly two entries: the .apr has been moved into the source's place, not copied.
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 2)
        << "only the source and its backup";
  }
}

#ifdef _WIN32
// The zip keeps sasm.exe beside vemlo.exe: vemlo finds it there when run from another folder,
// with neither on PATH, and the command line it runs stays the same.
TEST_F(VemloCli, FindsTheSasmBesideItselfFromAnotherFolder) {
  const TempDir app;
  fs::copy_file(VEMLO_BIN, app / "vemlo.exe");
  fs::copy_file(SASM_BIN, app / "sasm.exe");
  const std::string original = ReadFile(EXAMPLES_DIR "/boot.asm").value_or("");
  const std::string formatted = support::SasmFormatted(original, {"-noasm", "-tabs"});
  ASSERT_NE(formatted, original);
  WriteFile(W("boot.asm"), original);

  ExpectRun(support::RunProgram(app / "vemlo.exe", {"vemlo", "boot.asm"},
                                VemloOptions({.env = {"PATH=" + logs_}})),
            kEcho + BackupLine("boot.000"), 0);
  EXPECT_EQ(ReadFile(W("boot.asm")), formatted);
  EXPECT_EQ(ReadFile(W("boot.000")), original);
  EXPECT_FALSE(fs::exists(W("boot.apr")));
  EXPECT_FALSE(FormatterArgs()) << "the stand-in on the world's PATH ran";
}
#endif

// ---------------------------------------------------------------------------------------------
// The real indent, which this machine has only on Linux.

#ifndef _WIN32
TEST(VemloWithIndent, FormatsLikeIndentAndKeepsTheOriginal) {
  // command -v exits 0 only when indent can be found.
  ASSERT_EQ(std::system("command -v indent >/dev/null"), 0) << "GNU indent is not installed";
  const std::string original =
      "#include <stdio.h>\n"
      "int  main(int argc,char**argv){if(argc>1){printf(\"%s\\n\",argv[1]);}\n"
      "  else {   puts(\"none\"); }\n"
      "return 0;}\n"
      "static int twice(int x){return x*2;}\n";
  TempDir dir;
  const std::string reference = dir / "reference.c";
  const std::string source = dir / "hello.c";
  WriteFile(reference, original);
  WriteFile(source, original);

  std::string style;
  for (const std::string& word : kHouseStyle) {
    style += word + " ";
  }
  // The reference is formatted by hand with the house style and "-l60"; vemlo gets "-l60" as an
  // extra word, so the two files must end up identical.
  const RunResult by_hand = support::RunShell("indent " + style + "-l60 reference.c", dir.Path());
  ASSERT_EQ(by_hand.status, 0) << by_hand.err;
  support::RunOptions options;
  options.cwd = dir.Path();
  ExpectRun(support::RunProgram(VEMLO_BIN, {"vemlo", "hello.c", "-l60"}, options),
            kEcho + BackupLine("hello.000"), 0);

  EXPECT_NE(ReadFile(reference), original) << "indent changed nothing; the test shows nothing";
  EXPECT_EQ(ReadFile(source), ReadFile(reference));
  EXPECT_EQ(ReadFile(dir / "hello.000"), original);
}
#endif

}  // namespace
}  // namespace vemlo
