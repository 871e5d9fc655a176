// The support layer's own promise about children: one that cannot start fails the test with the
// step and the system's reason, instead of passing for a program that ended with status 127.
#include "support/support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>

namespace support {
namespace {

TEST(RunProgram, AChildThatCannotStartSaysWhy) {
  const TempDir dir;
  WriteFile(dir / "script", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod((dir / "script").c_str(), 0644), 0);
  MakeDir(dir / "closed");
  WriteFile(dir / "closed/true", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod((dir / "closed/true").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0700), 0);

  struct Case {
    std::string name{};
    std::string program{};
    RunOptions options{};
    std::string reason{};  // what the test's failure must say
    bool needs_root = false;
  };
  const Case cases[] = {
      {.name = "missing program",
       .program = dir / "missing",
       .reason = "cannot start " + (dir / "missing") + ": execve: No such file or directory"},
      {.name = "program without the right to run",
       .program = dir / "script",
       .reason = "cannot start " + (dir / "script") + ": execve: Permission denied"},
      {.name = "missing folder to run in",
       .program = "/bin/true",
       .options = {.cwd = dir / "gone"},
       .reason = "chdir to " + (dir / "gone") + ": No such file or directory"},
      {.name = "another user cannot reach the program",
       .program = dir / "closed/true",
       .options = {.run_as = RunAs::Unprivileged},
       .reason = "cannot start " + (dir / "closed/true") + ": execve: Permission denied",
       .needs_root = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !RunningAsRoot()) {
      continue;
    }
    RunResult result;
    EXPECT_NONFATAL_FAILURE(result = RunProgram(c.program, {"program"}, c.options), c.reason);
    EXPECT_EQ(result.status, INT_MIN);
  }

  const RunResult started = RunProgram(dir / "closed/true", {"true"}, {});
  EXPECT_EQ(started.status, 0) << "the same program runs for its owner";
}

}  // namespace
}  // namespace support
