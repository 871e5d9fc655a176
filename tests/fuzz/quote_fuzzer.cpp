// Fuzzes the quoting of a path into the command line: whatever the bytes, the shell hands the
// program exactly those bytes, as one argument.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fuzz_check.h"
#include "vemlo/command_line.h"

namespace {

using support::FuzzCheck;

/// What the shell's printf prints for LINE's arguments, each followed by a NUL byte.
std::string ArgumentsAsTheShellSeesThem(const std::string& arguments) {
  const std::string line = "printf '%s\\0' " + arguments;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  FuzzCheck(pipe != nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  FuzzCheck(::pclose(pipe) == 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A command-line argument cannot hold a NUL byte; keep long inputs to what a path can be.
  std::string word(reinterpret_cast<const char*>(data), size);
  word = word.substr(0, std::min(word.find('\0'), std::size_t{4096}));
  FuzzCheck(ArgumentsAsTheShellSeesThem(vemlo::QuotePosixArgument(word)) == word + '\0');
  return 0;
}
