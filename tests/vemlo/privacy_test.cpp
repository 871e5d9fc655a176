// What vemlo's copies expose and whom they wait for, as a user sharing the machine would attack
// them: backups as private as their source, indent's own FILE~, a formatter that leaves work
// behind in its process group, and a source another program holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "faults.h"
#include "support/background.h"
#include "support/programs.h"
#include "support/texts.h"

namespace vemlo {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::RunAs;
using support::RunResult;
using support::WriteFile;
using namespace support::text;
using namespace vemlo::faults;

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

/// Sets the file-creation mask for as long as it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { (void)::umask(before_); }

 private:
  mode_t before_;
};

// The numbered backup takes the source's group and ACL, never the runner's group: a source of
// group nogroup, one that an ACL entry keeps from nobody, and, run as nobody, a source whose group
// nobody is not in (whose copy then gives its group no rights, as cp -p does).
TEST_F(Faults, BackupIsAsPrivateAsTheSource) {
  if (!support::RunningAsRoot() || support::RunShell("command -v setfacl", "/").status != 0) {
    GTEST_SKIP() << "needs root and setfacl";
  }
  struct Case {
    std::string name{};
    std::string file{};
    std::function<void(const std::string& source)> setup{};
    RunAs run_as = RunAs::Me;
    std::function<void(const std::string& backup)> check{};
  };
  const Case cases[] = {
      {.name = "the source's group",
       .file = "main.c",
       .setup = [](const std::string& s) { ASSERT_EQ(::chown(s.c_str(), 0, 65534), 0); },
       .check =
           [](const std::string& b) {
             EXPECT_EQ(StatOf(b).st_gid, 65534u);
             EXPECT_EQ(StatOf(b).st_mode & 0777, 0640u);
           }},
      {.name = "an ACL entry that keeps nobody out, C",
       .file = "main.c",
       .setup =
           [this](const std::string&) {
             ASSERT_EQ(
                 support::RunShell("chmod 644 main.c && setfacl -m u:nobody:--- main.c", work_)
                     .status,
                 0);
           },
       .check = [](const std::string& b) { EXPECT_FALSE(support::NobodyReads(b)); }},
      {.name = "an ACL entry that keeps nobody out, assembly",
       .file = "main.asm",
       .setup =
           [this](const std::string&) {
             ASSERT_EQ(
                 support::RunShell("chmod 644 main.asm && setfacl -m u:nobody:--- main.asm", work_)
                     .status,
                 0);
           },
       .check = [](const std::string& b) { EXPECT_FALSE(support::NobodyReads(b)); }},
      {.name = "a group the runner is not in",
       .file = "main.asm",
       .setup = [](const std::string& s) { ASSERT_EQ(::chown(s.c_str(), 65534, 0), 0); },
       .run_as = RunAs::Unprivileged,
       .check =
           [](const std::string& b) {
             EXPECT_EQ(StatOf(b).st_mode & 0777, 0600u) << "its group gets no rights";
           }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    const std::string original = IsAsm(c.file) ? kAsmSource : kCSource;
    WriteFile(W(c.file), original);
    ASSERT_EQ(::chmod(W(c.file).c_str(), 0640), 0);
    ASSERT_EQ(::chmod(work_.c_str(), 0777), 0);
    c.setup(W(c.file));

    const RunResult result = Vemlo({c.file}, {.run_as = c.run_as});
    EXPECT_EQ(result.out, kEcho + BackupLine("main.000"));
    EXPECT_EQ(ReadFile(W("main.000")), original);
    c.check(W("main.000"));
    EXPECT_EQ(ReadFile(W(c.file)), Formatted(c.file, original));
  }
}

// indent writes a copy of the source to FILE~. That copy is private, whatever the mask (the
// source itself keeps its mode), and it goes nowhere but a plain file of the user's own: a link
// planted there, or another user's file, stops the run before the backup, with a message.
TEST_F(Faults, IndentsOwnBackupIsPrivateAndNoLinkIsFollowed) {
  const Umask open_mask(022);
  const std::string refused =
      "Error:  \"q.c~\" is a link or not a file of your own, and indent "
      "would write a copy of \"q.c\" into it; the file was not formatted.\n";
  struct Case {
    std::string name{};
    mode_t mode = 0600;  // the source's
    std::function<void()> setup{};
    bool formatted = true;
    std::string out_after_echo{};
  };
  std::vector<Case> cases = {
      {.name = "a private source", .out_after_echo = BackupLine("q.000")},
      {.name = "a source all may read", .mode = 0644, .out_after_echo = BackupLine("q.000")},
      {.name = "an own FILE~ all may read",
       .setup =
           [this] {
             WriteFile(W("q.c~"), "an older copy\n");
             ASSERT_EQ(::chmod(W("q.c~").c_str(), 0644), 0);
           },
       .out_after_echo = BackupLine("q.000")},
      {.name = "a link to another file",
       .setup = [this] { fs::create_symlink("victim", W("q.c~")); },
       .formatted = false,
       .out_after_echo = refused},
      {.name = "a dangling link",
       .setup = [this] { fs::create_symlink("/nonexistent/x", W("q.c~")); },
       .formatted = false,
       .out_after_echo = refused},
  };
  if (support::RunningAsRoot()) {
    cases.push_back({.name = "another user's file",
                     .setup =
                         [this] {
                           WriteFile(W("q.c~"), "theirs\n");
                           ASSERT_EQ(::chown(W("q.c~").c_str(), 65534, 65534), 0);
                         },
                     .formatted = false,
                     .out_after_echo = refused});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWork();
    WriteFile(W("q.c"), kCSource);
    ASSERT_EQ(::chmod(W("q.c").c_str(), c.mode), 0);
    WriteFile(W("victim"), "someone else's\n");
    if (c.setup) {
      c.setup();
    }
    const RunResult result = Vemlo({"q.c"});
    EXPECT_EQ(result.out, kEcho + c.out_after_echo);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(W("victim")), "someone else's\n");
    EXPECT_EQ(StatOf(W("q.c")).st_mode & 0777, c.mode) << "the source keeps its mode";
    if (c.formatted) {
      EXPECT_EQ(ReadFile(W("q.c")), IndentFormatted(kCSource));
      EXPECT_EQ(ReadFile(W("q.c~")), kCSource);
      EXPECT_EQ(StatOf(W("q.c~")).st_mode & 0777, 0600u) << "indent's copy is private";
    } else {
      EXPECT_EQ(ReadFile(W("q.c")), kCSource);
      EXPECT_FALSE(fs::exists(W("q.000"))) << "refused before the backup";
    }
  }
}

