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

#include "format.h"
#include "platform.h"
#include "testutil.h"

namespace vemlo {
namespace {

namespace fs = std::filesystem;
using test::BackupLine;
using test::Native;
using test::ReadFile;
using test::RunAs;
using test::RunResult;
using test::Status;
using test::TempDir;
using test::WriteFile;

// Every run given an argument prints this line first; runs with no argument print only the usage
// text.
const std::string kEcho = "\"vemlo\"\n";
const std::string kSource = "int main(void){return 0;}\n";
const std::string kFormattedMark = "/* formatted */\n";
// The words of kCHouseStyle split on blanks, the way the command interpreter splits indent's
// command line before the recording formatter logs it.
const std::vector<std::string> kHouseStyle = {"-bad", "-bli0", "-ss",   "-i3", "-ip4",
                                              "-fca", "-npsl", "-npcs", "-nut"};

// The argument list indent is expected to log: the style words, then the extra words, then the
// path last. For example, IndentArgs({"-l100"}, "main.c") gives the nine style words followed by
// "-l100" and "main.c".
std::vector<std::string> IndentArgs(const std::vector<std::string>& extra,
                                    const std::string& path) {
  std::vector<std::string> args = kHouseStyle;
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path);
  return args;
}

/// Makes the folder PATH, open to everyone (tests that drop root's rights write there too).
void MakeDir(const std::string& path) {
  ASSERT_TRUE(fs::create_directory(path)) << path;
  // Permissions are opened wide so that runs made with RunAs::Unprivileged can also create files
  // in the folder.
  fs::permissions(path, fs::perms::all);
}

/// Checks what a run printed and how it ended. OUT and ERR are written with LF line ends.
void ExpectRun(const RunResult& result, const std::string& out, int status,
               const std::string& err = "") {
  EXPECT_EQ(result.out, Native(out));
  EXPECT_EQ(result.err, Native(err));
  EXPECT_EQ(result.status, Status(status));
}

class VemloCli : public ::testing::Test {
 public:
  /// NAME in the work folder.
  std::string W(const std::string& name) const { return work_ + "/" + name; }

 protected:
  // Both formatter names get the same recording program, so each test steers what it does through
  // standin_action_ and reads its arguments back from the log.
  void SetUp() override {
    MakeDir(bin_);
    MakeDir(logs_);
    MakeDir(work_);
    InstallProgram(STANDIN_BIN, "indent");
    InstallProgram(STANDIN_BIN, "sasm");
  }

  /// Puts a copy of PROGRAM on the PATH that vemlo sees, under NAME.
  void InstallProgram(const std::string& program, const std::string& name) const {
    const fs::path target = fs::path(bin_) / test::ExeName(name);
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }

  /// Runs vemlo in the work folder with ARGS after its own name.
  RunResult Vemlo(const std::vector<std::string>& args, RunAs run_as = RunAs::Me) const {
    std::vector<std::string> argv = {"vemlo"};
    argv.insert(argv.end(), args.begin(), args.end());
    test::RunOptions options;
    options.cwd = work_;
    // bin_ goes first on PATH, so vemlo finds the recording program rather than any installed
    // indent or sasm.
    options.path_prefix = bin_;
    // The log path and the action are read on every call, so a case only has to set
    // standin_action_ before it calls Vemlo.
    options.env = {"STANDIN_LOG=" + log_, "STANDIN_ACTION=" + standin_action_};
    options.run_as = run_as;
    return test::RunProgram(VEMLO_BIN, argv, options);
  }

  /// Empties the work folder and forgets the formatter's last run, before each case of a table.
  void ResetWork() const {
    // Some cases leave the folder at mode 0555 or 0333, and remove_all needs read, write and
    // search rights on it; opening the mode first lets the cleanup go through.
    fs::permissions(work_, fs::perms::all);
    fs::remove_all(work_);
    // Removing the log means FormatterArgs reports nothing until the formatter runs again, so
    // "must not run" checks see only the current case.
    fs::remove(log_);
    MakeDir(work_);
  }

