// The platform services, called in-process on real files in a scratch folder.
#include "common/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/support.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::TempDir;
using support::WriteFile;

#ifndef _WIN32
// lstat, not stat, so for a link this is the link's own mode. The 07777 mask keeps the permission,
// setuid, setgid and sticky bits and drops the file type.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
#endif

TEST(Platform, IsReadableFileAnswersTrueOnlyForReadableRegularFiles) {
  const TempDir dir;
  WriteFile(dir / "empty.c", "");
  WriteFile(dir / "full.c", "int x;\n");
  fs::create_directory(dir / "folder.c");
  struct Case {
    std::string path{};
    bool readable{};
  };
  // IsReadableFile and OpenForReading must agree on every case. Only regular files, or links
  // leading to one, count. A folder, a missing path, an empty path, a pipe or a device does not
  // count, even one that reads fine.
  std::vector<Case> cases = {
      {.path = dir / "empty.c", .readable = true},
      {.path = dir / "full.c", .readable = true},
      {.path = dir / "missing.c", .readable = false},
      {.path = dir / "folder.c", .readable = false},
      {.path = dir / "no/such/x.c", .readable = false},
      {.path = "", .readable = false},
  };
#ifdef _WIN32
  // The device name must be refused both bare and with an extension appended.
  cases.push_back({.path = "NUL", .readable = false});
  cases.push_back({.path = "NUL.c", .readable = false});
#else
  // A FIFO is not a regular file, and opening one for reading without O_NONBLOCK waits for a
  // writer, so it has to be refused.
  ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0644), 0);
  // Relative link targets resolve against the link's own folder, so "link.c" leads to "full.c"
  // while "dangling.c" leads nowhere.
  fs::create_symlink("full.c", dir / "link.c");
  fs::create_symlink("nowhere.c", dir / "dangling.c");
  cases.push_back({.path = dir / "pipe.c", .readable = false});
  cases.push_back({.path = dir / "link.c", .readable = true});
  cases.push_back({.path = dir / "dangling.c", .readable = false});
  cases.push_back({.path = "/dev/null", .readable = false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsReadableFile(c.path), c.readable);
    EXPECT_EQ(OpenForReading(c.path).IsOpen(), c.readable);
  }
}

TEST(Platform, FileReadsWhatWasWrittenAndClosesOnce) {
  const TempDir dir;
  WriteFile(dir / "a", std::string(100000, 'x') + "end");
  File file = OpenForReading(dir / "a");
  ASSERT_TRUE(file.IsOpen());
  std::string read;
  char buffer[4096];
  // The loop stops as soon as Read yields no value or zero bytes. The 100003 bytes arrive over at
  // least 25 reads of at most 4096 each.
  for (std::optional<std::size_t> got; (got = file.Read(buffer, sizeof buffer)) && *got > 0;) {
    read.append(buffer, *got);
  }
  EXPECT_EQ(read, std::string(100000, 'x') + "end");
  // The move takes the handle, so the moved-from File reports closed and only "moved" can close
  // it, which then happens twice.
  File moved = std::move(file);
  EXPECT_FALSE(file.IsOpen());  // NOLINT(bugprone-use-after-move): the move is what is checked
  EXPECT_TRUE(moved.Close());
  EXPECT_TRUE(moved.Close()) << "a second close is a no-op";
}

TEST(Platform, FolderLengthEndsAtTheLastSeparator) {
  struct Case {
    std::string path{};
    std::size_t length{};
  };
  // The length counts the characters up to and including the last separator, so "src/main.c" gives
  // 4, a bare name gives 0 and "src/" gives all 4.
  std::vector<Case> cases = {
      {.path = "main.c", .length = 0},
      {.path = "src/main.c", .length = 4},
      {.path = "/a/b/main.c", .length = 5},
      {.path = "src/", .length = 4},
  };
#ifdef _WIN32
  // On Windows the backslash and a drive colon also end the folder: "C:\src\" is 7 characters and
  // "C:" is 2. Elsewhere the backslash is an ordinary character, so the POSIX case gives 0.
  cases.push_back({.path = "C:\\src\\main.c", .length = 7});
  cases.push_back({.path = "C:main.c", .length = 2});
#else
  cases.push_back({.path = "C:\\src\\main.c", .length = 0});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderLength(c.path), c.length);
  }
}

