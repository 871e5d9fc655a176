// Programs started in the background, for tests that signal them while they run (POSIX only).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/support.h"

namespace support {

/// How a background program ended.
struct Ending {
  int status = -1;  // its exit status, or -1 if a signal ended it
  int signal = 0;   // the signal that ended it, or 0
  std::string out;  // standard output
  std::string err;  // standard error
};

/// A program started in a process group of its own, as a shell starts a job. Killed, with its
/// group, if it is still running when the object goes.
class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& argv,
             const RunOptions& options);
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background();

  [[nodiscard]] pid_t Pid() const { return pid_; }

  /// Sends SIGNAL to the program alone, or to its whole process group as a terminal does.
  void Signal(int signal, bool whole_group) const;

  /// Waits until the program ends, at most TIMEOUT_SECONDS, and says how it ended.
  [[nodiscard]] Ending Wait(int timeout_seconds = 60);

 private:
  TempDir capture_;
  pid_t pid_ = -1;
};

/// True if a process with the number PID still runs (a zombie counts as ended).
[[nodiscard]] bool ProcessRuns(pid_t pid);

/// Waits until CONDITION holds, at most TIMEOUT_SECONDS; whether it came to hold.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, int timeout_seconds = 30);

}  // namespace support