  /// The arguments the stand-in formatter was last run with, or nothing if it never ran.
  std::optional<std::vector<std::string>> FormatterArgs() const {
    const std::string log = ReadFile(log_);
    // ReadFile answers "<missing>" for a file that is not there, which is how a formatter that
    // never ran shows.
    if (log == "<missing>") {
      return std::nullopt;
    }
    std::vector<std::string> args;
    std::size_t start = 0;
    // The log ends each argument with a NUL. For example, "-bad\0main.c\0" gives {"-bad",
    // "main.c"}. An empty log gives an empty list, which differs from nullopt: the formatter ran
    // but had no arguments.
    for (std::size_t nul = log.find('\0'); nul != std::string::npos; nul = log.find('\0', start)) {
      args.push_back(log.substr(start, nul - start));
      start = nul + 1;
    }
    return args;
  }

  // By default the formatter appends kFormattedMark to the source, so a C run's result reads
  // kSource + kFormattedMark. Asm cases replace this with "apr:" actions.
  std::string standin_action_ = "append:" + kFormattedMark;  // what the formatter does
  // dir_ must be declared before the paths below, since members are initialised in declaration
  // order and each of those paths is built from dir_.
  TempDir dir_;
  const std::string bin_ = dir_ / "bin";
  const std::string logs_ = dir_ / "log";
  const std::string log_ = logs_ + "/args";
  const std::string work_ = dir_ / "work";
};

#ifndef _WIN32
// ASSERT_EQ inside a void helper only returns from the helper; the calling test keeps running
// after a failed chmod.
void SetMode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}
#endif

// ---------------------------------------------------------------------------------------------
// The driver's checks, in their order. None of these runs touches the disk or the formatter.

struct DriverCase {
  std::string name;
  std::vector<std::string> args;
  std::function<void(const VemloCli&)> setup;
  std::string out;
  // The exit status expected from vemlo, compared through Status.
  int status;
  RunAs run_as = RunAs::Me;
};

const std::string kUsage =
    "Vemlo (version 0.91)\n"
    "Written by the Vemlo developers.\n"
    "    ** Requires SASM to indent asm files and Uncrustify to indent C files.\n\n"
    "Usage:  vemlo  <filename> [options]\n";
const std::string kNoExtension = "Please give the full path with extension.\n";
const std::string kUnrecognized =
    "File extension unrecognized.  File should either be .c or .asm\n";

std::string NotFound(const std::string& name) {
  return kEcho + "404:  File \"" + name + "\" not found.\n";
}

// Each row starts from an empty folder and runs only the setup it needs. The folder snapshot must
// come out unchanged, so no backup, temporary or claimed "~" file may be made.
TEST_F(VemloCli, DriverChecksComeInOrderAndChangeNothing) {
  // Returns a setup that writes kSource under NAME, so rows can share one helper.
  auto file = [](std::string name) {
    return [name](const VemloCli& t) { WriteFile(t.W(name), kSource); };
  };
  auto nothing = [](const VemloCli&) {};
  std::vector<DriverCase> cases = {
      {"no argument", {}, nothing, kUsage, -1},
      {"empty argument",
       {""},
       nothing,
       kEcho + "Assert Error:  parameter not found.\n" + kNoExtension,
       -2},
      {"missing name without dot", {"makefile"}, nothing, kEcho + kNoExtension, -2},
      {"existing name without dot", {"makefile"}, file("makefile"), kEcho + kNoExtension, -2},
      {"missing .c", {"missing.c"}, nothing, NotFound("missing.c"), -2},
      {"missing .txt: file test before extension test",
       {"notes.txt"},
       nothing,
       NotFound("notes.txt"),
       -2},
      {"missing in missing folder", {"no/such/x.c"}, nothing, NotFound("no/such/x.c"), -2},
      {"folder named like a source",
       {"dir.c"},
       [](const VemloCli& t) { MakeDir(t.W("dir.c")); },
       NotFound("dir.c"),
       -2},
      {"existing .txt", {"notes.txt"}, file("notes.txt"), kEcho + kUnrecognized, 0},
      {"main.cpp", {"main.cpp"}, file("main.cpp"), kEcho + kUnrecognized, 0},
      {"main.c~", {"main.c~"}, file("main.c~"), kEcho + kUnrecognized, 0},
      {"x.asm.bak", {"x.asm.bak"}, file("x.asm.bak"), kEcho + kUnrecognized, 0},
      {"dot only in folder name",
       {"src.old/makefile"},
       [](const VemloCli& t) {
         MakeDir(t.W("src.old"));
         WriteFile(t.W("src.old/makefile"), "all:\n");
       },
       kEcho + kUnrecognized,
       0},
  };
#ifdef _WIN32
  // On Windows, NUL is a device. FileExists accepts only regular files, so the name is reported as
  // not found.
  cases.push_back({"device named like a source", {"NUL.c"}, nothing, NotFound("NUL.c"), -2});
#else
  // No process ever opens the FIFO for writing, so opening it for reading could wait forever. The
  // row passes only if the file test answers without blocking and reports the pipe as not found.
  cases.push_back({"named pipe does not block",
                   {"pipe.c"},
                   [](const VemloCli& t) { ASSERT_EQ(::mkfifo(t.W("pipe.c").c_str(), 0666), 0); },
                   NotFound("pipe.c"),
                   -2});
  // The link's target does not exist, so the name is not a readable regular file, even though the
  // link itself does exist.
  cases.push_back({"dangling link",
                   {"link.c"},
                   [](const VemloCli& t) { fs::create_symlink("gone.c", t.W("link.c")); },
                   NotFound("link.c"),
                   -2});
  // Mode 0 keeps out only a user without privileges; root could still read the file, so this row
  // runs with RunAs::Unprivileged.
  cases.push_back({"unreadable source",
                   {"secret.c"},
                   [](const VemloCli& t) {
                     WriteFile(t.W("secret.c"), kSource);
                     SetMode(t.W("secret.c"), 0);
                   },
                   NotFound("secret.c"),
                   -2,
                   RunAs::Unprivileged});
#endif
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    c.setup(*this);
    const test::Snapshot before = test::SnapshotTree(work_);
    ExpectRun(Vemlo(c.args, c.run_as), c.out, c.status);
    EXPECT_EQ(test::SnapshotTree(work_), before);
    EXPECT_FALSE(FormatterArgs()) << "the formatter must not run";
  }
}

