/*
 * Implements the POSIX half of the support layer: scratch folders with mkdtemp, guarded memory
 * with mmap and mprotect, and children started with fork and execve. StartChild merges the
 * environment, forks, and in the child points the standard streams at files, optionally makes a
 * process group, changes folder and drops root's rights before the exec. A close-on-exec pipe
 * brings back a StartFailure when any of these steps fails, so the parent can tell a start that
 * failed from a program that exited 127. WaitChild polls against a deadline and kills the child
 * when it runs out; RunChild and RunInChild turn the wait status into an exit code or INT_MIN.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/platform.h"
#include "support/child.h"
#include "support/support.h"

// The process environment, copied entry by entry into the child's.
extern char** environ;

namespace support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vemlo-test-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, which is why it gets the string's own buffer.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  path_ = pattern;
  // Tests that drop root's rights still need to reach their files.
  (void)::chmod(path_.c_str(), 0755);
}

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

// TakeRights changes nothing unless this process is root, so when it is not, cat runs as the
// current user.
bool NobodyReads(const std::string& path) {
  RunOptions options;
  options.run_as = RunAs::Unprivileged;
  return RunProgram("/bin/cat", {"cat", path}, options).status == 0;
}

GuardedMemory::GuardedMemory(std::size_t size) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // For example, with 4096-byte pages and a size of 5000, inner is 8192 and length_ is 16384: one
  // guard page, two usable pages, one guard page.
  const std::size_t inner = (size + page - 1) / page * page;
  length_ = inner + 2 * page;
  // The whole range is mapped with no access; only the middle pages are opened below, so the first
  // and last pages stay as guards.
  void* const pages = ::mmap(nullptr, length_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) {
    ADD_FAILURE() << "mmap failed: " << std::strerror(errno);
    return;
  }
  pages_ = static_cast<char*>(pages);
  begin_ = pages_ + page;
  // end_ sits on a page boundary, so Back(count) ends exactly at the back guard, while Front() may
  // be followed by slack when size is not a multiple of the page size.
  end_ = begin_ + inner;
  if (::mprotect(begin_, inner, PROT_READ | PROT_WRITE) != 0) {
    ADD_FAILURE() << "mprotect failed: " << std::strerror(errno);
  }
}

GuardedMemory::~GuardedMemory() {
  if (pages_ != nullptr) {
    (void)::munmap(pages_, length_);
  }
}

namespace {

std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  // These pointers into environ are only needed until MergeEnvironment has copied the entries into
  // strings.
  std::vector<const char*> inherited;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    inherited.push_back(*entry);
  }
  return MergeEnvironment(inherited, options, ':');
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  // The pointers point into STRINGS' buffers, so STRINGS must outlive them and not change; the
  // trailing nullptr ends the array as execve expects.
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

/// The step at which a child failed to start.
enum class Step { kStreams, kGroup, kFolder, kUser, kExec };

/// What a child that cannot start sends back: the step and its errno.
struct StartFailure {
  Step step = Step::kStreams;
  int error = 0;
};

/// Ends the child after telling the parent, over REPORT, which STEP failed and why.
[[noreturn]] void FailToStart(int report, Step step) {
  // errno is captured before write() can change it.
  const StartFailure failure{.step = step, .error = errno};
  [[maybe_unused]] const ssize_t sent = ::write(report, &failure, sizeof failure);
  ::_exit(127);
}

/// Takes nobody's rights in place of root's, when this process has them and RUN_AS asks for it:
/// false when that failed. Async-signal-safe.
bool TakeRights(RunAs run_as) {
  // Returns true without doing anything for RunAs::Me or when not root, so Unprivileged runs as
  // the current user outside root.
  if (run_as != RunAs::Unprivileged || ::geteuid() != 0) {
    return true;
  }
  const gid_t nogroup = 65534;
  // The order matters: supplementary groups and the group are cleared while still root, because
  // after setuid the process can no longer change them.
  return ::setgroups(0, nullptr) == 0 && ::setgid(nogroup) == 0 && ::setuid(65534) == 0;
}

/// What a child that failed at STEP was doing, for the test's failure message.
std::string Doing(Step step, const RunOptions& options) {
  switch (step) {
    case Step::kStreams:
      return "opening its standard streams";
    case Step::kGroup:
      return "making a process group of its own";
    case Step::kFolder:
      return "chdir to " + options.cwd;
    case Step::kUser:
      return "dropping to nobody";
    case Step::kExec:
      break;
  }
  return "execve";
}

}  // namespace

pid_t StartChild(const std::string& program, const std::vector<std::string>& argv,
                 const RunOptions& options, const std::string& out_path,
                 const std::string& err_path, bool own_group) {
  std::vector<std::string> args = argv;
  // Everything execve needs is built before fork, so the child only uses buffers it already has.
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(env);
  if (args.empty()) {
    arg_pointers = {nullptr};
  }

  // A child that cannot start says why on this pipe; a successful exec closes it.
  std::array<int, 2> ends{};
  // Both ends are close-on-exec: a successful execve closes the child's write end, and the
  // parent's read then sees end of file.
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
    return -1;
  }
  const common::File report_in(ends[0]);
  common::File report_out(ends[1]);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    const int report = report_out.Get();
    const int in =
        ::open(options.input_path.empty() ? "/dev/null" : options.input_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0) {
      FailToStart(report, Step::kStreams);
    }
    if (own_group && ::setpgid(0, 0) != 0) {
      FailToStart(report, Step::kGroup);
    }
    // The folder change happens while still root; only the execve runs with the dropped rights, so
    // the program itself must be reachable by the user it runs as.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) {
      FailToStart(report, Step::kFolder);
    }
    if (!TakeRights(options.run_as)) {
      FailToStart(report, Step::kUser);
    }
    ::execve(program.c_str(), arg_pointers.data(), env_pointers.data());
    FailToStart(report, Step::kExec);
  }
  (void)report_out.Close();
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << program << ": fork: " << std::strerror(errno);
    return -1;
  }
  if (own_group) {
    // Also here, so that the group exists before the caller signals it.
    (void)::setpgid(pid, pid);
  }
  // Returns at the exec, or with the report of a child that did not get that far.
  StartFailure failure{};
  ssize_t got = 0;
  do {
    // Retried on EINTR, so a signal does not pass for a successful start.
    got = ::read(report_in.Get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  // A whole StartFailure means the child stopped before exec and is exiting 127; it is reaped
  // here. A read of 0 bytes means the exec succeeded.
  if (got == static_cast<ssize_t>(sizeof failure)) {
    (void)::waitpid(pid, nullptr, 0);
    ADD_FAILURE() << "cannot start " << program << ": " << Doing(failure.step, options) << ": "
                  << std::strerror(failure.error);
    return -1;
  }
  return pid;
}

// Polls with WNOHANG every 2 ms until the child ends or waitpid fails; past the deadline it kills
// the child, waits for it and fails the test. The raw wait status is returned.
int WaitChild(pid_t pid, int timeout_seconds, const std::string& program) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || done < 0) {
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << program << " did not finish within " << timeout_seconds << " s";
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int RunChild(const std::string& program, const std::vector<std::string>& argv,
             const RunOptions& options, const std::string& out_path, const std::string& err_path) {
  const pid_t pid = StartChild(program, argv, options, out_path, err_path, false);
  if (pid < 0) {
    return INT_MIN;
  }
  const int status = WaitChild(pid, options.timeout_seconds, program);
  return WIFEXITED(status) ? WEXITSTATUS(status) : INT_MIN;
}

int RunInChild(RunAs run_as, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  // The child runs WORK directly, without exec, and leaves through _exit, so the parent's atexit
  // handlers and the stdio buffers it copied are not run or flushed again. The exit status keeps
  // only the low eight bits of WORK's result.
  if (pid == 0) {
    if (!TakeRights(run_as)) {
      std::fprintf(stderr, "cannot drop to nobody: %s\n", std::strerror(errno));
      ::_exit(127);
    }
    ::_exit(work());
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return INT_MIN;
  }
  const int status = WaitChild(pid, 60, "work in a child process");
  return WIFEXITED(status) ? WEXITSTATUS(status) : INT_MIN;
}

RunResult RunShell(const std::string& line, const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return RunProgram("/bin/sh", {"sh", "-c", line}, options);
}

std::string MetadataOf(const std::string& path, bool with_mode) {
  // stat -c prints %U:%G as owner and group names, %a as the octal mode and %h as the hard-link
  // count.
  const std::string format = with_mode ? "%U:%G %a %h" : "%U:%G %h";
  // The commands are joined by &&, so a failing tool stops the ones after it and leaves a nonzero
  // status; running in "/" keeps the working folder out of the result.
  const RunResult shown = RunShell("stat -c '" + format + "' '" + path + "' && getfacl -cp '" +
                                       path + "' && getfattr -d '" + path + "'",
                                   "/");
  EXPECT_EQ(shown.status, 0) << shown.err;
  std::string text = shown.out;
  // getfattr names the file it shows; the names differ, the attributes must not.
  const std::size_t header = text.find("# file: ");
  if (header != std::string::npos) {
    // Only the text of the "# file:" line is erased; its newline is kept.
    text.erase(header, text.find('\n', header) - header);
  }
  return text;
}

}  // namespace support
