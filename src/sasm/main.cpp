// sasm [options] FILE: writes the formatted text of the assembly source FILE to FILE's sibling
// with the extension ".apr". FILE itself is never changed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/platform.h"
#include "sasm/format.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: sasm [options] FILE\n"
    "Writes the formatted text of the assembly source FILE to FILE's stem plus \".apr\";\n"
    "FILE itself is never changed. The output appears whole or not at all.\n"
    "\n"
    "Options:\n"
    "  -noasm        format only. sasm never assembles; without -noasm it formats all\n"
    "                the same and says so on standard error\n"
    "  -tabs         align with tab characters, columns rounded up to tab stops\n"
    "  -indent=N     column of mnemonics and directives, 1 or more (default 8)\n"
    "  -operands=N   column of operands (default 16)\n"
    "  -comments=N   column of end-of-line comments (default 40)\n"
    "  -tabwidth=N   width of a tab (default 8)\n"
    "  -h, --help    print this text\n"
    "  --version     print sasm's version\n"
    "  --            end of options: the next word is the file\n";

/// How a run ends.
enum Status { kOk = 0, kFailed = 1, kUsageError = 2 };

struct Arguments {
  sasm::Layout layout;
  bool assemble = true;
  bool help = false;
  bool version = false;
  std::string file;
};

int Fail(int status, const std::string& message) {
  (void)std::fputs(("sasm: " + message + "\n").c_str(), stderr);
  return status;
}

/// The value of "-NAME=N" in WORD, when WORD is that option with a number from LOW to HIGH.
std::optional<int> NumberOption(std::string_view word, std::string_view name, int low, int high) {
  if (word.substr(0, name.size()) != name) {
    return std::nullopt;
  }
  const std::string digits(word.substr(name.size()));
  if (digits.empty() || digits.size() > 4 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int value = std::atoi(digits.c_str());
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

/// Reads the command line; on a mistake gives the message to print instead.
std::optional<std::string> ParseArguments(int argc, char** argv, Arguments& args) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (options_done || word.empty() || word[0] != '-') {
      if (!args.file.empty()) {
        return "only one file can be formatted at a time; try sasm -h";
      }
      args.file = word;
      continue;
    }
    if (word == "--") {
      options_done = true;
    } else if (word == "-h" || word == "--help") {
      args.help = true;
    } else if (word == "--version") {
      args.version = true;
    } else if (word == "-noasm") {
      args.assemble = false;
    } else if (word == "-tabs") {
      args.layout.tabs = true;
    } else if (auto n = NumberOption(word, "-indent=", 1, 255)) {
      // Code in the first column would read as a label or a name the next time round.
      args.layout.mnemonic_column = *n;
    } else if (auto n = NumberOption(word, "-operands=", 0, 255)) {
      args.layout.operand_column = *n;
    } else if (auto n = NumberOption(word, "-comments=", 0, 255)) {
      args.layout.comment_column = *n;
    } else if (auto n = NumberOption(word, "-tabwidth=", 1, 32)) {
      args.layout.tab_width = *n;
    } else {
      return "unknown option or bad value \"" + std::string(word) + "\"; try sasm -h";
    }
  }
  if (!args.help && !args.version && args.file.empty()) {
    return "no file given; try sasm -h";
  }
  return std::nullopt;
}

std::string Reason(int error) {
  return std::strerror(error);
}

/// Why FILE could not be read, in words.
std::string ReadFailure(int error) {
  return error == EINVAL ? "not a regular file" : Reason(error);
}

int Format(const Arguments& args) {
  if (common::SameExtension(common::FindExtension(args.file).value_or(""), ".apr")) {
    return Fail(kUsageError, "\"" + args.file + "\" already ends in .apr, the output's extension");
  }
  const std::string output = std::string(common::Stem(args.file)) + ".apr";
  // Only a regular file: a pipe or a device could block, or change as it is read.
  common::File in = common::OpenForReading(args.file);
  if (!in.IsOpen()) {
    return Fail(kFailed, "cannot read \"" + args.file + "\": " + ReadFailure(errno));
  }
  common::AtomicFile out(output, args.file);
  if (!out.IsOpen()) {
    return Fail(kFailed, "cannot write \"" + output + "\": " + Reason(errno));
  }

  // The formatted text is written out whenever a buffer's worth has gathered. Between pieces an
  // interrupt held pending stops the run; the temporary file goes with OUT.
  constexpr std::size_t kChunk = std::size_t{64} * 1024;
  std::string buffer(kChunk, '\0');
  std::string formatted;
  sasm::Formatter formatter(args.layout);
  for (;;) {
    if (common::PendingInterrupt() != 0) {
      return kFailed;
    }
    const std::optional<std::size_t> got = in.Read(buffer.data(), buffer.size());
    if (!got) {
      return Fail(kFailed, "cannot read \"" + args.file + "\": " + Reason(errno));
    }
    if (*got == 0) {
      break;
    }
    formatter.Feed(std::string_view(buffer.data(), *got), formatted);
    if (formatted.size() >= kChunk) {
      if (!out.Write(formatted)) {
        return Fail(kFailed, "cannot write \"" + output + "\": " + Reason(errno));
      }
      formatted.clear();
    }
  }
  formatter.Finish(formatted);
  if (!out.Write(formatted) || !out.Commit()) {
    return Fail(kFailed, "cannot write \"" + output + "\": " + Reason(errno));
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (const auto mistake = ParseArguments(argc, argv, args)) {
    return Fail(kUsageError, *mistake);
  }
  if (args.help) {
    (void)std::fputs(std::string(kUsage).c_str(), stdout);
    return kOk;
  }
  if (args.version) {
    (void)std::fputs("sasm (Vemlo) " VEMLO_VERSION "\n", stdout);
    return kOk;
  }
  if (args.assemble) {
    (void)std::fputs(
        "sasm: note: sasm formats only and never assembles; -noasm says so and silences "
        "this note\n",
        stderr);
  }
  // Held back while the output is written, so that an interrupt never leaves it half made.
  const common::HeldInterrupts held;
  int status = kFailed;
  try {
    status = Format(args);
  } catch (const std::bad_alloc&) {
    status = Fail(kFailed, "out of memory");
  }
  if (const int interrupt = common::PendingInterrupt(); interrupt != 0) {
    common::EndByInterrupt(interrupt);
  }
  return status;
}