#ifndef _WIN32
// argv here is empty, without even a program name. The run must still print the usage text and end
// with -1.
TEST_F(VemloCli, EmptyArgumentListPrintsUsage) {
  test::RunOptions options;
  options.cwd = work_;
  ExpectRun(test::RunProgram(VEMLO_BIN, {}, options), kUsage, -1);
}
#endif

// ---------------------------------------------------------------------------------------------
// Numbered backups of main.c.

struct BackupCase {
  std::string name;
  std::function<void(const VemloCli&)> setup;
  std::string messages;  // between the echo line and the end
  std::string backup;
  // When set, the backup overwrote an existing file, and the cleanup puts this text back so the
  // snapshot comparison still holds.
  std::optional<std::string> replaced;  // what the backup name held before, when it is replaced
  RunAs run_as = RunAs::Me;
};

// Writes main.FIRST through main.LAST with zero-padded three-digit numbers, each holding its own
// number, so an overwritten backup can be told apart. For example, (0, 3) writes main.000 to
// main.003.
void MakeBackups(const VemloCli& t, int first, int last) {
  for (int n = first; n <= last; ++n) {
    // The longest name made, "main.998", is 8 characters plus the NUL, well within 16.
    char name[16];
    std::snprintf(name, sizeof name, "main.%03d", n);
    WriteFile(t.W(name), "old backup " + std::to_string(n) + "\n");
  }
}

