// The backup policy, in-process: which number is chosen, and what is left at it.
#include "vemlo/backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/support.h"
#include "vemlo/backups.h"

namespace vemlo {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::RunAs;
using support::TempDir;
using support::WriteFile;

// The stem is kept whole, even with backslashes, and the number is zero-padded to three digits: 7
// gives ".007". The last number that may be used is 998.
TEST(BackupName, ReplacesTheExtensionWithThreeDigits) {
  EXPECT_EQ(BackupName("C:\\src\\main", 0), "C:\\src\\main.000");
  EXPECT_EQ(BackupName("main", 7), "main.007");
  EXPECT_EQ(BackupName("main", 42), "main.042");
  EXPECT_EQ(BackupName("main", kLastBackupNumber), "main.998");
}

#ifndef _WIN32
/// Sets MODE on PATH, a file or a folder.
void SetMode(const std::string& path, int mode) {
  // The int is cast directly to permission bits with the default replace option, so octal modes
  // such as 0333 mean what they mean to chmod.
  fs::permissions(path, static_cast<fs::perms>(mode));
}
#endif

// Each case runs in a fresh folder holding main.c with "int x;\n". It checks the number, name and
// overwrote flag, that the backup holds the source's text, and that nothing else in the folder has
// changed.
TEST(BackupFile, TakesTheLowestNumberAtWhichNothingExists) {
  struct Case {
    std::string name{};
    std::function<void(const TempDir&)> setup;
    int number{};
    bool overwrote = false;
    RunAs run_as = RunAs::Me;  // whose rights BackupFile runs with
  };
  const auto stem = [](const TempDir& d) { return d / "main"; };
  std::vector<Case> cases = {
      {.name = "no earlier backups", .setup = [](const TempDir&) {}, .number = 0},
      {.name = "000 to 003 taken",
       .setup = [&](const TempDir& d) { MakeBackups(stem(d), 0, 3); },
       .number = 4},
      {.name = "a run longer than the names looked up one by one",
       .setup = [&](const TempDir& d) { MakeBackups(stem(d), 0, 19); },
       .number = 20},
      {.name = "a gap after the names looked up one by one",
       .setup =
           [&](const TempDir& d) {
             // Backups 000 to 040 with 017 removed leave a single free number below the end of the
             // run; the search must find that gap and not take 041.
             MakeBackups(stem(d), 0, 40);
             fs::remove(BackupName(stem(d), 17));
           },
       .number = 17},
      {.name = "deleted 000 is reused",
       .setup = [&](const TempDir& d) { MakeBackups(stem(d), 1, 2); },
       .number = 0},
      {.name = "all taken: the last is replaced",
       .setup = [&](const TempDir& d) { MakeBackups(stem(d), 0, kLastBackupNumber); },
       .number = kLastBackupNumber,
       .overwrote = true},
      {.name = "a folder takes a number",
       .setup = [](const TempDir& d) { fs::create_directory(d / "main.000"); },
       .number = 1},
      {.name = "another extension's backup shares the sequence",
       .setup =
           [](const TempDir& d) {
             WriteFile(d / "main.asm", "mov ax, 1\n");
             // The asm backup takes main.000, because backup names drop the extension, so main.c's
             // backup must move on to 001.
             ASSERT_TRUE(BackupFile(d / "main.asm").made);
           },
       .number = 1},
      {.name = "names past 998 and names that only look alike do not count",
       .setup =
           [](const TempDir& d) {
             // 999 is past the last number, "0000" has four digits, "00a" is not all digits, and
             // "xmain" is another stem. None of them counts, so 000 stays free.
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
  // Rights that root's would pass by: BackupFile meets them as another user. A folder that may
  // be written but not listed, after backups 000 to LAST.
  const auto unlistable = [&stem](int last) {
    // 0333 grants write and search but not read: names can be looked up and created, but the
    // folder cannot be listed. Root passes over these rights, so the cases using it run as another
    // user.
    return [&stem, last](const TempDir& d) {
      MakeBackups(stem(d), 0, last);
      SetMode(d.Path(), 0333);
    };
  };
  cases.push_back({.name = "a folder that cannot be listed is searched name by name",
                   .setup = unlistable(1),
                   .number = 2,
                   .run_as = RunAs::Unprivileged});
  cases.push_back({.name = "a folder that cannot be listed, past the names looked up one by one",
                   .setup = unlistable(19),
                   .number = 20,
                   .run_as = RunAs::Unprivileged});
  cases.push_back({.name = "a file that cannot be read takes a number",
                   .setup =
                       [](const TempDir& d) {
                         WriteFile(d / "main.000", "private\n");
                         // The file has no rights at all, yet it exists; the folder is opened to
                         // everyone so that the other user can create the backup beside it.
                         SetMode(d / "main.000", 0);
                         SetMode(d.Path(), 0777);
                       },
                   .number = 1,
                   .run_as = RunAs::Unprivileged});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteFile(dir / "main.c", "int x;\n");
    c.setup(dir);
    // Both names are built before BackupFile runs. after is the starting tree plus exactly one new
    // entry, keyed by the relative name SnapshotTree uses.
    const std::string expected = BackupName(dir / "main", c.number);
    support::Snapshot after = support::SnapshotTree(dir.Path());
    after[BackupName("main", c.number)] = "file:int x;\n";

    if (c.run_as == RunAs::Me) {
      const Backup backup = BackupFile(dir / "main.c");
      EXPECT_EQ(backup.number, c.number);
      EXPECT_EQ(backup.name, expected);
      EXPECT_EQ(backup.overwrote, c.overwrote);
      EXPECT_TRUE(backup.made);
    } else {
#ifndef _WIN32
      // Only a status comes back from the child: the number, when the rest is as expected.
      ASSERT_LT(c.number, 255);
      // A child's exit status fits in 0 to 255, so 255 serves as the "not as expected" signal; the
      // ASSERT above ensures no real number clashes with it.
      const int status = support::RunInChild(c.run_as, [&dir, &expected, &c] {
        const Backup backup = BackupFile(dir / "main.c");
        const bool as_expected =
            backup.made && backup.name == expected && backup.overwrote == c.overwrote;
        return as_expected ? backup.number : 255;
      });
      EXPECT_EQ(status, c.number);
      // Restores the folder's rights, so the checks below and TempDir's cleanup can list it.
      SetMode(dir.Path(), 0755);
#endif
    }
    EXPECT_EQ(ReadFile(expected), "int x;\n");
    EXPECT_EQ(support::SnapshotTree(dir.Path()), after)
        << "besides the backup, nothing is written, nor anything through a link";
  }
}

// With the backup name over the length limit, made is false and number stays 0.
TEST(BackupFile, SaysSoWhenTheCopyCannotBeMade) {
  const TempDir dir;
  // 252 + ".c" fits in a file name; 252 + ".000" does not.
  const std::string source = dir / (std::string(252, 'n') + ".c");
  WriteFile(source, "int x;\n");
  const Backup backup = BackupFile(source);
  EXPECT_FALSE(backup.made);
  EXPECT_EQ(backup.number, 0);
  // A single entry means that only the source remains and no partial backup is left.
  EXPECT_EQ(support::SnapshotTree(dir.Path()).size(), 1u) << "nothing is left behind";
}

}  // namespace
}  // namespace vemlo
