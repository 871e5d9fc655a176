// What sasm does with each file the command line names: write its .apr, format standard input to
// standard output, list, check, diff or write back. A failure on one file is reported on standard
// error and remembered, and the run goes on with the others.
#pragma once

#include "sasm/cli/options.h"

namespace sasm::cli {

/// How a run ends.
enum Status { kOk = 0, kFailed = 1, kUsageError = 2 };

/// The end of a run: its status, or the interrupt that stopped it.
struct RunEnd {
  int status = kOk;
  int interrupted_by = 0;  // an interrupt held pending (see common::HeldInterrupts), or 0
};

/// True if the run OPTIONS ask for writes files (an .apr, or back into the sources).
[[nodiscard]] bool WritesFiles(const Options& options);

/// Does what OPTIONS ask with every file, folder and standard input they name, in order. While it
/// writes a file it holds the interrupts back, and one that came meanwhile ends the process once
/// the file is whole or gone; between pieces of work it asks for an interrupt held pending by the
/// caller, and stops with it.
[[nodiscard]] RunEnd Run(const Options& options);

}  // namespace sasm::cli
