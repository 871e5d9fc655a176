// What vemlo keeps when the machine, a neighbour or the user gets in its way: a power cut right
// after a run, an output swapped for a link, a source with an owner, an ACL, extended attributes or
// a second link, interrupts at every stage, and a save while the formatter runs. Every case ends
// on the promise that nothing is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "faults.h"
#include "support/background.h"
#include "support/programs.h"
#include "support/texts.h"

namespace vemlo {
namespace {

namespace fs = std::filesystem;
using support::MetadataOf;
using support::ReadFile;
using support::RunAs;
using support::RunResult;
using support::RunShell;
using support::Snapshot;
using support::StemOf;
using support::TempDir;
using support::WriteFile;
using namespace support::text;
using namespace vemlo::faults;

/// Sources of a few pages, so that a lost write shows in the data as well as in the names.
std::string Pages(const std::string& text) {
  std::string pages;
  while (pages.size() < 20000) {
    pages += text;
  }
  return pages;
}

// ---------------------------------------------------------------------------------------------
// A power cut: the file system's backing file is copied as soon as vemlo returns, which is what
// the disk holds if the power goes then, and the copy is mounted as a reboot would find it.

/// An ext4 file system in the file IMAGE, mounted at MOUNT for as long as the object lives.
class LoopMount {
 public:
  LoopMount(std::string image, std::string mount) : mount_(std::move(mount)) {
    fs::create_directories(mount_);
    const RunResult result = RunShell("mount -o loop '" + image + "' '" + mount_ + "'", "/");
    mounted_ = result.status == 0;
    error_ = result.err;
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;
  ~LoopMount() {
    if (mounted_) {
      (void)RunShell("umount '" + mount_ + "'", "/");
    }
  }
  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  std::string mount_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(Faults, PowerCutRightAfterARunKeepsTheBackupWhole) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to mount a file system image";
  }
  for (const std::string file : {"p.c", "p.asm"}) {
    SCOPED_TRACE(file);
    const TempDir scratch;
    const std::string image = scratch / "disk.img";
    const RunResult made =
        RunShell("truncate -s 32M disk.img && mkfs.ext4 -q -F disk.img", scratch.Path());
    if (made.status != 0) {
      GTEST_SKIP() << "cannot make an ext4 image: " << made.err;
    }
    const std::string original = Pages(IsAsm(file) ? kAsmSource : kCSource);
    {
      const LoopMount disk(image, scratch / "disk");
      if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a loop device: " << disk.Error();
      }
      WriteFile(scratch / ("disk/" + file), original);
      ASSERT_EQ(RunShell("sync", "/").status, 0);
      const RunResult run = Vemlo({file}, {.cwd = scratch / "disk"});
      ASSERT_EQ(run.out, kEcho + BackupLine("p.000"));
      // What the disk holds at this moment is all a reboot would find.
      ASSERT_EQ(RunShell("cp disk.img after-the-cut.img", scratch.Path()).status, 0);
    }
    const LoopMount rebooted(scratch / "after-the-cut.img", scratch / "rebooted");
    ASSERT_TRUE(rebooted.Mounted()) << rebooted.Error();
    EXPECT_EQ(ReadFile(scratch / "rebooted/p.000"), original);
  }
}

// ---------------------------------------------------------------------------------------------
// A neighbour who may write in the folder puts a link to the user's private file where sasm's
// output goes. vemlo follows no link there: the private file keeps its mode, and the source stays
// a file of its own.

TEST_F(Faults, OutputSwappedForALinkIsNotTaken) {
  InstallStandIns();
  const std::string secret = dir_ / "private";
  WriteFile(secret, "the user's private text\n");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(W("boot.asm"), kAsmSource);
  const Snapshot before = support::SnapshotTree(work_);

  const RunResult result = Vemlo({"boot.asm"}, {.env = {"STANDIN_ACTION=aprlink:" + secret}});
  EXPECT_EQ(result.out, kEcho + BackupLine("boot.000") + kNoOutput);
  EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(secret), "the user's private text\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(W("boot.asm"))));
  ExpectNothingLost(work_, before, "boot.asm", kAsmSource, {}, true);
}

// ---------------------------------------------------------------------------------------------
// Everything of the source that is not its text stays: owner and group, the set-user-ID bit with
// its owner, ACL entries, extended attributes and other links; a source the user may not write is
// not replaced.

/// ACL and user attributes alone, as a backup copy carries them.
std::string AclAndAttributesOf(const std::string& path) {
  const RunResult shown = RunShell("getfacl -cp '" + path +
                                       "' | grep -v '^user::\\|^group::\\|^other::' && "
                                       "getfattr -d '" +
                                       path + "' | grep -v '^# file'",
                                   "/");
  return shown.out;
}

TEST_F(Faults, SourceKeepsWhatIsNotItsText) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to give files to another user";
  }
  if (RunShell("command -v setfacl && command -v setfattr", "/").status != 0) {
    GTEST_SKIP() << "needs setfacl and setfattr (Debian's acl and attr)";
  }
  struct Case {
    std::string name{};
    std::string setup{};    // a shell line run on the source, "$F"
    bool asm_only = false;  // indent has its own ways with this; only vemlo's are checked
    RunAs run_as = RunAs::Me;
    bool refused = false;      // the source is not the user's to write: not replaced
    std::string other_link{};  // another name of the source, which must see the new text
  };
  const Case cases[] = {
      {.name = "owner and group of another user", .setup = "chown nobody:nogroup \"$F\""},
      {.name = "set-user-ID and set-group-ID bits with their owner",
       .setup = "chown nobody:nogroup \"$F\" && chmod 6755 \"$F\"",
       .asm_only = true},
      {.name = "an ACL entry that denies a user, and its mask",
       .setup = "setfacl -m u:nobody:--- \"$F\" && chmod g+w \"$F\""},
      {.name = "a user extended attribute", .setup = "setfattr -n user.vemlo -v kept \"$F\""},
      {.name = "a second hard link", .setup = "ln \"$F\" other", .other_link = "other"},
      {.name = "a read-only source",
       .setup = "chmod 0444 \"$F\"",
       .run_as = RunAs::Unprivileged,
       .refused = true},
  };
  for (const std::string file : {"main.c", "main.asm"}) {
    for (const Case& c : cases) {
      if (c.asm_only && !IsAsm(file)) {
        continue;
      }
      SCOPED_TRACE(file + ": " + c.name);
      ResetWork();
      const std::string original = IsAsm(file) ? kAsmSource : kCSource;
      WriteFile(W(file), original);
      fs::permissions(W(file), fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
      ASSERT_EQ(RunShell(std::string("F='") + file + "' && " + c.setup, work_).status, 0)
          << c.setup;
      const std::string metadata = MetadataOf(W(file), IsAsm(file));
      const std::string acl_and_attributes = AclAndAttributesOf(W(file));
      const Snapshot before = support::SnapshotTree(work_);

      const RunResult result = Vemlo({file}, {.run_as = c.run_as});
      const std::string replace_failed =
          c.refused && IsAsm(file) ? ReplaceFailed(file, "main.apr", kPermissionDenied) : "";
      EXPECT_EQ(result.out, kEcho + BackupLine("main.000") + replace_failed);
      EXPECT_EQ(MetadataOf(W(file), IsAsm(file)), metadata);
      EXPECT_EQ(AclAndAttributesOf(W("main.000")), acl_and_attributes)
          << "the backup carries the ACL and the attributes";
      const std::string formatted = Formatted(file, original);
      EXPECT_EQ(ReadFile(W(file)), c.refused ? original : formatted);
      if (!c.other_link.empty()) {
        EXPECT_EQ(ReadFile(W(c.other_link)), formatted) << "the other link sees the new text";
      }
      Snapshot expected_before = before;
      if (!c.other_link.empty()) {
        expected_before[c.other_link] = "file:" + formatted;  // it shares the source's text
      }
      ExpectNothingLost(work_, expected_before, file, original, {formatted},
                        c.refused && IsAsm(file));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Interrupts: Ctrl-C (SIGINT to the whole process group) and SIGTERM to vemlo alone, during the
// backup copy of a large file and while the formatter runs. vemlo passes the signal on, leaves no
// temporary file, no partial backup and no formatter behind, leaves the source whole, and ends by
// the signal.

/// The names in DIR.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

/// True if a temporary file of vemlo's or sasm's is in DIR.
bool HasTemporaryFile(const std::string& dir) {
  for (const std::string& name : NamesIn(dir)) {
    if (name.rfind(".vemlo-", 0) == 0) {
      return true;
    }
  }
  return false;
}

/// True if a process runs the program at PATH.
bool ProgramRuns(const std::string& path) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (!error && exe == fs::path(path)) {
      const pid_t pid = std::stoi(entry.path().filename().string());
      if (support::ProcessRuns(pid)) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(Faults, InterruptsLeaveNothingHalfDone) {
  struct Case {
    std::string name{};
    std::string file{};
    bool large = false;              // a source large enough that its copy takes a while
    bool formatter_hangs = false;    // the stand-in formatter waits to be interrupted
    bool real_sasm_writing = false;  // wait until the real sasm writes its output
    int signal = SIGINT;
    bool whole_group = true;  // as a terminal sends Ctrl-C; otherwise to vemlo alone
  };
  const Case cases[] = {
      {.name = "Ctrl-C during the backup copy", .file = "big.c", .large = true},
      {.name = "SIGTERM to vemlo alone during the backup copy",
       .file = "big.asm",
       .large = true,
       .signal = SIGTERM,
       .whole_group = false},
      {.name = "Ctrl-C while indent runs", .file = "main.c", .formatter_hangs = true},
      {.name = "SIGTERM to vemlo alone while sasm runs",
       .file = "main.asm",
       .formatter_hangs = true,
       .signal = SIGTERM,
       .whole_group = false},
      {.name = "SIGHUP to vemlo alone while the real sasm writes",
       .file = "big.asm",
       .large = true,
       .real_sasm_writing = true,
       .signal = SIGHUP,
       .whole_group = false},
  };
  std::string large;
  while (large.size() < (std::size_t{96} << 20)) {
    large += kAsmSource;
  }
  const std::string pid_file = dir_ / "formatter.pid";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    fs::remove(pid_file);
    if (c.real_sasm_writing) {
      InstallProgram(SASM_BIN, "sasm");
    } else {
      InstallStandIns();
    }
    const std::string original = c.large ? large : (IsAsm(c.file) ? kAsmSource : kCSource);
    WriteFile(W(c.file), original);
    const std::string stem = StemOf(c.file);
    std::vector<std::string> env;
    if (c.formatter_hangs) {
      env = {"STANDIN_END=hang", "STANDIN_PIDFILE=" + pid_file};
    }

    support::Background vemlo(VEMLO_BIN, {"vemlo", c.file}, VemloOptions({.env = env}));
    pid_t formatter = 0;
    if (c.formatter_hangs) {
      ASSERT_TRUE(support::WaitFor([&] { return fs::exists(pid_file); }));
      formatter = std::stoi(ReadFile(pid_file).value_or("0"));
    } else if (c.real_sasm_writing) {
      // The backup is made, and sasm's temporary file has appeared.
      ASSERT_TRUE(support::WaitFor(
          [&] { return fs::exists(W(stem + ".000")) && HasTemporaryFile(work_); }));
    } else {
      ASSERT_TRUE(support::WaitFor([&] { return HasTemporaryFile(work_); }));
    }
    vemlo.Signal(c.signal, c.whole_group);
    const support::Ending ending = vemlo.Wait();

    EXPECT_EQ(ending.signal, c.signal) << "vemlo ends by the signal, status " << ending.status;
    EXPECT_TRUE(
        support::WaitFor([&] { return formatter == 0 || !support::ProcessRuns(formatter); }, 10))
        << "the formatter is left running";
    EXPECT_TRUE(support::WaitFor([&] { return !ProgramRuns(bin_ + "/sasm"); }, 10))
        << "sasm is left running";
    EXPECT_FALSE(HasTemporaryFile(work_)) << "a temporary file is left";
    EXPECT_FALSE(fs::exists(W(stem + ".apr"))) << "an output is left";
    EXPECT_EQ(ReadFile(W(c.file)), original) << "the source is not whole";
    // A backup, if the interrupt came after the copy, is whole; none but it is there.
    for (const std::string& name : NamesIn(work_)) {
      EXPECT_TRUE(name == c.file || name == stem + ".000") << "left behind: " << name;
    }
    if (fs::exists(W(stem + ".000"))) {
      EXPECT_EQ(ReadFile(W(stem + ".000")), original) << "a partial backup";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The user saves the source while sasm formats it: the saved text wins, and vemlo says where the
// formatted text is.

TEST_F(Faults, SaveWhileFormattingIsNotOverwritten) {
  InstallStandIns();
  WriteFile(W("boot.asm"), kAsmSource);
  const RunResult result =
      Vemlo({"boot.asm"},
            {.env = {"STANDIN_SAVE=saved by the editor\n", "STANDIN_ACTION=apr:formatted\n"}});
  EXPECT_EQ(result.out, kEcho + BackupLine("boot.000") + SourceChanged("boot.asm", "boot.apr"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(W("boot.asm")), "saved by the editor\n");
  EXPECT_EQ(ReadFile(W("boot.apr")), "formatted\n");
  EXPECT_EQ(ReadFile(W("boot.000")), kAsmSource);
}

}  // namespace
}  // namespace vemlo
