// vemlo FILE [words...]: backs FILE up and reformats it in place with the formatter for its
// extension.
#include <new>
#include <string>
#include <vector>

#include "pathutil.h"
#include "runners.h"

namespace {

constexpr std::string_view kVersion = "0.91";

[[noreturn]] void PrintUsage() {
  using vemlo::PrintOut;
  PrintOut("Vemlo (version " + std::string(kVersion) + ")\n");
  PrintOut("Written by the Vemlo developers.\n");
  PrintOut("    ** Requires SASM to indent asm files and Uncrustify to indent C files.\n\n");
  PrintOut("Usage:  vemlo  <filename> [options]\n");
  vemlo::ExitWithStatus(vemlo::kExitNoArgument);
}

int Run(int argc, char** argv) {
  using vemlo::PrintOut;
  // argc can be 0 when the caller passes an empty argument list; there is no name to echo then.
  if (argc < 2) {
    PrintUsage();
  }
  PrintOut("\"" + std::string(argv[0]) + "\"\n");

  const std::string path = argv[1];
  if (path.empty()) {
    PrintOut("Assert Error:  parameter not found.\n");
  }
  const auto extension = vemlo::FindExtension(path);
  if (!extension) {
    PrintOut("Please give the full path with extension.\n");
    vemlo::ExitWithStatus(vemlo::kExitBadFile);
  }
  if (!vemlo::FileExists(path)) {
    PrintOut("404:  File \"" + path + "\" not found.\n");
    vemlo::ExitWithStatus(vemlo::kExitBadFile);
  }

  const std::vector<std::string> extra_words(argv + 2, argv + argc);
  if (vemlo::SameExtension(*extension, ".asm")) {
    vemlo::IndentAsmFile(path, extra_words);
  } else if (vemlo::SameExtension(*extension, ".c")) {
    vemlo::IndentCFile(path, extra_words);
  } else {
    PrintOut("File extension unrecognized.  File should either be .c or .asm\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    vemlo::ExitWithStatus(Run(argc, argv));
  } catch (const std::bad_alloc&) {
    vemlo::FailOutOfMemory();
  }
}