TEST_F(VemloCli, BackupTakesTheLowestFreeNumber) {
  const std::string kLot = "Warning:  there are a lot of backup files (.000, .001, etc)\n";
  // The table shows where the warning starts: with 000 to 003 taken, the new backup is 004 and
  // there is no warning; with 000 to 004 taken, it is 005 and the warning comes first. When all of
  // 000 to 998 are taken, 998 is reused and its old text is overwritten.
  std::vector<BackupCase> cases = {
      {"no earlier backups", [](const VemloCli&) {}, BackupLine("main.000"), "main.000", {}},
      {"000 to 003 taken",
       [](const VemloCli& t) { MakeBackups(t, 0, 3); },
       BackupLine("main.004"),
       "main.004",
       {}},
      {"000 to 004 taken: warning first",
       [](const VemloCli& t) { MakeBackups(t, 0, 4); },
       kLot + BackupLine("main.005"),
       "main.005",
       {}},
      {"deleted 000 is reused",
       [](const VemloCli& t) { MakeBackups(t, 1, 2); },
       BackupLine("main.000"),
       "main.000",
       {}},
      {"all 999 taken: 998 is overwritten", [](const VemloCli& t) { MakeBackups(t, 0, 998); },
       kLot +
           "Warning:  Overwriting file \"main.998\"!  Please delete extra backup files (.000, "
           ".001, etc)!\n" +
           BackupLine("main.998"),
       "main.998", "old backup 998\n"},
      {"another extension's backup shares the sequence",
       [](const VemloCli& t) { WriteFile(t.W("main.000"), "made by hand\n"); },
       BackupLine("main.001"),
       "main.001",
       {}},
      {"a folder takes a number",
       [](const VemloCli& t) { MakeDir(t.W("main.000")); },
       BackupLine("main.001"),
       "main.001",
       {}},
  };
#ifndef _WIN32
  cases.push_back({"a dangling link takes a number",
                   [](const VemloCli& t) { fs::create_symlink("elsewhere", t.W("main.000")); },
                   BackupLine("main.001"),
                   "main.001",
                   {}});
  // Mode 0333 lets the user create files and search the folder, but not list it. The backup number
  // is therefore found by probing each name. main.c is made 0666 so the unprivileged run can read
  // and rewrite it.
  cases.push_back({"a folder that cannot be listed is searched name by name",
                   [](const VemloCli& t) {
                     MakeBackups(t, 0, 1);
                     SetMode(t.W("main.c"), 0666);
                     SetMode(t.W(""), 0333);
                   },
                   BackupLine("main.002"),
                   "main.002",
                   {},
                   RunAs::Unprivileged});
  // A backup name that cannot be read still counts as taken, so numbering moves past it instead of
  // overwriting it.
  cases.push_back({"an unreadable file takes a number",
                   [](const VemloCli& t) {
                     WriteFile(t.W("main.000"), "private\n");
                     SetMode(t.W("main.000"), 0);
                     SetMode(t.W("main.c"), 0666);
                   },
                   BackupLine("main.001"),
                   "main.001",
                   {},
                   RunAs::Unprivileged});
#endif
  for (const BackupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    WriteFile(W("main.c"), kSource);
    c.setup(*this);
    const test::Snapshot before = test::SnapshotTree(work_);

    ExpectRun(Vemlo({"main.c"}, c.run_as), kEcho + c.messages, 0);
    EXPECT_EQ(ReadFile(W(c.backup)), kSource);
    EXPECT_EQ(ReadFile(W("main.c")), kSource + kFormattedMark) << "the formatter ran on the source";
    EXPECT_EQ(FormatterArgs(), IndentArgs({}, "main.c"));

    // Apart from the source and the new backup, the folder is as it was.
    WriteFile(W("main.c"), kSource);
    if (c.replaced) {
      WriteFile(W(c.backup), *c.replaced);
    } else {
      fs::remove(W(c.backup));
    }
    EXPECT_EQ(test::SnapshotTree(work_), before);
    // "elsewhere" is the dangling link's target; it would only appear if a backup had been written
    // through the link.
    EXPECT_FALSE(fs::exists(W("elsewhere"))) << "nothing is written through a link";
  }
}

TEST_F(VemloCli, BackupKeepsTheModificationTimeAndMode) {
  WriteFile(W("main.c"), kSource);
  // Moving the time back 100 hours makes sure a backup stamped with the current time could not
  // match by chance.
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
  EXPECT_EQ(backup.st_mode & 0777, 0640u);
#endif
}

TEST_F(VemloCli, BackupThatCannotBeMadeStopsTheRun) {
  struct Case {
    std::string name;
    std::string source;
    std::function<void(const VemloCli&)> setup;
    RunAs run_as;
  };
  // 252 + ".c" fits in a file name; 252 + ".000" does not.
  const std::string long_name = std::string(252, 'n') + ".c";
  std::vector<Case> cases = {
      {"backup name too long", long_name, [](const VemloCli&) {}, RunAs::Me},
  };
#ifndef _WIN32
  cases.push_back({"read-only folder", "main.c", [](const VemloCli& t) { SetMode(t.W(""), 0555); },
                   RunAs::Unprivileged});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    WriteFile(W(c.source), kSource);
    c.setup(*this);
    const test::Snapshot before = test::SnapshotTree(work_);
    // The backup name is the source minus ".c" plus ".000". For the long row that is 252 + 4 = 256
    // bytes, one more than fits in a name.
    const std::string backup = c.source.substr(0, c.source.size() - 2) + ".000";

    // The backup line is printed before the failure, as BackUpAndReport prints the name first and
    // the error after.
    ExpectRun(Vemlo({c.source}, c.run_as),
              kEcho + BackupLine(backup) + "Error:  could not create backup file \"" + backup +
                  "\"; the file was not formatted.\n",
              0);
    EXPECT_FALSE(FormatterArgs()) << "the formatter must not run";
    // The claimed "~" name for indent is made before the backup is tried; the unchanged snapshot
    // shows it is removed again when the backup fails.
    EXPECT_EQ(test::SnapshotTree(work_), before);
  }
}

