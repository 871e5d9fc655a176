#include "vemlo/runners.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/support.h"
#include "support/texts.h"
#include "vemlo/messages.h"

namespace vemlo {
namespace {

using support::ReadFile;
using support::TempDir;
using support::WriteFile;

/// The output at OUTPUT taken for the move-back over SOURCE, as the assembly runner takes it.
TakenOutput Taken(const std::string& source, const std::string& output) {
  return TakenOutput{common::OpenOwnOutput(output),
                     common::StampOf(source).value_or(common::FileStamp{})};
}

TEST(MoveBackFile, ReplacesTheFileWithItsSibling) {
  TempDir dir;
  WriteFile(dir / "Boot.ASM", "old\n");
  WriteFile(dir / "Boot.apr", "new\n");
  TakenOutput taken = Taken(dir / "Boot.ASM", dir / "Boot.apr");
  MoveBackFile(dir / "Boot.ASM", ".asm", ".apr", taken);
  EXPECT_EQ(ReadFile(dir / "Boot.ASM"), "new\n");
  EXPECT_EQ(ReadFile(dir / "Boot.apr"), std::nullopt);
}

// The source saved anew (as an editor saves: a new file renamed into place) after its backup.
TEST(MoveBackFile, LeavesASourceThatChangedAndSaysWhereTheOutputIs) {
  const support::DeathTestDir dir;
  const std::string out = dir / "out";
  WriteFile(dir / "boot.asm", "old\n");
  WriteFile(dir / "boot.apr", "new\n");
  TakenOutput taken = Taken(dir / "boot.asm", dir / "boot.apr");
  WriteFile(dir / "saved", "saved by an editor\n");
  std::filesystem::rename(dir / "saved", dir / "boot.asm");

  EXPECT_EXIT(
      {
        (void)std::freopen(out.c_str(), "w", stdout);
        MoveBackFile(dir / "boot.asm", ".asm", ".apr", taken);
        ExitWithStatus(0);
      },
      ::testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(ReadFile(out),
            support::Native(support::text::SourceChanged(dir / "boot.asm", dir / "boot.apr")));
  EXPECT_EQ(ReadFile(dir / "boot.asm"), "saved by an editor\n");
  EXPECT_EQ(ReadFile(dir / "boot.apr"), "new\n");
}

// The fatal checks write to standard output or standard error; the child sends standard output to
// a file so that each stream can be checked on its own.
TEST(MoveBackFileDeathTest, WrongExtensionEndsTheProcess) {
  const support::DeathTestDir dir;
  const std::string out = dir / "out";
  WriteFile(dir / "boot.txt", "old\n");
  WriteFile(dir / "boot.apr", "new\n");
  TakenOutput taken = Taken(dir / "boot.txt", dir / "boot.apr");
  EXPECT_EXIT(
      {
        (void)std::freopen(out.c_str(), "w", stdout);
        MoveBackFile(dir / "boot.txt", ".asm", ".apr", taken);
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
  TakenOutput taken = Taken(dir / "boot.asm", dir / "boot.apr");
  EXPECT_EXIT(
      {
        (void)std::freopen(out.c_str(), "w", stdout);
        MoveBackFile(dir / "boot.asm", ".asm", ".apr", taken);
      },
      ::testing::ExitedWithCode(support::Status(kExitNoReplacingFile)), "^$");
  EXPECT_EQ(ReadFile(out), support::Native(support::text::kNoReplacingFile));
  EXPECT_EQ(ReadFile(dir / "boot.asm"), "old\n");
}

}  // namespace
}  // namespace vemlo
