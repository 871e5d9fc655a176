// What a user's files must come through: a full disk, missing rights, formatters that crash, are
// killed or are missing, runs at once, and hostile names. Every case ends on the same promise: the
// original bytes are still at the source's path or in exactly one new numbered backup, no .apr or
// temporary file is left behind, and nothing else in the folder changed.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "faults.h"
#include "support/programs.h"
#include "support/texts.h"

namespace vemlo {
namespace {

namespace fs = std::filesystem;
using support::BackupNumber;
using support::ReadFile;
using support::RunAs;
using support::RunResult;
using support::Snapshot;
using support::StemOf;
using support::TempDir;
using support::WriteFile;
using namespace support::text;
using namespace vemlo::faults;
// ---------------------------------------------------------------------------------------------
// Formatters that fail. vemlo does not look at the formatter's status, as it never has: what
// the formatter left is taken, and the backup holds the original whatever that was.

TEST_F(Faults, FormatterThatCrashesIsKilledWritesHalfOrNothingOrIsMissing) {
  struct Case {
    std::string name{};
    std::string file{};
    std::vector<std::string> env{};  // for the stand-in
    std::string after_backup{};      // what vemlo prints after its backup line
    bool source_may_hold_half{};
  };
  const std::string half_c = kCSource.substr(0, kCSource.size() / 2);
  const std::string half_asm = kAsmSource.substr(0, kAsmSource.size() / 2);
  const std::string cut_c = "STANDIN_CUT=" + std::to_string(half_c.size());
  const std::string cut_asm = "STANDIN_CUT=" + std::to_string(half_asm.size());
  const std::string rewrite = "STANDIN_ACTION=rewrite:" + kCSource;
  const std::string apr = "STANDIN_ACTION=apr:" + kAsmSource;
  const Case cases[] = {
      {.name = "indent crashes half-way",
       .file = "main.c",
       .env = {rewrite, cut_c, "STANDIN_END=abort"},
       .source_may_hold_half = true},
      {.name = "indent is killed half-way",
       .file = "main.c",
       .env = {rewrite, cut_c, "STANDIN_END=kill"},
       .source_may_hold_half = true},
      {.name = "indent writes half and ends well",
       .file = "main.c",
       .env = {rewrite, cut_c},
       .source_may_hold_half = true},
      {.name = "indent writes nothing", .file = "main.c"},
      {.name = "indent crashes before writing", .file = "main.c", .env = {"STANDIN_END=abort"}},
      {.name = "indent is missing", .file = "main.c", .env = {"PATH=/nonexistent"}},
      {.name = "sasm crashes half-way",
       .file = "boot.asm",
       .env = {apr, cut_asm, "STANDIN_END=abort"},
       .source_may_hold_half = true},
      {.name = "sasm is killed half-way",
       .file = "boot.asm",
       .env = {apr, cut_asm, "STANDIN_END=kill"},
       .source_may_hold_half = true},
      {.name = "sasm writes nothing", .file = "boot.asm", .after_backup = kNoOutput},
      {.name = "sasm is killed before writing",
       .file = "boot.asm",
       .env = {"STANDIN_END=kill"},
       .after_backup = kNoOutput},
      {.name = "sasm is missing",
       .file = "boot.asm",
       .env = {"PATH=/nonexistent"},
       .after_backup = kNoOutput},
  };
  InstallStandIns();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    const std::string original = IsAsm(c.file) ? kAsmSource : kCSource;
    WriteFile(W(c.file), original);
    const Snapshot before = support::SnapshotTree(work_);

    const RunResult result = Vemlo({c.file}, {.env = c.env});
    const std::string backup = StemOf(c.file) + ".000";
    EXPECT_EQ(result.out, kEcho + BackupLine(backup) + c.after_backup);
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> whole;
    if (c.source_may_hold_half) {
      whole.push_back(IsAsm(c.file) ? half_asm : half_c);
    }
    EXPECT_EQ(ExpectNothingLost(work_, before, c.file, original, whole), backup);
  }
}

// ---------------------------------------------------------------------------------------------
// A full disk: a small tmpfs, which only root may mount.

/// A tmpfs of SIZE bytes mounted at PATH for as long as the object lives.
class SmallDisk {
 public:
  SmallDisk(std::string path, std::size_t size) : path_(std::move(path)) {
    fs::create_directory(path_);
    const std::string options = "size=" + std::to_string(size) + ",mode=0777";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) {
      (void)::umount(path_.c_str());
    }
  }
  [[nodiscard]] bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(Faults, FullDiskDuringTheBackupOrTheFormattersWrite) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  }
  const std::string disk = dir_ / "disk";
  const SmallDisk small(disk, 64 * 1024);
  if (!small.Mounted()) {
    GTEST_SKIP() << "this machine does not let root mount a tmpfs";
  }
  // Each line grows from 4 bytes to 9 when laid out, so the .apr needs more than twice the room.
  std::string asm_source;
  while (asm_source.size() < 20000) {
    asm_source += "x;c\n";
  }
  struct Case {
    std::string name{};
    std::string file{};
    std::string original{};
    std::string out{};
    bool backup_made{};
  };
  const std::string c_source(40000, ' ');  // the copy does not fit beside it
  const Case cases[] = {
      {.name = "no room for the backup",
       .file = "main.c",
       .original = c_source,
       .out = kEcho + BackupLine("main.000") + BackupFailed("main.000", kNoSpace),
       .backup_made = false},
      {.name = "no room for sasm's output",
       .file = "boot.asm",
       .original = asm_source,
       .out = kEcho + BackupLine("boot.000") + kNoOutput,
       .backup_made = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(disk)) {
      fs::remove_all(entry.path());
    }
    WriteFile(disk + "/" + c.file, c.original);
    const Snapshot before = support::SnapshotTree(disk);

    const RunResult result = Vemlo({c.file}, {.cwd = disk});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, 0);
    const std::string backup = ExpectNothingLost(disk, before, c.file, c.original, {});
    EXPECT_EQ(backup.empty(), !c.backup_made);
    EXPECT_EQ(ReadFile(disk + "/" + c.file), c.original);
  }
}