TEST(Platform, ListFolderGivesEveryEntryOrNothing) {
  const TempDir dir;
  WriteFile(dir / "a.c", "");
  fs::create_directory(dir / "sub");
  // "." and ".." may or may not be listed, so they are removed before the set is compared.
  const auto names = ListFolder(dir.Path() + "/");
  ASSERT_TRUE(names);
  std::set<std::string> found(names->begin(), names->end());
  found.erase(".");
  found.erase("..");
  EXPECT_EQ(found, (std::set<std::string>{"a.c", "sub"}));
  // A folder that cannot be opened yields no list at all rather than an empty one.
  EXPECT_FALSE(ListFolder(dir / "missing/"));
}

TEST(Platform, PathTakenByAnythingAtAll) {
  const TempDir dir;
  WriteFile(dir / "file", "");
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(PathTaken(dir / "file"));
  EXPECT_TRUE(PathTaken(dir / "folder"));
  EXPECT_FALSE(PathTaken(dir / "missing"));
#ifndef _WIN32
  // A dangling link takes its name even though nothing exists at its target.
  fs::create_symlink("nowhere", dir / "dangling");
  EXPECT_TRUE(PathTaken(dir / "dangling"));
#endif
}

TEST(Platform, CopyThatMustNotReplaceLeavesATakenNameAlone) {
  const TempDir dir;
  WriteFile(dir / "from", "original\n");
  // The source is backdated 100 hours, so a copy stamped with the current time would fail the
  // comparison with old_time.
  const auto old_time = fs::last_write_time(dir / "from") - std::chrono::hours(100);
  fs::last_write_time(dir / "from", old_time);
#ifndef _WIN32
  ASSERT_EQ(::chmod((dir / "from").c_str(), 0640), 0);
#endif

  // The copy must carry the source's contents, its modification time and, off Windows, its
  // permission bits. copy.source is compared with a fresh StampOf to show that it records the
  // source as it stood.
  const CopyOutcome copy = CopyFileTo(dir / "from", dir / "to", IfExists::Fail);
  EXPECT_EQ(copy.result, CopyResult::Copied);
  EXPECT_EQ(copy.source, StampOf(dir / "from")) << "the source as it was copied";
  EXPECT_EQ(ReadFile(dir / "to"), "original\n");
  EXPECT_EQ(fs::last_write_time(dir / "to"), old_time);
#ifndef _WIN32
  EXPECT_EQ(ModeOf(dir / "to"), 0640u);
#endif

  WriteFile(dir / "taken", "someone else's\n");
  // A taken name gives NameTaken, whether a file or a folder holds it, and the holder's text is
  // left untouched.
  EXPECT_EQ(CopyFileTo(dir / "from", dir / "taken", IfExists::Fail).result, CopyResult::NameTaken);
  EXPECT_EQ(ReadFile(dir / "taken"), "someone else's\n");
  fs::create_directory(dir / "folder");
  EXPECT_EQ(CopyFileTo(dir / "from", dir / "folder", IfExists::Fail).result, CopyResult::NameTaken);
#ifndef _WIN32
  // Nothing is ever written through a link, not even a dangling one.
  fs::create_symlink("elsewhere", dir / "dangling");
  // Following the link would create "elsewhere". Its absence shows that the link itself counted as
  // the holder of the name.
  EXPECT_EQ(CopyFileTo(dir / "from", dir / "dangling", IfExists::Fail).result,
            CopyResult::NameTaken);
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
#endif
#ifdef _WIN32
  const std::size_t entries = 4;  // from, to, taken, folder
#else
  const std::size_t entries = 5;  // and dangling
#endif
  // The count covers only the entries the test created, so any extra one would be a temporary copy
  // left behind.
  EXPECT_EQ(support::SnapshotTree(dir.Path()).size(), entries)
      << "no temporary copy is left beside a taken name";
}

