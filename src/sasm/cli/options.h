// sasm's command line: what it asks for, read from the words after the program's name. Every
// option is one row of a table in options.cpp, from which sasm -h is written too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sasm/cli/lines.h"
#include "sasm/cli/settings.h"

namespace sasm::cli {

/// The word that stands for standard input among the files.
inline constexpr std::string_view kStandardInput = "-";

/// What the command line asks for.
struct Options {
  LayoutChoices choices;  // the layout options given; they win over .editorconfig
  bool assemble = true;   // no --noasm: a note says that sasm never assembles
  bool use_config = true;
  bool list = false;   // -l, and --check: print the name of each file whose formatting differs
  bool check = false;  // --check: end with status 1 if one differs
  bool diff = false;   // -d: print a unified diff of what would change
  bool write = false;  // -w: write the formatted text back into each file that differs
  bool help = false;
  bool version = false;
  std::optional<std::string> stdin_name;  // --stdin-name: the file standard input stands for
  std::vector<LineRange> lines;           // --lines: only these lines change; all when empty
  std::vector<std::string> operands;      // files, folders and kStandardInput, in order
  bool stdin_implied = false;             // no file was named, so standard input is read
  std::vector<std::string> layout_words;  // the options that shape the layout, as typed

  /// True if any of -l, --check, -d and -w is given; otherwise each file gets its .apr.
  [[nodiscard]] bool AnyMode() const { return list || diff || write; }
};

/// Reads the words after the program's name. When no file is named, standard input is read if it
/// is not a terminal (STDIN_IS_TERMINAL false). On a mistake, the message to print instead.
struct ParsedOptions {
  Options options;
  std::optional<std::string> mistake;
};
[[nodiscard]] ParsedOptions ParseOptions(const std::vector<std::string_view>& words,
                                         bool stdin_is_terminal);

/// The text of sasm -h.
[[nodiscard]] std::string Usage();

/// The command line that writes the layout a run with OPTIONS compares with: "sasm -w", the
/// options that shape the layout, and the files and folders named (standard input by its
/// --stdin-name), each quoted for the shell where it needs it. With none of those, the filter
/// "sasm ... -".
[[nodiscard]] std::string WriteCommand(const Options& options);

}  // namespace sasm::cli
