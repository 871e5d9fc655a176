// sasm [options] [FILE|FOLDER|-]...: lays out x86 assembly sources. With one FILE it writes the
// formatted text to FILE's sibling with the extension ".apr" and never changes FILE; the modes
// (-l, --check, -d, -w) and standard input are in modes.h.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "sasm/cli/modes.h"
#include "sasm/cli/options.h"

namespace {

int Fail(int status, const std::string& message) {
  (void)std::fputs(("sasm: " + message + "\n").c_str(), stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  const sasm::cli::ParsedOptions parsed = sasm::cli::ParseOptions(words, common::IsTerminal(stdin));
  if (parsed.mistake) {
    return Fail(sasm::cli::kUsageError, *parsed.mistake);
  }
  const sasm::cli::Options& options = parsed.options;
  if (options.help) {
    (void)std::fputs(sasm::cli::Usage().c_str(), stdout);
    return sasm::cli::kOk;
  }
  if (options.version) {
    (void)std::fputs("sasm (Vemlo) " VEMLO_VERSION "\n", stdout);
    return sasm::cli::kOk;
  }
  // Interrupts are held back only while a file is written (see Run), so that one never leaves a
  // file half made and a run that only reads ends at once.
  sasm::cli::RunEnd end;
  try {
    end = sasm::cli::Run(options);
  } catch (const std::bad_alloc&) {
    end.status = Fail(sasm::cli::kFailed, "out of memory");
  }
  if (const int interrupt =
          end.interrupted_by != 0 ? end.interrupted_by : common::PendingInterrupt();
      interrupt != 0) {
    common::EndByInterrupt(interrupt);
  }
  return end.status;
}
