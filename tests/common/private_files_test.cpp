// The platform services that keep what the programs leave private and tidy: what a killed run
// left, the name a formatter writes a copy under, and what a walk sees of a folder (POSIX only).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "support/support.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using support::TempDir;
using support::WriteFile;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Only what a killed run of these programs left goes: a regular file of the runner's, of the
// temporary naming, unchanged for longer than a run lasts.
TEST(StaleTemporaries, OnlyTheRunnersOwnOldOnesGo) {
  struct Case {
    std::string name{};
    std::function<void(const std::string& path)> make{};
    std::int64_t later = kStaleTemporarySeconds + 60;  // how long after now the look is taken
    bool goes = false;
  };
  const auto file = [](const std::string& path) { WriteFile(path, "partial"); };
  std::vector<Case> cases = {
      {.name = ".vemlo-AbC123", .make = file, .goes = true},
      {.name = ".vemlo-Fresh1", .make = file, .later = 60},
      {.name = ".vemlo-old-Qw1234", .make = file},  // the old text a write in place kept
      {.name = ".vemlo-abc", .make = file},
      {.name = "notes.vemlo-Ab1234", .make = file},
      {.name = ".vemlo-Dir123",
       .make = [](const std::string& path) { fs::create_directory(path); }},
      {.name = ".vemlo-Lnk123",
       .make = [](const std::string& path) { fs::create_symlink("/etc/hostname", path); }},
  };
  if (support::RunningAsRoot()) {
    cases.push_back({.name = ".vemlo-Nob123", .make = [&file](const std::string& path) {
                       file(path);
                       ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    c.make(dir / c.name);
    WriteFile(dir / "a.asm", "source");
    EXPECT_EQ(RemoveStaleTemporaries(dir.Path(), Now() + c.later), c.goes ? 1u : 0u);
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.goes);
    EXPECT_TRUE(fs::exists(dir / "a.asm"));
  }
}

// GNU indent writes a copy of the source to FILE~ through whatever is there; only nothing, or a
// plain file of the user's own, may hold that name. A claimed name left unused goes again.
TEST(NameHolder, OnlyNothingOrTheUsersOwnPlainFile) {
  struct Case {
    std::string name{};
    std::function<void(const std::string& path)> make{};
    NameHolder holder{};
  };
  std::vector<Case> cases = {
      {.name = "nothing", .make = [](const std::string&) {}, .holder = NameHolder::Nobody},
      {.name = "an own file",
       .make = [](const std::string& path) { WriteFile(path, "x"); },
       .holder = NameHolder::OwnFile},
      {.name = "a link",
       .make = [](const std::string& path) { fs::create_symlink("elsewhere", path); },
       .holder = NameHolder::Other},
      {.name = "a file with a second link",
       .make =
           [](const std::string& path) {
             WriteFile(path + ".other", "x");
             fs::create_hard_link(path + ".other", path);
           },
       .holder = NameHolder::Other},
      {.name = "a folder",
       .make = [](const std::string& path) { fs::create_directory(path); },
       .holder = NameHolder::Other},
  };
  if (support::RunningAsRoot()) {
    cases.push_back({.name = "another user's file",
                     .make =
                         [](const std::string& path) {
                           WriteFile(path, "x");
                           ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                         },
                     .holder = NameHolder::Other});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    c.make(dir / "q.c~");
    EXPECT_EQ(WhoHolds(dir / "q.c~"), c.holder);
  }

  const TempDir dir;
  const std::optional<FileStamp> claimed = ClaimName(dir / "q.c~");
  ASSERT_TRUE(claimed.has_value());
  struct stat info {};
  ASSERT_EQ(::stat((dir / "q.c~").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(ClaimName(dir / "q.c~").has_value()) << "a taken name is not claimed again";
  RemoveIfUnchanged(dir / "q.c~", *claimed);
  EXPECT_FALSE(fs::exists(dir / "q.c~"));
  // A claimed name written meanwhile stays.
  const std::optional<FileStamp> again = ClaimName(dir / "q.c~");
  ASSERT_TRUE(again.has_value());
  WriteFile(dir / "q.c~", "indent's copy");
  RemoveIfUnchanged(dir / "q.c~", *again);
  EXPECT_TRUE(fs::exists(dir / "q.c~"));
}

// What a walk sees: each entry's own kind, links not followed.
TEST(ListFolderEntries, EachEntryWithItsOwnKind) {
  const TempDir dir;
  WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink("file", dir / "link");
  fs::create_symlink("folder", dir / "folder-link");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const auto entries = ListFolderEntries(dir.Path());
  ASSERT_TRUE(entries.has_value());
  std::map<std::string, EntryKind> kinds;
  for (const FolderEntry& entry : *entries) {
    kinds[entry.name] = entry.kind;
  }
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"file", EntryKind::File},
                                                     {"folder", EntryKind::Folder},
                                                     {"folder-link", EntryKind::Link},
                                                     {"link", EntryKind::Link},
                                                     {"pipe", EntryKind::Other}}));
  EXPECT_FALSE(ListFolderEntries(dir / "missing").has_value());
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace common