// A formatter whose work goes on in its process group after the shell that started it has ended
// (here a "sasm" that writes its .apr a moment after it returns) is waited for: vemlo takes that
// output, and nothing of the formatter still writes when vemlo is done.
TEST_F(Faults, FormattersWholeProcessGroupIsWaitedFor) {
  const std::string script = bin_ + "/sasm";
  WriteFile(script,
            "#!/bin/sh\n"
            "for last; do :; done\n"
            "( sleep 1; printf 'laid out\\n' > \"${last%.*}.apr\" ) &\n"
            "exit 0\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  WriteFile(W("boot.asm"), kAsmSource);
  const RunResult result = Vemlo({"boot.asm"});
  EXPECT_EQ(result.out, kEcho + BackupLine("boot.000"));
  EXPECT_EQ(ReadFile(W("boot.asm")), "laid out\n");
  EXPECT_FALSE(fs::exists(W("boot.apr")));
}

// A source that another program holds (anyone who may read it can) is waited for, and the wait
// is said, instead of a silent stall.
TEST_F(Faults, SourceHeldByAnotherIsWaitedForAndSaidSo) {
  InstallStandIns();
  WriteFile(W("main.c"), kCSource);
  const int held = ::open(W("main.c").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  support::Background vemlo(VEMLO_BIN, {"vemlo", "main.c"}, VemloOptions());
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  EXPECT_TRUE(support::ProcessRuns(vemlo.Pid())) << "it waits";
  EXPECT_FALSE(fs::exists(W("main.000")));
  ::close(held);
  const support::Ending ending = vemlo.Wait();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.out, kEcho +
                            "Warning:  \"main.c\" is held by another program; waiting until it "
                            "lets go of it.\n" +
                            BackupLine("main.000"));
}

}  // namespace
}  // namespace vemlo