// ---------------------------------------------------------------------------------------------
// Missing rights: root's files, and a run as nobody.

TEST_F(Faults, UnreadableFilesAndReadOnlyFolders) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to run as another user";
  }
  struct Case {
    std::string name{};
    std::string file{};
    std::function<void()> setup{};
    std::string out{};
    int status{};
    std::string backup{};      // the one it makes, if any
    bool kept_output = false;  // sasm's output is left beside a source that was not replaced
  };
  const auto mode = [](const std::string& path, fs::perms perms) { fs::permissions(path, perms); };
  const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto rx = r | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const std::string cannot_back_up = BackupFailed("main.000", kPermissionDenied);
  const Case cases[] = {
      {.name = "unreadable source",
       .file = "main.c",
       .setup = [&] { mode(W("main.c"), fs::perms::none); },
       .out = kEcho + NotFound("main.c"),
       .status = 254},
      {.name = "unreadable file at the first backup name",
       .file = "main.c",
       .setup =
           [&] {
             WriteFile(W("main.000"), "private\n");
             mode(W("main.000"), fs::perms::none);
             mode(W("main.c"),
                  r | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
           },
       .out = kEcho + BackupLine("main.001"),
       .backup = "main.001"},
      {.name = "read-only folder, C source",
       .file = "main.c",
       .setup = [&] { mode(W(""), rx); },
       .out = kEcho + BackupLine("main.000") + cannot_back_up},
      {.name = "read-only folder, assembly source",
       .file = "main.asm",
       .setup = [&] { mode(W(""), rx); },
       .out = kEcho + BackupLine("main.000") + cannot_back_up},
      // Not the user's to write, so not the user's to replace either, as indent would refuse.
      {.name = "read-only source in a writable folder",
       .file = "main.asm",
       .setup = [&] { mode(W("main.asm"), r); },
       .out = kEcho + BackupLine("main.000") +
              ReplaceFailed("main.asm", "main.apr", kPermissionDenied),
       .backup = "main.000",
       .kept_output = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    const std::string original = IsAsm(c.file) ? kAsmSource : kCSource;
    WriteFile(W(c.file), original);
    c.setup();
    const Snapshot before = support::SnapshotTree(work_);

    const RunResult result = Vemlo({c.file}, {.run_as = RunAs::Unprivileged});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(ExpectNothingLost(work_, before, c.file, original, {Formatted(c.file, original)},
                                c.kept_output),
              c.backup);
  }
}

// ---------------------------------------------------------------------------------------------
// Runs at once.

/// Runs vemlo on each of FILES in WORK, eight at a time, through xargs as a user would.
RunResult RunAtOnce(const std::string& work, const std::string& path_prefix,
                    const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& file : files) {
    list += file + '\0';
  }
  WriteFile(work + "/../list", list);
  support::RunOptions options;
  options.cwd = work;
  options.path_prefix = path_prefix;
  options.timeout_seconds = 300;
  return support::RunProgram(
      "/bin/sh", {"sh", "-c", std::string("xargs -0 -P 8 -n 1 '") + VEMLO_BIN + "' < ../list"},
      options);
}