// ---------------------------------------------------------------------------------------------
// What reaches the formatter.

TEST_F(VemloCli, FormatterGetsTheHouseStyleExtraWordsAndThePathAsOneArgument) {
  struct Case {
    std::string file;
    std::vector<std::string> extra;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"main.c", {}, IndentArgs({}, "main.c")},
      {"MAIN.C", {}, IndentArgs({}, "MAIN.C")},
      {"main.c", {"-l100", "-bl"}, IndentArgs({"-l100", "-bl"}, "main.c")},
      // Extra words are options: the interpreter splits one with blanks in it.
      {"main.c", {"-l100 -bl"}, IndentArgs({"-l100", "-bl"}, "main.c")},
      {"my file.c", {}, IndentArgs({}, "my file.c")},
      // A name that starts with '-' must not pass for an option.
      {"-main.c", {"-l100"}, IndentArgs({"-l100"}, std::string(platform::kHere) + "-main.c")},
      {"a;b&c(d)^e!f'g,h=i.c", {"-i8"}, IndentArgs({"-i8"}, "a;b&c(d)^e!f'g,h=i.c")},
  };
#ifndef _WIN32
  // These names hold characters that the POSIX shell would expand or split, and a newline. Each
  // must still reach the formatter as one unchanged argument.
  cases.push_back({"a|b$c`d*e<f>.c", {}, IndentArgs({}, "a|b$c`d*e<f>.c")});
  cases.push_back({"new\nline.c", {}, IndentArgs({}, "new\nline.c")});
  cases.push_back({"\"quoted\" $(x) 100%.c", {}, IndentArgs({}, "\"quoted\" $(x) 100%.c")});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ResetWork();
    WriteFile(W(c.file), kSource);
    std::vector<std::string> args = {c.file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());

    // The expected backup swaps the text after the last dot for "000"; for example, "my file.c"
    // gives "my file.000".
    ExpectRun(Vemlo(args), kEcho + BackupLine(c.file.substr(0, c.file.rfind('.')) + ".000"), 0);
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
    const test::Snapshot before = test::SnapshotTree(work_);
    ExpectRun(Vemlo({name}),
              kEcho + "Error:  \"" + name +
                  "\" holds a % sign, which the command interpreter would expand; the file was "
                  "not formatted.\n",
              0);
    EXPECT_EQ(test::SnapshotTree(work_), before);
    EXPECT_FALSE(FormatterArgs());
#else
    // The action writes an .apr, so the asm run has output to take. The check needs only the last
    // logged argument to equal the name, proving the '%' reached the formatter unexpanded.
    standin_action_ = "apr:formatted\n";
    ExpectRun(Vemlo({name}), kEcho + BackupLine("100%.000"), 0);
    EXPECT_EQ(FormatterArgs().value_or(std::vector<std::string>{}).back(), name);
#endif
  }
}

TEST_F(VemloCli, CRunnerAcceptsPathsUpTo256Bytes) {
  const std::string folder = std::string(200, 'd');
  MakeDir(W(folder));
  // 200 + 1 + 53 + 2 bytes; one more 'n' gives the rejected path.
  const std::string fits = folder + "/" + std::string(53, 'n') + ".c";      // 256 bytes
  const std::string too_long = folder + "/" + std::string(54, 'n') + ".c";  // 257 bytes
  ASSERT_EQ(fits.size(), 256u);
  WriteFile(W(fits), kSource);
  WriteFile(W(too_long), kSource);

  ExpectRun(Vemlo({too_long}), kEcho + "File name is too long!\n", 0);
  EXPECT_FALSE(FormatterArgs());
  // The length check comes before any backup, so no backup name derived from the 257-byte path may
  // exist.
  EXPECT_FALSE(fs::exists(W(too_long.substr(0, 255) + ".000")));

  // The first 254 bytes are fits without its ".c".
  const std::string backup = fits.substr(0, 254) + ".000";
  ExpectRun(Vemlo({fits}), kEcho + BackupLine(backup), 0);
  EXPECT_EQ(ReadFile(W(backup)), kSource);
  EXPECT_EQ(FormatterArgs(), IndentArgs({}, fits));
}

