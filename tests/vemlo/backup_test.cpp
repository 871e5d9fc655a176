// The backup policy, in-process: which number is chosen, and what is left at it.
#include "vemlo/backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "support/support.h"

namespace vemlo {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::TempDir;
using support::WriteFile;

TEST(BackupName, ReplacesTheExtensionWithThreeDigits) {
  EXPECT_EQ(BackupName("C:\\src\\main", 0), "C:\\src\\main.000");
  EXPECT_EQ(BackupName("main", 7), "main.007");
  EXPECT_EQ(BackupName("main", 42), "main.042");
  EXPECT_EQ(BackupName("main", kLastBackupNumber), "main.998");
}

void MakeBackups(const TempDir& dir, int first, int last) {
  for (int n = first; n <= last; ++n) {
    WriteFile(dir / BackupName("main", n), "old backup " + std::to_string(n) + "\n");
  }
}

TEST(BackupFile, TakesTheLowestNumberAtWhichNothingExists) {
  struct Case {
    std::string name{};
    std::function<void(const TempDir&)> setup;
    int number{};
    bool overwrote = false;
  };
  std::vector<Case> cases = {
      {.name = "no earlier backups", .setup = [](const TempDir&) {}, .number = 0},
      {.name = "000 to 003 taken",
       .setup = [](const TempDir& d) { MakeBackups(d, 0, 3); },
       .number = 4},
      {.name = "a run longer than the names looked up one by one",
       .setup = [](const TempDir& d) { MakeBackups(d, 0, 19); },
       .number = 20},
      {.name = "a gap after the names looked up one by one",
       .setup =
           [](const TempDir& d) {
             MakeBackups(d, 0, 40);
             fs::remove(d / BackupName("main", 17));
           },
       .number = 17},
      {.name = "deleted 000 is reused",
       .setup = [](const TempDir& d) { MakeBackups(d, 1, 2); },
       .number = 0},
      {.name = "all taken: the last is replaced",
       .setup = [](const TempDir& d) { MakeBackups(d, 0, kLastBackupNumber); },
       .number = kLastBackupNumber,
       .overwrote = true},
      {.name = "a folder takes a number",
       .setup = [](const TempDir& d) { fs::create_directory(d / "main.000"); },
       .number = 1},
      {.name = "names past 998 and names that only look alike do not count",
       .setup =
           [](const TempDir& d) {
             WriteFile(d / "main.999", "");
             WriteFile(d / "main.0000", "");
             WriteFile(d / "main.00a", "");
             WriteFile(d / "xmain.000", "");
           },
       .number = 0},
  };
#ifdef _WIN32
  cases.push_back({.name = "names compare without case, as the file system does",
                   .setup = [](const TempDir& d) { WriteFile(d / "MAIN.000", ""); },
                   .number = 1});
#else
  cases.push_back({.name = "a dangling link takes a number",
                   .setup = [](const TempDir& d) { fs::create_symlink("gone", d / "main.000"); },
                   .number = 1});
  cases.push_back({.name = "names compare byte for byte",
                   .setup = [](const TempDir& d) { WriteFile(d / "MAIN.000", ""); },
                   .number = 0});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteFile(dir / "main.c", "int x;\n");
    c.setup(dir);

    const Backup backup = BackupFile(dir / "main.c");
    EXPECT_EQ(backup.number, c.number);
    EXPECT_EQ(backup.name, BackupName(dir / "main", c.number));
    EXPECT_EQ(backup.overwrote, c.overwrote);
    EXPECT_TRUE(backup.made);
    EXPECT_EQ(ReadFile(backup.name), "int x;\n");
  }
}

TEST(BackupFile, SaysSoWhenTheCopyCannotBeMade) {
  const TempDir dir;
  // 252 + ".c" fits in a file name; 252 + ".000" does not.
  const std::string source = dir / (std::string(252, 'n') + ".c");
  WriteFile(source, "int x;\n");
  const Backup backup = BackupFile(source);
  EXPECT_FALSE(backup.made);
  EXPECT_EQ(backup.number, 0);
  EXPECT_EQ(support::SnapshotTree(dir.Path()).size(), 1u) << "nothing is left behind";
}

}  // namespace
}  // namespace vemlo