TEST_F(Faults, EightRunsAtOnceOnOneFile) {
  for (const std::string file : {"boot.asm", "main.c"}) {
    SCOPED_TRACE(file);
    ResetWork();
    const std::string original = IsAsm(file) ? kAsmSource : kCSource;
    const std::string formatted = Formatted(file, original);
    WriteFile(W(file), original);

    const RunResult result = RunAtOnce(work_, bin_, std::vector<std::string>(8, file));
    EXPECT_EQ(result.status, 0) << result.err;

    // Eight numbers, one each; each backup is a whole text, and the first copy made was the
    // original. The assembly source is only ever replaced whole, so every backup is the original
    // or the formatted text and the source ends formatted. indent rewrites its file in place, so
    // a run that copies it at that moment may copy a part: only the original's survival holds.
    const Snapshot after = support::SnapshotTree(work_);
    std::set<int> numbers;
    int originals = 0;
    for (const auto& [name, entry] : after) {
      const int number = BackupNumber(name, StemOf(file));
      if (number < 0) {
        EXPECT_TRUE(name == file || name == file + "~") << "left behind: " << name;
        continue;
      }
      numbers.insert(number);
      originals += entry == "file:" + original ? 1 : 0;
      if (IsAsm(file)) {
        EXPECT_TRUE(entry == "file:" + original || entry == "file:" + formatted) << name;
      }
    }
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_GE(originals, 1) << "the original is lost";
    if (IsAsm(file)) {
      EXPECT_EQ(after.at(file), "file:" + formatted);
    }
  }
}

TEST_F(Faults, EightRunsAtOnceOverFiveHundredFiles) {
  // 480 sources with stems of their own, and 10 C and assembly pairs that share a backup sequence.
  std::vector<std::string> files;
  for (int i = 0; i < 240; ++i) {
    files.push_back("c" + std::to_string(i) + ".c");
    files.push_back("a" + std::to_string(i) + ".asm");
  }
  for (int i = 0; i < 10; ++i) {
    files.push_back("pair" + std::to_string(i) + ".c");
    files.push_back("pair" + std::to_string(i) + ".asm");
  }
  // Each file's text is its own, so that a backup of the wrong file would show.
  const auto original = [](const std::string& file) {
    return (IsAsm(file) ? kAsmSource : kCSource) + (IsAsm(file) ? "; " : "/* ") + file +
           (IsAsm(file) ? "\n" : " */\n");
  };
  for (const std::string& file : files) {
    WriteFile(W(file), original(file));
  }

  const RunResult result = RunAtOnce(work_, bin_, files);
  EXPECT_EQ(result.status, 0) << result.err;

  const Snapshot after = support::SnapshotTree(work_);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(after.at(file), "file:" + Formatted(file, original(file)));
    const std::string stem = StemOf(file);
    if (stem.rfind("pair", 0) == 0) {
      // The pair's two backups are 000 and 001, in whichever order the runs came.
      const std::set<std::string> backups = {after.at(stem + ".000"), after.at(stem + ".001")};
      const std::set<std::string> originals = {"file:" + original(stem + ".c"),
                                               "file:" + original(stem + ".asm")};
      EXPECT_EQ(backups, originals);
    } else {
      EXPECT_EQ(after.at(stem + ".000"), "file:" + original(file));
    }
  }
  // Each C source has indent's own backup beside it, each source one backup; nothing else.
  const std::size_t c_sources = 250;
  EXPECT_EQ(after.size(), files.size() * 2 + c_sources);
}

// ---------------------------------------------------------------------------------------------
// Hostile names, with the real formatters.

