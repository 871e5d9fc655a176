// The walk through a folder: links passed over, nothing dropped in silence however deep, and
// files compared side by side reported exactly as one after another would be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sasm/cli/files.h"
#include "sasm/cli/samples.h"
#include "sasm/format.h"
#include "support/programs.h"
#include "support/support.h"

namespace sasm::cli {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::RunAs;
using support::RunResult;
using support::TempDir;
using support::WriteFile;

using samples::kMessy;
using samples::kTidy;

// A link in a tree leads anywhere: to a Makefile beside the tree (whose tabs -w would turn into
// blanks), or in a shared folder to a file only root may write. A walk names no link, to a file or
// to a folder; a link named on the command line is followed.
TEST(SasmWalk, LinksArePassedOverUnlessNamed) {
  const std::string makefile = "all:\n\tcc -o x x.c ; echo done\n";
  struct Case {
    std::vector<std::string> args{};
    std::string out{};
    bool makefile_written = false;
  };
  const Case cases[] = {
      {.args = {"-w", "tree"}},
      {.args = {"--check", "tree"}, .out = "tree/a.asm\n"},
      {.args = {"-l", "tree/build.asm"}, .out = "tree/build.asm\n"},
      {.args = {"-w", "tree/build.asm"}, .makefile_written = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const TempDir dir;
    support::MakeDir(dir / "tree");
    support::MakeDir(dir / "outside");
    WriteFile(dir / "outside/Makefile", makefile);
    WriteFile(dir / "outside/deep.asm", kMessy);
    WriteFile(dir / "tree/a.asm", kMessy);
    fs::create_symlink("../outside/Makefile", dir / "tree/build.asm");
    fs::create_symlink("../outside", dir / "tree/linked");
    fs::create_symlink("a.asm", dir / "tree/again.asm");

    const RunResult result = support::RunSasm(dir.Path(), c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(ReadFile(dir / "outside/Makefile") == makefile, !c.makefile_written);
    EXPECT_EQ(ReadFile(dir / "outside/deep.asm"), kMessy);
    EXPECT_TRUE(fs::is_symlink(dir / "tree/build.asm"));
    EXPECT_TRUE(fs::is_symlink(dir / "tree/again.asm"));
  }
}

/// Makes a chain of folders in the current folder until its path is longer than BYTES, and goes
/// into the last: its path, relative to where it began. Made a step at a time, as the system takes
/// no path that long in one piece.
std::string MakeDeepAndEnter(std::size_t bytes) {
  const std::string level(200, 'd');
  std::string relative;
  while (relative.size() <= bytes) {
    fs::create_directory(level);
    fs::current_path(level);
    relative += (relative.empty() ? "" : "/") + level;
  }
  return relative;
}

// A source more than 4,096 bytes of path down is walked and read, not dropped in silence; its
// settings are matched however deep it is, up to twice that, and past it the source is refused
// with a message (the matcher once ran out of stack there and killed the run).
TEST(SasmWalk, SourcesDeeperThanTheLongestPathAreChecked) {
  struct Case {
    std::size_t depth{};
    std::string settings{};  // the .editorconfig at the top of the tree
    bool matched = true;
  };
  const Case cases[] = {
      {.depth = 4200},
      {.depth = 4200, .settings = "[*.asm]\nindent_size = 8\n"},
      {.depth = 8400, .settings = "[*.asm]\nindent_size = 8\n", .matched = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " " + c.settings);
    const TempDir dir;
    if (!c.settings.empty()) {
      WriteFile(dir / ".editorconfig", c.settings);
    }
    const fs::path start = fs::current_path();
    fs::current_path(dir.Path());
    const std::string deep = MakeDeepAndEnter(c.depth);
    WriteFile("messy.asm", kMessy);
    WriteFile("tidy.asm", kTidy);
    fs::current_path(start);

    const RunResult result = support::RunSasm(dir.Path(), {"--check", "."});
    EXPECT_EQ(result.status, 1);
    if (c.matched) {
      EXPECT_EQ(result.out, "./" + deep + "/messy.asm\n");
      EXPECT_EQ(result.err, "sasm: 1 file would change; to format it, run: sasm -w .\n");
    } else {
      EXPECT_EQ(result.out, "");
      for (const char* name : {"messy.asm", "tidy.asm"}) {
        EXPECT_NE(result.err.find("sasm: cannot read the .editorconfig settings of \"./" + deep +
                                  "/" + name +
                                  "\": its path is longer than 8192 bytes, too long to match "
                                  "against the sections of .editorconfig files\n"),
                  std::string::npos)
            << result.err;
      }
    }
    // rm takes the tree apart a folder at a time, which a removal by whole paths cannot.
    EXPECT_EQ(support::RunShell("rm -rf dddd*", dir.Path()).status, 0);
  }
}

// Comparing on every core reports each file in its turn: a tree walked side by side prints what
// the same files named one by one print, on both streams, with the same status, among files that
// differ, files that do not, files that cannot be read and settings that warn or fail.
TEST(SasmWalk, SideBySideReportsAsOneAfterAnother) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to run as another user, who may not read some files";
  }
  const TempDir dir;
  support::MakeDir(dir / "tree");
  std::vector<std::string> named = {"--check"};
  for (int folder = 0; folder < 12; ++folder) {
    const std::string sub = "tree/f" + std::to_string(folder);
    support::MakeDir(dir / sub);
    if (folder % 4 == 1) {
      WriteFile(dir / (sub + "/.editorconfig"),
                "[*]\nsasm_nest = deep" + std::to_string(folder) + "\n");
    } else if (folder % 4 == 3) {
      WriteFile(dir / (sub + "/.editorconfig"), "[*\n");
    }
    for (int file = 0; file < 30; ++file) {
      const std::string path = sub + "/s" + std::to_string(file) + ".asm";
      WriteFile(dir / path, file % 3 == 0 ? kMessy : kTidy);
      if (file % 7 == 0) {
        ASSERT_EQ(::chmod((dir / path).c_str(), 0600), 0);
      }
    }
  }
  for (const std::string& file : WalkFolder(dir / "tree").files) {
    named.push_back(file.substr(dir.Path().size() + 1));
  }
  const RunResult side_by_side =
      support::RunSasm(dir.Path(), {"--check", "tree"}, RunAs::Unprivileged);
  const RunResult one_by_one = support::RunSasm(dir.Path(), named, RunAs::Unprivileged);
  // The last line sums up, with the command as typed: the tree, or each file.
  const auto before_summary = [](const std::string& err) {
    const std::size_t summary =
        err.rfind("sasm: 72 files would change; to format them, run: sasm -w");
    return summary == std::string::npos ? err + "(no summary)" : err.substr(0, summary);
  };
  EXPECT_EQ(side_by_side.status, 1);
  EXPECT_EQ(side_by_side.status, one_by_one.status);
  EXPECT_EQ(side_by_side.out, one_by_one.out);
  EXPECT_EQ(before_summary(side_by_side.err), before_summary(one_by_one.err));
  EXPECT_TRUE(side_by_side.err.ends_with("run: sasm -w tree\n")) << side_by_side.err;
  EXPECT_NE(side_by_side.err.find("Permission denied"), std::string::npos);
  EXPECT_NE(side_by_side.err.find("is not a number"), std::string::npos);
  EXPECT_NE(side_by_side.err.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace sasm::cli