// ---------------------------------------------------------------------------------------------
// Assembly sources: sasm writes the .apr beside the source, and it takes the source's place.

const std::string kAsmSource = "start: mov ax,1\n";
const std::string kAsmFormatted = "start:\tmov\tax, 1\n";
const std::string kNoOutput = "Error:  Operation failed (no output file created).\n";

struct AsmCase {
  std::string name;
  std::string file;
  std::vector<std::string> extra;
  std::function<void(const VemloCli&)> setup;
  std::string action;                    // what the stand-in sasm does
  std::vector<std::string> sasm_args;    // what it must be given
  std::string backup;                    // the backup it must make
  std::string error;                     // printed after the backup line
  std::string source_after;              // the source's text at the end
  std::optional<std::string> apr_after;  // the .apr's text at the end, if one is left
};

TEST_F(VemloCli, AsmRunnerPutsTheFormattersOutputInTheSourcesPlace) {
  const auto nothing = [](const VemloCli&) {};
  // An .apr already there, written before the run. If sasm leaves it alone its stamp is unchanged
  // and it must not be taken; if sasm rewrites it, the stamp differs and it is used.
  const auto stale_apr = [](const VemloCli& t) { WriteFile(t.W("boot.apr"), "stale\n"); };
  // An "apr:" action makes the recording sasm write the text after the colon into the sibling
  // .apr.
  const std::string writes = "apr:" + kAsmFormatted;
  const std::vector<std::string> plain = {"-noasm", "-tabs", "boot.asm"};
  const AsmCase cases[] = {
      {"plain", "boot.asm", {}, nothing, writes, plain, "boot.000", "", kAsmFormatted, {}},
      {"any letter case",
       "Boot.ASM",
       {},
       nothing,
       writes,
       {"-noasm", "-tabs", "Boot.ASM"},
       "Boot.000",
       "",
       kAsmFormatted,
       {}},
      {"extra words in order",
       "boot.asm",
       {"-x", "-indent=4 -comments=30"},
       nothing,
       writes,
       {"-noasm", "-tabs", "-x", "-indent=4", "-comments=30", "boot.asm"},
       "boot.000",
       "",
       kAsmFormatted,
       {}},
      {"name with blanks and shell characters",
       "my boot;&(x)'q'.asm",
       {},
       nothing,
       writes,
       {"-noasm", "-tabs", "my boot;&(x)'q'.asm"},
       "my boot;&(x)'q'.000",
       "",
       kAsmFormatted,
       {}},
      {"name starting with a dash",
       "-boot.asm",
       {},
       nothing,
       writes,
       {"-noasm", "-tabs", std::string(platform::kHere) + "-boot.asm"},
       "-boot.000",
       "",
       kAsmFormatted,
       {}},
      {"no output", "boot.asm", {}, nothing, "", plain, "boot.000", kNoOutput, kAsmSource, {}},
      {"stale output is not used",
       "boot.asm",
       {},
       stale_apr,
       "",
       plain,
       "boot.000",
       kNoOutput,
       kAsmSource,
       "stale\n"},
      {"stale output rewritten is used",
       "boot.asm",
       {},
       stale_apr,
       writes,
       plain,
       "boot.000",
       "",
       kAsmFormatted,
       {}},
      {"shares the backup sequence with the C source",
       "boot.asm",
       {},
       [](const VemloCli& t) { WriteFile(t.W("boot.000"), "backup of boot.c\n"); },
       writes,
       plain,
       "boot.001",
       "",
       kAsmFormatted,
       {}},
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
    // Whatever sasm did, the backup holds the source as it was before the run.
    EXPECT_EQ(ReadFile(W(c.backup)), kAsmSource);
    const std::string apr = c.file.substr(0, c.file.rfind('.')) + ".apr";
    // After a successful move-back, the .apr has become the source, so no .apr is left.
    EXPECT_EQ(ReadFile(W(apr)), c.apr_after.value_or("<missing>"));
  }
}