TEST_F(Faults, HostileNames) {
  const std::vector<std::string> stems = {
      "my file",
      "it's \"quoted\"",
      "a;b&c|d$(e)`f`*?[g]<h>!",
      "-dash",
      "--",
      "new\nline",
      "bad \xff\xfe utf-8",
      " lead and trail ",
      std::string(251, 'x'),  // with ".asm", a name of 255 bytes, the longest there is
  };
  struct Case {
    std::string file{};
    std::string out_after_echo{};
    bool formatted{};
  };
  std::vector<Case> cases;
  for (const std::string& stem : stems) {
    for (const std::string extension : {".c", ".asm"}) {
      const std::string file = stem + extension;
      if (file.size() > 255) {
        continue;
      }
      cases.push_back(
          {.file = file, .out_after_echo = BackupLine(stem + ".000"), .formatted = true});
    }
  }
  // A C name of 255 bytes leaves no room for its backup name: it is not formatted.
  const std::string longest_c = std::string(253, 'y') + ".c";
  cases.push_back(
      {.file = longest_c,
       .out_after_echo = BackupLine(std::string(253, 'y') + ".000") +
                         BackupFailed(std::string(253, 'y') + ".000", kNameTooLongReason),
       .formatted = false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ResetWork();
    const std::string original = IsAsm(c.file) ? kAsmSource : kCSource;
    const std::string formatted = Formatted(c.file, original);
    WriteFile(W(c.file), original);
    const Snapshot before = support::SnapshotTree(work_);

    const RunResult result = Vemlo({c.file});
    EXPECT_EQ(result.out, kEcho + c.out_after_echo);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    ExpectNothingLost(work_, before, c.file, original, {formatted});
    EXPECT_EQ(ReadFile(W(c.file)), c.formatted ? formatted : original);
  }
}

/// Makes the current folder PATH for as long as the object lives.
class InFolder {
 public:
  explicit InFolder(const std::string& path) : previous_(fs::current_path()) {
    fs::current_path(path);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// The longest path the system takes is 4095 bytes: a source named by one that long is formatted
// (the backup, the .apr and sasm's temporary file all fit beside it), and one byte more is not
// found. Only paths relative to the deepest folder are short enough to look at the result.
TEST_F(Faults, PathsAtTheSystemsLengthLimit) {
  const std::string level(200, 'd');
  const int levels = 20;
  const std::string name = std::string(4095 - levels * (level.size() + 1) - 4, 'x') + ".asm";
  std::string longest;
  const InFolder in_work(work_);
  for (int i = 0; i < levels; ++i) {
    fs::create_directory(level);
    fs::current_path(level);
    longest += level + "/";
  }
  longest += name;
  ASSERT_EQ(longest.size(), 4095u);
  WriteFile(name, kAsmSource);
  const Snapshot before = support::SnapshotTree(".");

  const RunResult fits = Vemlo({longest});
  EXPECT_EQ(fits.out, kEcho + BackupLine(StemOf(longest) + ".000"));
  EXPECT_EQ(fits.status, 0);
  ExpectNothingLost(".", before, name, kAsmSource, {SasmFormatted(kAsmSource)});
  EXPECT_EQ(ReadFile(name), SasmFormatted(kAsmSource));

  const std::string too_long = StemOf(longest) + "y.asm";
  WriteFile(StemOf(name) + "y.asm", kAsmSource);
  const Snapshot now = support::SnapshotTree(".");
  const RunResult refused = Vemlo({too_long});
  EXPECT_EQ(refused.out, kEcho + NotFound(too_long));
  EXPECT_EQ(refused.status, 254);
  EXPECT_EQ(support::SnapshotTree("."), now);

  // Removed from the inside out: the whole tree is too deep for one removal.
  for (int i = 0; i < levels; ++i) {
    fs::current_path("..");
    fs::remove_all(level);
  }
}

// A source that is a symbolic link stays one: indent writes through it, and the assembly runner
// writes the formatted text into the file it points to. The backup holds the original.
TEST_F(Faults, SourceThatIsASymbolicLink) {
  for (const std::string extension : {".c", ".asm"}) {
    SCOPED_TRACE(extension);
    ResetWork();
    const std::string link = "link" + extension;
    const std::string target = "real" + extension;
    const std::string original = extension == ".asm" ? kAsmSource : kCSource;
    const std::string formatted = Formatted(link, original);
    WriteFile(W(target), original);
    fs::create_symlink(target, W(link));

    const RunResult result = Vemlo({link});
    EXPECT_EQ(result.out, kEcho + BackupLine("link.000"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(W("link.000")), original);
    EXPECT_TRUE(fs::is_symlink(W(link)));
    EXPECT_EQ(ReadFile(W(target)), formatted);
    EXPECT_FALSE(fs::exists(W("link.apr")));
  }
}

}  // namespace
}  // namespace vemlo
