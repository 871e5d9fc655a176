#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/child.h"
#include "support/support.h"

extern char** environ;

namespace support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vemlo-test-XXXXXX").string();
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

namespace {

std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  std::vector<const char*> inherited;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    inherited.push_back(*entry);
  }
  return MergeEnvironment(inherited, options, ':');
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

pid_t StartChild(const std::string& program, const std::vector<std::string>& argv,
                 const RunOptions& options, const std::string& out_path,
                 const std::string& err_path, bool own_group) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(env);
  if (args.empty()) {
    arg_pointers = {nullptr};
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ||
        (own_group && ::setpgid(0, 0) != 0)) {
      ::_exit(127);
    }
    if (options.run_as == RunAs::Unprivileged && ::geteuid() == 0) {
      const gid_t nogroup = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0) {
        ::_exit(127);
      }
    }
    ::execve(program.c_str(), arg_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  if (own_group && pid > 0) {
    // Also here, so that the group exists before the caller signals it.
    (void)::setpgid(pid, pid);
  }
  return pid;
}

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
  const int status = WaitChild(StartChild(program, argv, options, out_path, err_path, false),
                               options.timeout_seconds, program);
  return WIFEXITED(status) ? WEXITSTATUS(status) : INT_MIN;
}

RunResult RunShell(const std::string& line, const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return RunProgram("/bin/sh", {"sh", "-c", line}, options);
}

}  // namespace support
