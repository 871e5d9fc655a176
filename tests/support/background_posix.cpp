/*
 * Runs a program in the background in its own process group, capturing its output in files in a
 * temporary folder, then waits for it and reports how it ended. The object owns the child until
 * Wait clears its number; if Wait is never called, the destructor kills and reaps the whole group.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "support/background.h"
#include "support/child.h"

namespace support {

Background::Background(const std::string& program, const std::vector<std::string>& argv,
                       const RunOptions& options)
    : pid_(StartChild(program, argv, options, capture_ / "out", capture_ / "err", true)) {}

Background::~Background() {
  if (pid_ > 0) {
    (void)::kill(-pid_, SIGKILL);
    (void)::waitpid(pid_, nullptr, 0);
  }
}

void Background::Signal(int signal, bool whole_group) const {
  EXPECT_EQ(::kill(whole_group ? -pid_ : pid_, signal), 0) << std::strerror(errno);
}

Ending Background::Wait(int timeout_seconds) {
  if (pid_ < 0) {
    return {};
  }
  const int status = WaitChild(pid_, timeout_seconds, "the background program");
  // Cleared so the destructor skips the ended child, and a second Wait returns the default Ending.
  pid_ = -1;
  Ending ending;
  if (WIFEXITED(status)) {
    ending.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
  }
  ending.out = ReadFile(capture_ / "out").value_or("");
  ending.err = ReadFile(capture_ / "err").value_or("");
  return ending;
}

bool ProcessRuns(pid_t pid) {
  if (::kill(pid, 0) != 0) {
    return false;
  }
  // A zombie answers the signal too; its state in /proc says it has ended.
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
  const std::size_t close = stat.rfind(')');
  // In "12 (name) Z ...", close+2 is the state letter. An unreadable stat counts as running.
  return close == std::string::npos || stat.substr(close + 2, 1) != "Z";
}

bool WaitFor(const std::function<bool()>& condition, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (!condition()) {
    // The condition is always tried once, even with a zero timeout.
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace support
