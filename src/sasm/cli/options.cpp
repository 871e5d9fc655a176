#include "sasm/cli/options.h"

#include <algorithm>
#include <iterator>

#include "common/paths.h"

namespace sasm::cli {
namespace {

/// Why a value cannot be taken, or nothing when it was.
using Taken = std::optional<std::string>;

/// Where sasm -h lists an option.
enum class Section : char { kModes, kLayout, kSettings, kOther };

/// One of sasm's options: its forms, its value, its line in sasm -h, and what it does.
struct Option {
  std::string_view name{};   // "tabs" is written --tabs
  std::string_view value{};  // what follows '=' in sasm -h ("N"), or empty: the option takes none
  std::string_view help{};   // lines after the first start with '\n'
  Taken (*take)(std::string_view value, Options& options) = nullptr;
  Section section = Section::kOther;
  char letter = 0;             // 'w': also -w
  bool one_dash = false;       // also -tabs, as vemlo and older command lines write it
  bool shapes_layout = false;  // repeated in the command that writes the layout
};

/// Sets FIELD of the options to VALUE: an option that takes no value.
template <auto field, auto value>
Taken Set(std::string_view /*no value*/, Options& options) {
  options.*field = value;
  return std::nullopt;
}

/// Sets FIELD of the layout options to VALUE.
template <auto field, auto value>
Taken Choose(std::string_view /*no value*/, Options& options) {
  options.choices.*field = value;
  return std::nullopt;
}

/// Takes VALUE into the number setting whose choice is FIELD.
template <std::optional<int> LayoutChoices::*field>
Taken Number(std::string_view value, Options& options) {
  static_assert(std::any_of(std::begin(kNumberSettings), std::end(kNumberSettings),
                            [](const NumberSetting& s) { return s.choice == field; }));
  const NumberSetting* const setting =
      std::find_if(std::begin(kNumberSettings), std::end(kNumberSettings),
                   [](const NumberSetting& s) { return s.choice == field; });
  options.choices.*field = ParseNumber(value, *setting);
  if (!(options.choices.*field)) {
    return "the value must be a number from " + std::to_string(setting->low) + " to " +
           std::to_string(setting->high);
  }
  return std::nullopt;
}

/// An option of the layout: a word that takes one dash too, repeated in the command that writes
/// the layout.
constexpr Option LayoutWord(std::string_view name, std::string_view value, std::string_view help,
                            Taken (*take)(std::string_view, Options&)) {
  return {.name = name,
          .value = value,
          .help = help,
          .take = take,
          .section = Section::kLayout,
          .one_dash = true,
          .shapes_layout = true};
}

constexpr Option kOptions[] = {
    Option{.name = "list",
           .help = "print the name of each file whose formatting differs",
           .take = &Set<&Options::list, true>,
           .section = Section::kModes,
           .letter = 'l'},
    Option{.name = "check",
           .help = "the same, and end with status 1 if any differs",
           .take = [](std::string_view, Options& o) -> Taken {
             o.list = o.check = true;
             return std::nullopt;
           },
           .section = Section::kModes},
    Option{.name = "diff",
           .help = "print a unified diff of what would change, for patch -p0",
           .take = &Set<&Options::diff, true>,
           .section = Section::kModes,
           .letter = 'd'},
    Option{.name = "write",
           .help = "write the formatted text back into each file that differs, keeping"
                   "\nits owner, permissions and links; the file holds the old text or the"
                   "\nwhole new one",
           .take = &Set<&Options::write, true>,
           .section = Section::kModes,
           .letter = 'w'},
    LayoutWord("tabs", "", "align with tab characters, columns rounded up to tab stops",
               &Choose<&LayoutChoices::tabs, true>),
    LayoutWord("indent", "N", "column of mnemonics and directives, 1 to 255 (default 8)",
               &Number<&LayoutChoices::mnemonic_column>),
    LayoutWord("operands", "N", "column of operands, 0 to 255 (default 16)",
               &Number<&LayoutChoices::operand_column>),
    LayoutWord("comments", "N", "column of end-of-line comments, 0 to 255 (default 40)",
               &Number<&LayoutChoices::comment_column>),
    LayoutWord("tabwidth", "N", "width of a tab, 1 to 32 (default 8)",
               &Number<&LayoutChoices::tab_width>),
    LayoutWord("nest", "N",
               "indent the bodies of macros and conditionals by N columns a level,"
               "\n0 to 16 (default 0: as written)",
               &Number<&LayoutChoices::nest>),
    LayoutWord("case", "WORD",
               "letter case of known mnemonics, registers and directives: lower,"
               "\nupper, or keep (the default)",
               [](std::string_view v, Options& o) -> Taken {
                 o.choices.letter_case = ParseLetterCase(v);
                 if (!o.choices.letter_case) {
                   return "the value must be lower, upper or keep";
                 }
                 return std::nullopt;
               }),
    LayoutWord("squeeze", "", "a run of blank lines becomes one",
               &Choose<&LayoutChoices::squeeze_blank_lines, true>),
    Option{.name = "lines",
           .value = "FIRST:LAST",
           .help = "change only lines FIRST to LAST (counted from 1), laid out as they are"
                   "\nin the whole file; may be given again for more lines. A range that"
                   "\nreaches past the end of a file is a mistake, and the file is left alone",
           .take = [](std::string_view v, Options& o) -> Taken {
             RangeReading reading = ReadLineRange(v);
             if (!reading.range) {
               return std::move(reading.mistake);
             }
             o.lines.push_back(*reading.range);
             return std::nullopt;
           },
           .section = Section::kLayout,
           .shapes_layout = true},
    Option{.name = "noconfig",
           .help = "ignore .editorconfig files",
           .take = &Set<&Options::use_config, false>,
           .section = Section::kSettings,
           .one_dash = true,
           .shapes_layout = true},
    Option{.name = "stdin-name",
           .value = "PATH",
           .help = "the file that standard input stands for, whose .editorconfig settings"
                   "\napply to it, and the name that -l and -d give it",
           .take = [](std::string_view v, Options& o) -> Taken {
             if (v.empty()) {
               return "the value must be a file name";
             }
             o.stdin_name = std::string(v);
             return std::nullopt;
           },
           .section = Section::kSettings},
    Option{.name = "noasm",
           .help = "format only. sasm never assembles; without --noasm, when it writes"
                   "\n.apr files, it says so on standard error",
           .take = &Set<&Options::assemble, false>,
           .section = Section::kOther,
           .one_dash = true},
    Option{.name = "help",
           .help = "print this text",
           .take = &Set<&Options::help, true>,
           .section = Section::kOther,
           .letter = 'h'},
    Option{.name = "version",
           .help = "print sasm's version",
           .take = &Set<&Options::version, true>,
           .section = Section::kOther},
};

constexpr std::string_view kUsageHead =
    "Usage: sasm [options] [FILE|FOLDER|-]...\n"
    "Lays out x86 assembly sources in columns. Only blanks and tabs change; with --case, also\n"
    "the letter case of known mnemonics, registers and directives.\n"
    "\n"
    "With none of -l, --check, -d and -w, each FILE's formatted text goes to FILE's stem plus\n"
    "\".apr\", whole or not at all, and FILE itself is never changed. \"-\", or no file when\n"
    "standard input is not a terminal, formats standard input to standard output. A FOLDER\n"
    "stands for the .asm, .inc and .mac files in it and its subfolders, in any letter case,\n"
    "in sorted order; names that start with \".\" are passed over.\n";

constexpr std::string_view kEditorConfig =
    "  The .editorconfig files above each file give indent_style (tab for --tabs),\n"
    "  tab_width, and sasm's own sasm_mnemonic_column, sasm_operand_column,\n"
    "  sasm_comment_column, sasm_nest, sasm_case (lower, upper, keep) and\n"
    "  sasm_squeeze_blank_lines (true, false); the command line wins over them.\n";

constexpr std::string_view kNoEditorConfig =
    "  This build does not read .editorconfig files (the Windows builds never do).\n";

constexpr std::string_view kUsageTail =
    "  --             end of options: the words after it are files\n"
    "\n"
    "The options that are words take one dash too, as in -tabs and -indent=N, as vemlo and\n"
    "older command lines write them.\n"
    "\n"
    "Exit status: 0 when all went well; 1 when a file could not be read or written, or,\n"
    "with --check, a file's formatting differs; 2 for a mistake on the command line.\n";

/// Where the text of an option starts in sasm -h.
constexpr std::size_t kHelpColumn = 17;

/// The forms of OPTION as sasm -h shows them: "-w, --write", "--indent=N".
std::string Forms(const Option& option) {
  std::string forms;
  if (option.letter != 0) {
    forms += {'-', option.letter, ',', ' '};
  }
  forms += "--" + std::string(option.name);
  if (!option.value.empty()) {
    forms += "=" + std::string(option.value);
  }
  return forms;
}

/// The lines of sasm -h for the options of SECTION.
std::string Listed(Section section) {
  std::string text;
  for (const Option& option : kOptions) {
    if (option.section != section) {
      continue;
    }
    const std::string forms = "  " + Forms(option);
    text += forms;
    // A long form has its text on the next line.
    text.append(forms.size() < kHelpColumn ? kHelpColumn - forms.size() : 0, ' ');
    if (forms.size() >= kHelpColumn) {
      text += "\n" + std::string(kHelpColumn, ' ');
    }
    for (const char c : option.help) {
      text += c;
      if (c == '\n') {
        text.append(kHelpColumn, ' ');
      }
    }
    text += '\n';
  }
  return text;
}

/// The number of one-letter edits (insert, delete, change, swap two side by side) that make A
/// into B.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    for (std::size_t j = 0; j <= b.size(); ++j) {
      if (i == 0 || j == 0) {
        d[i][j] = i + j;
        continue;
      }
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

/// The option meant by NAME, a word with its dashes and value taken off, if one is close to it:
/// its letter, a name a letter or two away, or the one name that starts with it.
const Option* Closest(std::string_view name) {
  if (name.size() == 1) {
    const auto* const letter =
        std::find_if(std::begin(kOptions), std::end(kOptions),
                     [name](const Option& o) { return o.letter == name[0]; });
    return letter != std::end(kOptions) ? letter : nullptr;
  }
  const std::size_t most = name.size() <= 5 ? 1 : 2;
  const Option* closest = nullptr;
  std::size_t least = most + 1;
  for (const Option& option : kOptions) {
    if (const std::size_t distance = EditDistance(name, option.name); distance < least) {
      closest = &option;
      least = distance;
    }
  }
  if (closest != nullptr) {
    return closest;
  }
  const auto starts = [name](const Option& o) { return o.name.starts_with(name); };
  if (std::count_if(std::begin(kOptions), std::end(kOptions), starts) == 1) {
    return std::find_if(std::begin(kOptions), std::end(kOptions), starts);
  }
  return nullptr;
}

/// The message for WORD, which is none of sasm's options.
std::string Unknown(std::string_view word) {
  const std::size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals).substr(word.starts_with("--") ? 2 : 1);
  const Option* const meant = Closest(name);
  std::string message = "unknown option \"" + std::string(word) + "\"; ";
  if (meant == nullptr) {
    return message + "try sasm -h";
  }
  std::string form =
      name.size() == 1 ? std::string{'-', meant->letter} : "--" + std::string(meant->name);
  if (!meant->value.empty()) {
    form += "=" + std::string(equals != word.npos ? word.substr(equals + 1) : meant->value);
  }
  return message + "did you mean \"" + form + "\"?";
}

/// The option that WORD (up to any '=') is a form of, or null.
const Option* Find(std::string_view word) {
  const std::string_view head = word.substr(0, word.find('='));
  const auto* const found =
      std::find_if(std::begin(kOptions), std::end(kOptions), [head](const Option& o) {
        if (head.starts_with("--")) {
          return head.substr(2) == o.name;
        }
        return (head.size() == 2 && head[1] == o.letter) ||
               (o.one_dash && head.substr(1) == o.name);
      });
  return found != std::end(kOptions) ? found : nullptr;
}

/// Reads the option WORD into OPTIONS: why it is a mistake, or nothing.
Taken ParseOption(std::string_view word, Options& options) {
  const Option* const option = Find(word);
  if (option == nullptr) {
    return Unknown(word);
  }
  const std::size_t equals = word.find('=');
  const std::string quoted = "\"" + std::string(word) + "\": ";
  if (option->value.empty() && equals != word.npos) {
    return quoted + std::string(word.substr(0, equals)) + " takes no value";
  }
  if (!option->value.empty() && equals == word.npos) {
    return quoted + "give it a value, as in " + std::string(word) + "=" +
           std::string(option->value);
  }
  if (Taken why = option->take(equals == word.npos ? "" : word.substr(equals + 1), options)) {
    return quoted + *why;
  }
  if (option->shapes_layout) {
    options.layout_words.emplace_back(word);
  }
  return std::nullopt;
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

/// WORD as a shell reads it back as one word: as it is when it holds nothing the shell would
/// take apart, otherwise quoted.
std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
  if (!word.empty() && word.find_first_not_of(kPlain) == word.npos) {
    return std::string(word);
  }
#ifdef _WIN32
  // The command interpreter's quotes; a Windows file name holds none.
  return "\"" + std::string(word) + "\"";
#else
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
#endif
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
    } else if (Taken mistake = ParseOption(word, options)) {
      parsed.mistake = std::move(mistake);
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
    options.stdin_implied = true;
  }
  parsed.mistake = OperandMistake(options);
  return parsed;
}

std::string Usage() {
  std::string usage(kUsageHead);
  usage += "\nModes:\n" + Listed(Section::kModes);
  usage += "Layout:\n" + Listed(Section::kLayout);
  usage += "Settings:\n" + Listed(Section::kSettings);
  usage += ReadsEditorConfig() ? kEditorConfig : kNoEditorConfig;
  usage += "Other:\n" + Listed(Section::kOther);
  return usage + std::string(kUsageTail);
}

std::string WriteCommand(const Options& options) {
  std::vector<std::string> files;
  for (const std::string& operand : options.operands) {
    if (operand != kStandardInput) {
      files.push_back(operand);
    } else if (options.stdin_name) {
      files.push_back(*options.stdin_name);
    }
  }
  std::string command = files.empty() ? "sasm" : "sasm -w";
  for (const std::string& word : options.layout_words) {
    command += " " + ShellWord(word);
  }
  if (files.empty()) {
    return command + " -";
  }
  if (std::any_of(files.begin(), files.end(),
                  [](const std::string& file) { return file.starts_with('-'); })) {
    command += " --";
  }
  for (const std::string& file : files) {
    command += " " + ShellWord(file);
  }
  return command;
}

}  // namespace sasm::cli
