#include "vemlo/runners.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/support.h"
#include "support/texts.h"
#include "vemlo/messages.h"

namespace vemlo {
namespace {

using support::ReadFile;
using support::TempDir;
using support::WriteFile;

TEST(MoveBackFile, ReplacesTheFileWithItsSibling) {
  TempDir dir;
  WriteFile(dir / "Boot.ASM", "old\n");
  WriteFile(dir / "Boot.apr", "new\n");
  MoveBackFile(dir / "Boot.ASM", ".asm", ".apr");
  EXPECT_EQ(ReadFile(dir / "Boot.ASM"), "new\n");
  EXPECT_EQ(ReadFile(dir / "Boot.apr"), std::nullopt);
}

// The fatal checks write to standard output or standard error; the child sends standard output to
// a file so that each stream can be checked on its own.
TEST(MoveBackFileDeathTest, WrongExtensionEndsTheProcess) {
  const support::DeathTestDir dir;
  const std::string out = dir / "out";
  WriteFile(dir / "boot.txt", "old\n");
  WriteFile(dir / "boot.apr", "new\n");
  EXPECT_EXIT(
      {
        (void)std::freopen(out.c_str(), "w", stdout);
        MoveBackFile(dir / "boot.txt", ".asm", ".apr");
      },
      ::testing::ExitedWithCode(support::Status(kExitWrongExtension)),
      support::text::ExactLine(support::text::ExtensionMismatch(".txt", ".asm")));
  EXPECT_EQ(ReadFile(out), "");
  EXPECT_EQ(ReadFile(dir / "boot.txt"), "old\n");
  EXPECT_EQ(ReadFile(dir / "boot.apr"), "new\n");
}

TEST(MoveBackFileDeathTest, MissingReplacementEndsTheProcess) {
  const support::DeathTestDir dir;
  const std::string out = dir / "out";
  WriteFile(dir / "boot.asm", "old\n");
  EXPECT_EXIT(
      {
        (void)std::freopen(out.c_str(), "w", stdout);
        MoveBackFile(dir / "boot.asm", ".asm", ".apr");
      },
      ::testing::ExitedWithCode(support::Status(kExitNoReplacingFile)), "^$");
  EXPECT_EQ(ReadFile(out), support::Native(support::text::kNoReplacingFile));
  EXPECT_EQ(ReadFile(dir / "boot.asm"), "old\n");
}

}  // namespace
}  // namespace vemlo
