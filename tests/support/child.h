// Inside the support layer: starting a child process, one implementation a platform.
#pragma once

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "support/support.h"

namespace support {

/// Runs PROGRAM with ARGV and OPTIONS, standard input from OPTIONS.input_path or empty, standard
/// output to OUT_PATH and
/// standard error to ERR_PATH, and waits. Its exit status, or INT_MIN if it did not exit; a child
/// that cannot start fails the test with the step that failed and its system error.
int RunChild(const std::string& program, const std::vector<std::string>& argv,
             const RunOptions& options, const std::string& out_path, const std::string& err_path);

#ifndef _WIN32
/// Starts what RunChild runs, in a process group of its own when OWN_GROUP, and does not wait:
/// the child's process number.
pid_t StartChild(const std::string& program, const std::vector<std::string>& argv,
                 const RunOptions& options, const std::string& out_path,
                 const std::string& err_path, bool own_group);

/// Waits until the child PID ends, killing it after TIMEOUT_SECONDS (a test failure, naming
/// PROGRAM): its wait status.
int WaitChild(pid_t pid, int timeout_seconds, const std::string& program);
#endif

}  // namespace support