#ifndef _WIN32
TEST_F(VemloCli, AsmRunnerKeepsTheSourcesMode) {
  WriteFile(W("boot.asm"), kAsmSource);
  // 0640 differs from what a newly created file would usually get, so a replace that lost the mode
  // would show.
  SetMode(W("boot.asm"), 0640);
  standin_action_ = "apr:" + kAsmFormatted;
  ASSERT_EQ(Vemlo({"boot.asm"}).status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(W("boot.asm").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(W("boot.asm")), kAsmFormatted);
}
#endif

TEST_F(VemloCli, AsmRunnerSaysSoWhenTheReplaceFails) {
  WriteFile(W("boot.asm"), kAsmSource);
#ifdef _WIN32
  // An open file that does not share deletion cannot be replaced.
  const test::FileLock lock(W("boot.asm"));
  const RunAs run_as = RunAs::Me;
#else
  if (!test::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to make a file that an unprivileged run cannot replace";
  }
  // In a sticky folder, nobody may create files but not replace root's.
  SetMode(work_, 01777);
  const RunAs run_as = RunAs::Unprivileged;
#endif
  standin_action_ = "apr:" + kAsmFormatted;

  ExpectRun(Vemlo({"boot.asm"}, run_as),
            kEcho + BackupLine("boot.000") +
                "Error:  could not replace \"boot.asm\" with \"boot.apr\".\n",
            0);
  // After a failed replace, the source, the .apr and the backup are all still present, each with
  // its own text.
  EXPECT_EQ(ReadFile(W("boot.asm")), kAsmSource);
  EXPECT_EQ(ReadFile(W("boot.apr")), kAsmFormatted);
  EXPECT_EQ(ReadFile(W("boot.000")), kAsmSource);
}

TEST_F(VemloCli, AsmRunnerWithTheRealSasm) {
  InstallProgram(SASM_BIN, "sasm");
  const std::string original = test::ReadFile(std::string(CORPUS_DIR) + "/boot.asm");
  sasm::Layout tabs;
  tabs.tabs = true;
  // The expected text comes from the sasm library itself, with tabs on to match the "-tabs" word
  // the runner passes.
  const std::string formatted = sasm::FormatText(original, tabs);
  // A corpus file that formatting leaves unchanged would let the test pass without showing
  // anything.
  ASSERT_NE(formatted, original);
  for (const std::string name : {"Boot.ASM", "my boot.asm"}) {
    SCOPED_TRACE(name);
    ResetWork();
    WriteFile(W(name), original);
    const std::string stem = name.substr(0, name.rfind('.'));

    ExpectRun(Vemlo({name}), kEcho + BackupLine(stem + ".000"), 0);
    EXPECT_EQ(ReadFile(W(name)), formatted);
    EXPECT_EQ(ReadFile(W(stem + ".000")), original);
    EXPECT_FALSE(fs::exists(W(stem + ".apr")));
    // Exactly two entries remain, so no .apr, temporary or other leftover stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 2)
        << "only the source and its backup";
  }
}

// ---------------------------------------------------------------------------------------------
// The real indent, which this machine has only on Linux.

#ifndef _WIN32
TEST(VemloWithIndent, FormatsLikeIndentAndKeepsTheOriginal) {
  // When indent is missing, this test fails rather than being skipped.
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

  test::RunOptions options;
  options.cwd = dir.Path();
  // indent is run on a copy with the same style words plus -l60, giving the reference that vemlo's
  // run with the extra word "-l60" must match byte for byte.
  const RunResult by_hand = test::RunProgram(
      "/bin/sh",
      {"sh", "-c", "indent -bad -bli0 -ss -i3 -ip4 -fca -npsl -npcs -nut -l60 reference.c"},
      options);
  ASSERT_EQ(by_hand.status, 0) << by_hand.err;
  ExpectRun(test::RunProgram(VEMLO_BIN, {"vemlo", "hello.c", "-l60"}, options),
            kEcho + BackupLine("hello.000"), 0);

  EXPECT_NE(ReadFile(reference), original) << "indent changed nothing; the test shows nothing";
  EXPECT_EQ(ReadFile(source), ReadFile(reference));
  // The backup holds the text from before formatting, not indent's output.
  EXPECT_EQ(ReadFile(dir / "hello.000"), original);
}
#endif

}  // namespace
}  // namespace vemlo