TEST(Platform, CopyThatReplacesLeavesOnlyTheCopy) {
  const TempDir dir;
  WriteFile(dir / "from", "new\n");
  // The old text is longer than the new, so a write that failed to truncate would leave a tail and
  // fail the read check.
  WriteFile(dir / "to", "old text, longer than the new one\n");
  EXPECT_EQ(CopyFileTo(dir / "from", dir / "to", IfExists::Replace).result, CopyResult::Copied);
  EXPECT_EQ(ReadFile(dir / "to"), "new\n");
  EXPECT_EQ(support::SnapshotTree(dir.Path()).size(), 2u) << "no temporary file is left";
}

TEST(Platform, FailedCopyLeavesNothingBehind) {
  const TempDir dir;
  fs::create_directory(dir / "folder");
  WriteFile(dir / "from", "text\n");
  // Both modes are tried against a missing source, a folder used as a source, and a destination
  // inside a folder that does not exist. The two missing paths must report ENOENT, and the tree
  // must hold only what the test made.
  for (const IfExists mode : {IfExists::Fail, IfExists::Replace}) {
    const CopyOutcome missing = CopyFileTo(dir / "missing", dir / "to", mode);
    EXPECT_EQ(missing.result, CopyResult::Failed);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(CopyFileTo(dir / "folder", dir / "to", mode).result, CopyResult::Failed);
    const CopyOutcome no_folder = CopyFileTo(dir / "from", dir / "missing/to", mode);
    EXPECT_EQ(no_folder.result, CopyResult::Failed);
    EXPECT_EQ(no_folder.error, ENOENT);
    EXPECT_EQ(support::SnapshotTree(dir.Path()),
              (support::Snapshot{{"folder", "dir"}, {"from", "file:text\n"}}));
  }
}

TEST(Platform, StampChangesWhenTheFileDoes) {
  const TempDir dir;
  WriteFile(dir / "a", "one\n");
  const std::optional<FileStamp> first = StampOf(dir / "a");
  ASSERT_TRUE(first);
  EXPECT_EQ(StampOf(dir / "a"), first);
  EXPECT_EQ(first->size, 4u);
  WriteFile(dir / "a", "two, longer\n");
  // The new text has a different length, so the stamps differ by size even if the modification
  // time did not move within the clock's resolution.
  EXPECT_NE(StampOf(dir / "a"), first);
  EXPECT_FALSE(StampOf(dir / "missing"));
}

/// Replaces TARGET in DIR with a file of TEXT made beside it, as an output file would be.
ReplaceOutcome ReplaceWithNewText(const TempDir& dir, const std::string& target,
                                  const FileStamp& expected, const std::string& text) {
  // The target is passed as both arguments, so the temporary file is made in the target's folder
  // and takes the target's permission bits.
  std::optional<NamedFile> replacement = CreateTemporaryBeside(dir / target, dir / target);
  EXPECT_TRUE(replacement && replacement->file.Write(text));
  if (!replacement) {
    // A default outcome is returned when no temporary file could be made. The EXPECT_TRUE above
    // has already marked the test failed.
    return {};
  }
  return ReplaceKeepingMetadata(dir / target, expected, replacement->file, replacement->name);
}

TEST(Platform, ReplaceKeepsTheTargetsMetadataAndLeavesNothingBeside) {
  const TempDir dir;
  WriteFile(dir / "target", "old\n");
#ifndef _WIN32
  // An unusual mode with execute bits, checked again after the replace to show that the metadata
  // survived.
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0754), 0);
#endif
  const ReplaceOutcome outcome =
      ReplaceWithNewText(dir, "target", *StampOf(dir / "target"), "new\n");
  EXPECT_EQ(outcome.result, ReplaceResult::Replaced) << outcome.reason;
  EXPECT_EQ(support::SnapshotTree(dir.Path()), (support::Snapshot{{"target", "file:new\n"}}));
