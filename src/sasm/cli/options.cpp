#include "sasm/cli/options.h"

#include <algorithm>
#include <iterator>

#include "common/paths.h"

namespace sasm::cli {
namespace {

constexpr std::string_view kUsageHead =
    "Usage: sasm [options] [FILE|FOLDER|-]...\n"
    "Lays out x86 assembly sources in columns. Only blanks and tabs change; with -case, also\n"
    "the letter case of known mnemonics, registers and directives.\n"
    "\n"
    "With none of -l, --check, -d and -w, each FILE's formatted text goes to FILE's stem plus\n"
    "\".apr\", whole or not at all, and FILE itself is never changed. \"-\", or no file when\n"
    "standard input is not a terminal, formats standard input to standard output. A FOLDER\n"
    "stands for the .asm, .inc and .mac files in it and its subfolders, in any letter case,\n"
    "in sorted order; names that start with \".\" are passed over.\n"
    "\n"
    "Modes:\n"
    "  -l             print the name of each file whose formatting differs\n"
    "  --check        the same, and end with status 1 if any differs\n"
    "  -d             print a unified diff of what would change, for patch -p0\n"
    "  -w             write the formatted text back into each file that differs, keeping\n"
    "                 its owner, permissions and links; the file holds the old text or the\n"
    "                 whole new one\n"
    "Layout:\n"
    "  -tabs          align with tab characters, columns rounded up to tab stops\n"
    "  -indent=N      column of mnemonics and directives, 1 to 255 (default 8)\n"
    "  -operands=N    column of operands, 0 to 255 (default 16)\n"
    "  -comments=N    column of end-of-line comments, 0 to 255 (default 40)\n"
    "  -tabwidth=N    width of a tab, 1 to 32 (default 8)\n"
    "  -nest=N        indent the bodies of macros and conditionals by N columns a level,\n"
    "                 0 to 16 (default 0: as written)\n"
    "  -case=WORD     letter case of known mnemonics, registers and directives: lower,\n"
    "                 upper, or keep (the default)\n"
    "  -squeeze       a run of blank lines becomes one\n"
    "Settings:\n"
    "  -noconfig      ignore .editorconfig files\n"
    "  --stdin-name=PATH\n"
    "                 the file that standard input stands for, whose .editorconfig settings\n"
    "                 apply to it, and the name that -l and -d give it\n"
    "  The .editorconfig files above each file give indent_style (tab for -tabs),\n"
    "  tab_width, and sasm's own sasm_mnemonic_column, sasm_operand_column,\n"
    "  sasm_comment_column, sasm_nest, sasm_case (lower, upper, keep) and\n"
    "  sasm_squeeze_blank_lines (true, false); the command line wins over them.\n";

constexpr std::string_view kNoEditorConfig =
    "  This build does not read .editorconfig files (the Windows builds never do).\n";

constexpr std::string_view kUsageTail =
    "Other:\n"
    "  -noasm         format only. sasm never assembles; without -noasm, when it writes\n"
    "                 .apr files, it says so on standard error\n"
    "  -h, --help     print this text\n"
    "  --version      print sasm's version\n"
    "  --             end of options: the words after it are files\n"
    "\n"
    "Exit status: 0 when all went well; 1 when a file could not be read or written, or,\n"
    "with --check, a file's formatting differs; 2 for a mistake on the command line.\n";

/// The value of "NAME" + VALUE in WORD ("--stdin-name=" and the rest), if WORD starts with NAME.
std::optional<std::string_view> Value(std::string_view word, std::string_view name) {
  if (!word.starts_with(name)) {
    return std::nullopt;
  }
  return word.substr(name.size());
}

/// Reads the option WORD into OPTIONS. False if it is not one of sasm's or its value is wrong.
bool ParseOption(std::string_view word, Options& options) {
  LayoutChoices& choices = options.choices;
  const NumberSetting* const number = std::find_if(
      std::begin(kNumberSettings), std::end(kNumberSettings),
      [word](const NumberSetting& setting) { return word.starts_with(setting.option); });
  if (number != std::end(kNumberSettings)) {
    choices.*number->choice = ParseNumber(word.substr(number->option.size()), *number);
    return (choices.*number->choice).has_value();
  }
  if (const auto name = Value(word, "--stdin-name=")) {
    options.stdin_name = std::string(*name);
    return !name->empty();
  }
  if (const auto letter_case = Value(word, "-case=")) {
    choices.letter_case = ParseLetterCase(*letter_case);
    return choices.letter_case.has_value();
  }
  if (word == "-h" || word == "--help") {
    options.help = true;
  } else if (word == "--version") {
    options.version = true;
  } else if (word == "-noasm") {
    options.assemble = false;
  } else if (word == "-tabs") {
    choices.tabs = true;
  } else if (word == "-squeeze") {
    choices.squeeze_blank_lines = true;
  } else if (word == "-noconfig") {
    options.use_config = false;
  } else if (word == "-l") {
    options.list = true;
  } else if (word == "--check") {
    options.list = options.check = true;
  } else if (word == "-d") {
    options.diff = true;
  } else if (word == "-w") {
    options.write = true;
  } else {
    return false;
  }
  return true;
}

/// What is wrong with the files named in OPTIONS, if anything.
std::optional<std::string> OperandMistake(const Options& options) {
  std::size_t stdin_count = 0;
  for (const std::string& operand : options.operands) {
    if (operand == kStandardInput) {
      ++stdin_count;
    } else if (!options.AnyMode() &&
               common::SameExtension(common::FindExtension(operand).value_or(""), ".apr")) {
      return "\"" + operand + "\" already ends in .apr, the output's extension";
    }
  }
  if (stdin_count > 1) {
    return "standard input (\"-\") can be read only once";
  }
  if (stdin_count == 1 && options.write) {
    return "-w cannot write back into standard input; try sasm -h";
  }
  if (stdin_count == 0 && options.stdin_name) {
    return "--stdin-name names standard input, which is not read here; try sasm -h";
  }
  return std::nullopt;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string_view>& words, bool stdin_is_terminal) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  bool options_done = false;
  for (const std::string_view word : words) {
    if (options_done || word.size() < 2 || word[0] != '-') {
      // "-" alone is standard input.
      options.operands.emplace_back(word);
    } else if (word == "--") {
      options_done = true;
    } else if (!ParseOption(word, options)) {
      parsed.mistake = "unknown option or bad value \"" + std::string(word) + "\"; try sasm -h";
      return parsed;
    }
  }
  if (options.help || options.version) {
    return parsed;
  }
  if (options.operands.empty()) {
    if (stdin_is_terminal) {
      parsed.mistake = "no file given; try sasm -h";
      return parsed;
    }
    options.operands.emplace_back(kStandardInput);
  }
  parsed.mistake = OperandMistake(options);
  return parsed;
}

std::string Usage() {
  std::string usage(kUsageHead);
  if (!ReadsEditorConfig()) {
    usage += kNoEditorConfig;
  }
  return usage + std::string(kUsageTail);
}

}  // namespace sasm::cli
