// What sasm writes, as another user sharing the machine would attack it: its files while they
// fill, what a killed run leaves, a write in place killed half-way, runs at once on one tree and
// a program's bytes taken for a source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sasm/cli/samples.h"
#include "sasm/format.h"
#include "support/background.h"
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

/// The names in DIR that start with PREFIX.
std::vector<std::string> NamesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) {
      names.push_back(name);
    }
  }
  return names;
}

/// The first SIZE bytes of the file at PATH, or fewer.
std::string ReadHead(const std::string& path, std::size_t size) {
  std::string head(size, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? 0 : ::pread(fd, head.data(), size, 0);
  if (fd >= 0) {
    ::close(fd);
  }
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

/// The temporary file sasm fills in DIR (".vemlo-" and six characters), or "".
std::string TemporaryIn(const std::string& dir) {
  for (const std::string& name : NamesStartingWith(dir, ".vemlo-")) {
    if (name.size() == 13) {
      return dir + "/" + name;
    }
  }
  return "";
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

bool HaveSetfacl() {
  return support::RunShell("command -v setfacl", "/").status == 0;
}

// The file that sasm fills, for -w as for an .apr, is no more open than the source while it fills:
// the source's group and ACL come before its text. A source that nobody may read through an ACL
// entry, and a group the runner is not in.
TEST(SasmWrite, FileBeingFilledIsAsPrivateAsTheSource) {
  if (!support::RunningAsRoot() || !HaveSetfacl()) {
    GTEST_SKIP() << "needs root and setfacl";
  }
  const std::string large = samples::Large(32);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-w", "big.asm"}, std::vector<std::string>{"-noasm", "big.asm"}}) {
    SCOPED_TRACE(args.front());
    const TempDir dir;
    const std::string source = dir / "big.asm";
    WriteFile(source, large);
    ASSERT_EQ(::chown(source.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    ASSERT_EQ(support::RunShell("setfacl -m u:nobody:--- big.asm", dir.Path()).status, 0);
    ASSERT_FALSE(support::NobodyReads(source));

    support::RunOptions options;
    options.cwd = dir.Path();
    std::vector<std::string> argv = {"sasm"};
    argv.insert(argv.end(), args.begin(), args.end());
    support::Background sasm(SASM_BIN, argv, options);
    std::string temp;
    ASSERT_TRUE(support::WaitFor([&] { return !(temp = TemporaryIn(dir.Path())).empty(); }));
    EXPECT_FALSE(support::NobodyReads(temp)) << "another user reads the file as it fills";
    EXPECT_EQ(StatOf(temp).st_gid, 65534u) << "it has the source's group";
    // 32 MB take a minute or more under the sanitizers on a busy machine.
    EXPECT_EQ(sasm.Wait(300).status, 0);
  }
}

// Where the source's group cannot be given (the runner is not in it), the group gets no rights,
// as cp -p does: the .apr of a 0640 source of group root, made by nobody.
TEST(SasmWrite, GroupThatCannotBeGivenGetsNoRights) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to run as another user";
  }
  const TempDir dir;
  support::MakeDir(dir / "t");
  WriteFile(dir / "t/a.asm", kMessy);
  ASSERT_EQ(::chown((dir / "t/a.asm").c_str(), 65534, 0), 0);
  ASSERT_EQ(::chmod((dir / "t/a.asm").c_str(), 0640), 0);
  const RunResult result = support::RunSasm(dir.Path(), {"-noasm", "t/a.asm"}, RunAs::Unprivileged);
  EXPECT_EQ(result.status, 0) << result.err;
  const struct stat apr = StatOf(dir / "t/a.apr");
  EXPECT_EQ(apr.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(dir / "t/a.apr"), kTidy);
}

// -w on a file with a second hard link writes it in place. Killed at any moment of that write (no
// interrupt is held against SIGKILL), the file holds its old text or the whole new one, or the old
// text waits whole beside it; the room claimed first never shows as NULs at its end.
TEST(SasmWrite, WriteInPlaceKilledHalfWayLosesNothing) {
  const std::string large = samples::Large(16);
  const std::string formatted = FormatText(large, Layout{});
  for (const int delay_ms : {0, 3, 15}) {
    SCOPED_TRACE("killed " + std::to_string(delay_ms) + " ms into the write in place");
    const TempDir dir;
    WriteFile(dir / "big.asm", large);
    fs::create_hard_link(dir / "big.asm", dir / "other.asm");
    support::RunOptions options;
    options.cwd = dir.Path();
    support::Background sasm(SASM_BIN, {"sasm", "-w", "big.asm"}, options);
    // The moment the write in place begins: the file's first bytes change.
    const std::string head = large.substr(0, 64);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadHead(dir / "big.asm", head.size()) == head &&
           std::chrono::steady_clock::now() < deadline) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    sasm.Signal(SIGKILL, false);
    (void)sasm.Wait();

    const std::optional<std::string> now = ReadFile(dir / "big.asm");
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(ReadFile(dir / "other.asm"), now) << "the links still share one file";
    const bool whole = *now == large || *now == formatted;
    const std::vector<std::string> kept = NamesStartingWith(dir.Path(), ".vemlo-old-");
    if (!whole) {
      ASSERT_EQ(kept.size(), 1u) << "the text is cut and the old one is not kept";
      EXPECT_TRUE(ReadFile(dir / kept.front()) == large) << "the kept text is not the old one";
    }
    EXPECT_EQ(now->find('\0'), std::string::npos) << "NULs where room was claimed";
  }
}

// Two runs of -w on one tree at once take turns on each file, as vemlo's runs do: neither finds a
// file changed under it by the other.
TEST(SasmWrite, TwoRunsAtOnceOnOneTree) {
  const TempDir dir;
  support::MakeDir(dir / "tree");
  for (int file = 0; file < 300; ++file) {
    WriteFile(dir / ("tree/s" + std::to_string(file) + ".asm"), kMessy + kMessy);
  }
  support::RunOptions options;
  options.cwd = dir.Path();
  support::Background first(SASM_BIN, {"sasm", "-w", "tree"}, options);
  support::Background second(SASM_BIN, {"sasm", "-w", "tree"}, options);
  const support::Ending one = first.Wait(120);
  const support::Ending two = second.Wait(120);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(two.status, 0) << two.err;
  for (int file = 0; file < 300; ++file) {
    EXPECT_EQ(ReadFile(dir / ("tree/s" + std::to_string(file) + ".asm")), kTidy + kTidy);
  }
  EXPECT_TRUE(NamesStartingWith(dir / "tree", ".vemlo-").empty());
}

// A file held by another program (here this test, as anyone who may read it can) is waited for,
// and the wait is said, once, instead of a silent stall.
TEST(SasmWrite, FileHeldByAnotherIsWaitedForAndSaidSo) {
  const TempDir dir;
  WriteFile(dir / "a.asm", kMessy);
  const int held = ::open((dir / "a.asm").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  support::RunOptions options;
  options.cwd = dir.Path();
  support::Background sasm(SASM_BIN, {"sasm", "-w", "a.asm"}, options);
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  EXPECT_TRUE(support::ProcessRuns(sasm.Pid())) << "it waits";
  EXPECT_EQ(ReadFile(dir / "a.asm"), kMessy);
  ::close(held);
  const support::Ending ending = sasm.Wait();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.err,
            "sasm: \"a.asm\" is held by another program; waiting until it lets go of it\n");
  EXPECT_EQ(ReadFile(dir / "a.asm"), kTidy);
}

// A program named by a shell glob (NULs before the padding at its end) is no source: every mode
// refuses it, status 1, and leaves it as it was; a source that ends in MS-DOS padding is taken.
TEST(SasmWrite, FilesHoldingNulBytesAreRefused) {
  const std::string program = std::string(
                                  "\x7f"
                                  "ELF\x02\x01\x01\0\0\0mov eax,1\n",
                                  19) +
                              std::string(70000, '\0') + "x\n";
  // Old editors' padding may hold line ends among its NULs.
  const std::string padded =
      kMessy + "\x1A" + std::string(100, '\0') + "\r\n" + std::string(60, '\0');
  struct Case {
    std::vector<std::string> mode{};
    std::string out_if_padded{};  // what the mode prints for the padded source
  };
  const Case cases[] = {
      {{"-w"}, ""}, {{"-l"}, "padded.asm\n"}, {{"--check"}, "padded.asm\n"},
      {{"-d"}, ""}, {{"-noasm"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.front());
    const TempDir dir;
    WriteFile(dir / "prog.asm", program);
    WriteFile(dir / "padded.asm", padded);
    std::vector<std::string> args = c.mode;
    args.push_back("prog.asm");
    const RunResult refused = support::RunSasm(dir.Path(), args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "sasm: \"prog.asm\" holds NUL bytes before its end, as programs do and sources do "
              "not; it was not formatted\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(ReadFile(dir / "prog.asm"), program);
    EXPECT_FALSE(fs::exists(dir / "prog.apr"));

    args.back() = "padded.asm";
    const RunResult taken = support::RunSasm(dir.Path(), args);
    EXPECT_EQ(taken.status, c.mode.front() == "--check" ? 1 : 0) << taken.err;
    if (c.mode.front() != "-d") {
      EXPECT_EQ(taken.out, c.out_if_padded);
    }
    const std::string expected = FormatText(padded, Layout{});
    if (c.mode.front() == "-w") {
      EXPECT_EQ(ReadFile(dir / "padded.asm"), expected);
    } else if (c.mode.front() == "-noasm") {
      EXPECT_EQ(ReadFile(dir / "padded.apr"), expected);
    }
  }
}

}  // namespace
}  // namespace sasm::cli
