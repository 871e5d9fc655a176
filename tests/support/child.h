// Inside the support layer: starting a child process, one implementation a platform.
#pragma once

#include <string>
#include <vector>

#include "support/support.h"

namespace support {

/// Runs PROGRAM with ARGV and OPTIONS, standard input empty, standard output to OUT_PATH and
/// standard error to ERR_PATH, and waits. Its exit status, or INT_MIN if it did not exit; a child
/// that cannot start fails the test with the step that failed and its system error.
int RunChild(const std::string& program, const std::vector<std::string>& argv,
             const RunOptions& options, const std::string& out_path, const std::string& err_path);

}  // namespace support