#ifndef _WIN32
  EXPECT_EQ(ModeOf(dir / "target"), 0754u);
#endif
}

TEST(Platform, ReplaceOfATargetThatChangedDoesNothing) {
  const TempDir dir;
  WriteFile(dir / "target", "old\n");
  // Writing again after the stamp is taken makes the target differ from what the caller expects,
  // so the replace must refuse and leave both files in place.
  const FileStamp before = *StampOf(dir / "target");
  WriteFile(dir / "target", "saved meanwhile\n");
  std::optional<NamedFile> replacement = CreateTemporaryBeside(dir / "target", dir / "target");
  ASSERT_TRUE(replacement && replacement->file.Write("new\n"));
  EXPECT_EQ(
      ReplaceKeepingMetadata(dir / "target", before, replacement->file, replacement->name).result,
      ReplaceResult::TargetChanged);
  EXPECT_EQ(ReadFile(dir / "target"), "saved meanwhile\n");
  EXPECT_EQ(ReadFile(replacement->name), "new\n") << "the new text stays where it is";
}

#ifndef _WIN32
TEST(Platform, ReplaceWritesInPlaceWhenTheNameMustKeepItsFile) {
  struct Case {
    std::string name{};
    std::function<void(const TempDir&)> setup{};
    std::string target{};             // what is replaced
    std::vector<std::string> same{};  // other names that must show the new text
  };
  // In both cases a rename over the name would break things: it would split a hard link from its
  // partner or turn a symbolic link into a plain file. The new text has to go into the existing
  // file instead.
  const Case cases[] = {
      {.name = "a second hard link",
       .setup = [](const TempDir& d) { fs::create_hard_link(d / "target", d / "other link"); },
       .target = "target",
       .same = {"other link"}},
      {.name = "a symbolic link stays a link to the formatted file",
       .setup = [](const TempDir& d) { fs::create_symlink("target", d / "link"); },
       .target = "link",
       .same = {"target"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteFile(dir / "target", "old text\n");
    c.setup(dir);
    struct stat before {};
    // stat follows links, so in both cases this is the inode of the real file "target", which must
    // be the same after the replace.
    ASSERT_EQ(::stat((dir / "target").c_str(), &before), 0);

    const ReplaceOutcome outcome =
        ReplaceWithNewText(dir, c.target, *StampOf(dir / c.target), "new\n");
    EXPECT_EQ(outcome.result, ReplaceResult::Replaced) << outcome.reason;
    EXPECT_EQ(ReadFile(dir / c.target), "new\n");
    for (const std::string& name : c.same) {
      EXPECT_EQ(ReadFile(dir / name), "new\n") << name;
    }
    struct stat after {};
    ASSERT_EQ(::stat((dir / "target").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file keeps its identity";
    // Besides the names in "same", only the target may remain, so the temporary replacement must
    // have been removed.
    EXPECT_EQ(support::SnapshotTree(dir.Path()).size(), c.same.size() + 1)
        << "the replacement's name is gone";
  }
}

TEST(Platform, ReplaceTakesOnlyTheReplacementThatWasChecked) {
  const TempDir dir;
  WriteFile(dir / "target", "old\n");
  WriteFile(dir / "private", "a neighbour's choice\n");
  std::optional<NamedFile> replacement = CreateTemporaryBeside(dir / "target", dir / "target");
  ASSERT_TRUE(replacement && replacement->file.Write("new\n"));
  // Someone puts a link to another file in place of the replacement's name.
  fs::remove(replacement->name);
  fs::create_symlink("private", replacement->name);

  const ReplaceOutcome outcome = ReplaceKeepingMetadata(dir / "target", *StampOf(dir / "target"),
                                                        replacement->file, replacement->name);
  EXPECT_EQ(outcome.result, ReplaceResult::Failed);
  EXPECT_FALSE(outcome.reason.empty());
  EXPECT_EQ(ReadFile(dir / "target"), "old\n");
  EXPECT_FALSE(fs::is_symlink(dir / "target"));
  EXPECT_EQ(ReadFile(dir / "private"), "a neighbour's choice\n");
}

/// Takes the pending SIGNAL away, so that it does not end the test when it is let through.
void Consume(int signal) {
  // With a zero timeout, sigtimedwait does not block: it removes the signal if it is pending and
  // returns its number, or fails at once.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  const struct timespec now = {0, 0};
  EXPECT_EQ(::sigtimedwait(&only, nullptr, &now), signal);
}

TEST(Platform, HeldInterruptStopsACopyAndAWaitForALock) {
  const TempDir dir;
  WriteFile(dir / "from", std::string(1 << 20, 'x'));
  const Lock first = LockExclusively(dir / "from");
  ASSERT_TRUE(first.file.IsOpen());
  {
    // Signals are held while this object lives, so the raised SIGTERM stays pending instead of
    // ending the process, and PendingInterrupt can report it.
    const HeldInterrupts held;
    ASSERT_EQ(PendingInterrupt(), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(PendingInterrupt(), SIGTERM);

    // With SIGTERM pending, the copy stops with Interrupted and removes whatever it had begun,
    // leaving only "from".
    const CopyOutcome copy = CopyFileTo(dir / "from", dir / "to", IfExists::Fail);
    EXPECT_EQ(copy.result, CopyResult::Interrupted);
    EXPECT_EQ(support::SnapshotTree(dir.Path()).size(), 1u) << "nothing is left under any name";

    // "first" already holds the lock, so this attempt would wait; the pending signal ends the wait
    // and is reported in interrupted_by.
    const Lock second = LockExclusively(dir / "from");
    EXPECT_FALSE(second.file.IsOpen());
    EXPECT_EQ(second.interrupted_by, SIGTERM);
    Consume(SIGTERM);
  }
  EXPECT_EQ(PendingInterrupt(), 0);
}

TEST(Platform, ReplaceCarriesExtendedAttributes) {
  const TempDir dir;
  WriteFile(dir / "target", "old\n");
  // User extended attributes depend on the file system, so a failing setxattr skips the test
  // instead of failing it.
  if (::setxattr((dir / "target").c_str(), "user.vemlo", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system has no user extended attributes: " << ErrorText(errno);
  }
  ASSERT_EQ(ReplaceWithNewText(dir, "target", *StampOf(dir / "target"), "new\n").result,
            ReplaceResult::Replaced);
  char value[16] = {};
  // getxattr returns the value's length, 4 for "kept", and adds no terminator; the zero-filled
  // buffer supplies one for the string comparison.
  EXPECT_EQ(::getxattr((dir / "target").c_str(), "user.vemlo", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), "kept");
}
#endif

TEST(Platform, TemporaryFileIsNewAndBesideItsPath) {
  const TempDir dir;
  WriteFile(dir / "source", "");
#ifndef _WIN32
  ASSERT_EQ(::chmod((dir / "source").c_str(), 0640), 0);
#endif
  // Two calls with the same path must give different names, both in the target's folder. Each file
  // takes the permission bits of the second argument, here 0640.
  std::optional<NamedFile> first = CreateTemporaryBeside(dir / "out.apr", dir / "source");
  std::optional<NamedFile> second = CreateTemporaryBeside(dir / "out.apr", dir / "source");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->name, second->name);
  EXPECT_EQ(fs::path(first->name).parent_path(), fs::path(dir.Path()));
  EXPECT_TRUE(first->file.Write("text"));
  EXPECT_TRUE(first->file.Close());
  EXPECT_EQ(ReadFile(first->name), "text");
#ifndef _WIN32
  EXPECT_EQ(ModeOf(first->name), 0640u);
#endif
  // Creation fails when the folder that would hold the file does not exist.
  EXPECT_FALSE(CreateTemporaryBeside(dir / "missing/out.apr", dir / "source"));
  EXPECT_TRUE(RemoveFile(first->name));
  EXPECT_TRUE(RemoveFile(first->name)) << "a file that is not there is gone";
}

}  // namespace
}  // namespace common
