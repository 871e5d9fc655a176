/*
 * Tests AtomicFile, which keeps written text away from the final name until Commit succeeds. Each
 * test makes a scratch folder, writes through one AtomicFile inside a scope so that its destructor
 * runs, and then compares the whole folder with an expected snapshot. Any leftover temporary file
 * would therefore show up as an extra entry. The second constructor argument is a source file, and
 * the output takes on its permission bits.
 */
#include "common/atomic_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/support.h"

namespace common {
namespace {

using support::ReadFile;
using support::Snapshot;
using support::SnapshotTree;
using support::TempDir;
using support::WriteFile;

TEST(AtomicFile, AppearsWholeOnlyOnCommit) {
  const TempDir dir;
  WriteFile(dir / "source", "");
  WriteFile(dir / "out", "earlier\n");
  {
    AtomicFile out(dir / "out", dir / "source");
    ASSERT_TRUE(out.IsOpen());
    EXPECT_TRUE(out.Write("one "));
    // An empty write still succeeds but adds nothing, so the committed text is exactly "one
    // two\n".
    EXPECT_TRUE(out.Write(""));
    EXPECT_TRUE(out.Write("two\n"));
    EXPECT_EQ(ReadFile(dir / "out"), "earlier\n") << "nothing shows before the commit";
    EXPECT_TRUE(out.Commit());
  }
  EXPECT_EQ(SnapshotTree(dir.Path()), (Snapshot{{"out", "file:one two\n"}, {"source", "file:"}}));
}

TEST(AtomicFile, DroppedUncommittedLeavesNothing) {
  const TempDir dir;
  WriteFile(dir / "source", "");
  WriteFile(dir / "out", "earlier\n");
  // The snapshot is taken before the AtomicFile exists, so the later comparison shows that
  // dropping it uncommitted leaves every entry as it was, including the old "earlier\n" in "out".
  const Snapshot before = SnapshotTree(dir.Path());
  {
    AtomicFile out(dir / "out", dir / "source");
    ASSERT_TRUE(out.IsOpen());
    EXPECT_TRUE(out.Write("half"));
  }
  EXPECT_EQ(SnapshotTree(dir.Path()), before);
}

TEST(AtomicFile, FailuresSayWhyAndLeaveNothing) {
  const TempDir dir;
  WriteFile(dir / "source", "");
  {
    AtomicFile out(dir / "missing/out", dir / "source");
    EXPECT_FALSE(out.IsOpen());
    // The failed constructor leaves errno set, here to ENOENT because the output's folder does not
    // exist; later Write and Commit on the unopened object just return false.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(out.Write("text"));
    EXPECT_FALSE(out.Commit());
  }
  {
    // The final name is a folder: the rename fails, and the temporary file goes.
    std::filesystem::create_directory(dir / "folder");
    AtomicFile out(dir / "folder", dir / "source");
    ASSERT_TRUE(out.IsOpen());
    EXPECT_TRUE(out.Write("text"));
    EXPECT_FALSE(out.Commit());
    EXPECT_NE(errno, 0);
  }
  EXPECT_EQ(SnapshotTree(dir.Path()), (Snapshot{{"folder", "dir"}, {"source", "file:"}}));
}

#ifndef _WIN32
TEST(AtomicFile, TakesThePermissionBitsOfItsSource) {
  const TempDir dir;
  WriteFile(dir / "source", "");
  // 0604 is not a mode a new file usually gets, so a match afterwards shows that the bits were
  // taken from the source.
  ASSERT_EQ(::chmod((dir / "source").c_str(), 0604), 0);
  AtomicFile out(dir / "out", dir / "source");
  ASSERT_TRUE(out.Write("x") && out.Commit());
  struct stat info {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits of st_mode, so only the permission bits are
  // compared.
  EXPECT_EQ(info.st_mode & 0777, 0604u);
}
#endif

}  // namespace
}  // namespace common
