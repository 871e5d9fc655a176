// vemlo FILE [words...]: backs FILE up and reformats it in place with the formatter for its
// extension.
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "common/platform.h"
#include "vemlo/messages.h"
#include "vemlo/runners.h"
#include "vemlo/utilities.h"

namespace {

int Run(int argc, char** argv) {
  using vemlo::PrintOut;
  namespace msg = vemlo::msg;
  // argc can be 0 when the caller passes an empty argument list; there is no name to echo then.
  if (argc < 2) {
    vemlo::Fatal(vemlo::Stream::Out, msg::Usage(), vemlo::kExitNoArgument);
  }
  PrintOut(msg::Echo(argv[0]));

  const std::string path = argv[1];
  if (path.empty()) {
    PrintOut(msg::ParameterNotFound());
  }
  const std::optional<std::string_view> extension = common::FindExtension(path);
  if (!extension) {
    vemlo::Fatal(vemlo::Stream::Out, msg::NoExtension(), vemlo::kExitBadFile);
  }
  if (!vemlo::FileExists(path)) {
    vemlo::Fatal(vemlo::Stream::Out, msg::NotFound(path), vemlo::kExitBadFile);
  }

  const std::vector<std::string> extra_words(argv + 2, argv + argc);
  int interrupt = 0;
  if (common::SameExtension(*extension, ".asm")) {
    interrupt = vemlo::IndentAsmFile(path, extra_words);
  } else if (common::SameExtension(*extension, ".c")) {
    interrupt = vemlo::IndentCFile(path, extra_words);
  } else {
    PrintOut(msg::UnrecognizedExtension());
  }
  if (interrupt != 0) {
    // Interrupted: the files stay as they are, nothing more is said, and the run ends as an
    // interrupted program does.
    common::EndByInterrupt(interrupt);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Held back for the whole run, so that an interrupt never leaves a partial file behind.
  const common::HeldInterrupts held;
  try {
    vemlo::ExitWithStatus(Run(argc, argv));
  } catch (const std::bad_alloc&) {
    vemlo::FailOutOfMemory();
  }
}
