// sasm's command line read in-process: the forms of each option, the mistakes and what they say,
// and the command that a summary proposes.
#include "sasm/cli/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sasm::cli {
namespace {

// Lets tests write the words as std::string, since ParseOptions takes string_views; the views
// point into words, which outlives the call. stdin_is_terminal defaults to false, so standard
// input counts as piped, and a command line with no file reads "-" instead of failing.
ParsedOptions Parse(const std::vector<std::string>& words, bool stdin_is_terminal = false) {
  const std::vector<std::string_view> views(words.begin(), words.end());
  return ParseOptions(views, stdin_is_terminal);
}

// For each case, every spelling must parse without a mistake and make done true. A parse of just
// "a.asm" must leave done false, so no predicate passes by default. Only layout options are kept
// in layout_words, exactly as typed.
TEST(SasmOptions, EveryFormOfAnOptionDoesTheSame) {
  struct Case {
    std::vector<std::string> forms{};
    // Holds when the option took effect.
    std::function<bool(const Options&)> done{};
    bool shapes_layout = false;  // repeated in the command that writes the layout
  };
  const Case cases[] = {
      {{"-l", "--list"}, [](const Options& o) { return o.list && !o.check; }},
      {{"--check"}, [](const Options& o) { return o.list && o.check; }},
      {{"-d", "--diff"}, [](const Options& o) { return o.diff; }},
      {{"-w", "--write"}, [](const Options& o) { return o.write; }},
      {{"-tabs", "--tabs"}, [](const Options& o) { return o.choices.tabs == true; }, true},
      {{"-indent=4", "--indent=4"},
       [](const Options& o) { return o.choices.mnemonic_column == 4; },
       true},
      {{"-operands=0", "--operands=0"},
       [](const Options& o) { return o.choices.operand_column == 0; },
       true},
      {{"-comments=255", "--comments=255"},
       [](const Options& o) { return o.choices.comment_column == 255; },
       true},
      {{"-tabwidth=32", "--tabwidth=32"},
       [](const Options& o) { return o.choices.tab_width == 32; },
       true},
      {{"-nest=2", "--nest=2"}, [](const Options& o) { return o.choices.nest == 2; }, true},
      {{"-case=upper", "--case=Upper"},
       [](const Options& o) { return o.choices.letter_case == Layout::LetterCase::kUpper; },
       true},
      {{"-squeeze", "--squeeze"},
       [](const Options& o) { return o.choices.squeeze_blank_lines == true; },
       true},
      {{"--lines=2:30"},
       [](const Options& o) {
         return o.lines == std::vector<LineRange>{{2, 30}};
       },
       true},
      {{"-noconfig", "--noconfig"}, [](const Options& o) { return !o.use_config; }, true},
      {{"-noasm", "--noasm"}, [](const Options& o) { return !o.assemble; }},
      {{"-h", "--help"}, [](const Options& o) { return o.help; }},
      {{"--version"}, [](const Options& o) { return o.version; }},
  };
  // The baseline parse, with only a file and no option.
  const ParsedOptions plain = Parse({"a.asm"});
  for (const Case& c : cases) {
    for (const std::string& form : c.forms) {
      // Each failure is reported with the spelling that caused it.
      SCOPED_TRACE(form);
      const ParsedOptions parsed = Parse({form, "a.asm"});
      // ASSERT returns from the whole test, so the first form that is refused stops every later
      // case too.
      ASSERT_EQ(parsed.mistake, std::nullopt);
      EXPECT_TRUE(c.done(parsed.options));
      EXPECT_FALSE(c.done(plain.options)) << "not done without the option";
      // The word is kept verbatim, so "-indent=4" keeps its single dash. Options that do not shape
      // the layout, such as -noasm or -l, leave layout_words empty.
      EXPECT_EQ(parsed.options.layout_words,
                c.shapes_layout ? std::vector<std::string>{form} : std::vector<std::string>{});
    }
  }
}

// Repeated --lines append in the order given, without sorting or merging: 9:12 stays ahead of 1:1.
TEST(SasmOptions, LinesGivenAgainAddUp) {
  const ParsedOptions parsed = Parse({"--lines=9:12", "--lines=1:1", "-"});
  ASSERT_EQ(parsed.mistake, std::nullopt);
  EXPECT_EQ(parsed.options.lines, (std::vector<LineRange>{{9, 12}, {1, 1}}));
}

// Every form that sasm -h lists is one that the command line takes.
TEST(SasmOptions, EveryFormListedInTheUsageIsTaken) {
  // Option lines in Usage() start with a newline and two spaces; each one found is parsed the way
  // a user would type it.
  const std::string usage = Usage();
  std::size_t forms = 0;
  for (std::size_t at = usage.find("\n  -"); at != std::string::npos;
       at = usage.find("\n  -", at + 1)) {
    // Skips the newline and the two spaces; listed runs to the next space or newline.
    const std::size_t start = at + 3;
    std::string listed = usage.substr(start, usage.find_first_of(" \n", start) - start);
    // A trailing comma marks a short form followed by its long one. Position start + listed.size()
    // (after the pop) is the comma, so +1 moves past it, and the next non-space is the long form.
    // That long form is parsed exactly as listed, with no placeholder replaced.
    if (listed.ends_with(',')) {
      listed.pop_back();  // "-w," before "--write"
      const std::size_t next = usage.find_first_not_of(' ', start + listed.size() + 1);
      const std::string long_form = usage.substr(next, usage.find_first_of(" \n", next) - next);
      ASSERT_EQ(Parse({long_form, "a.asm"}).mistake, std::nullopt) << long_form;
      ++forms;
    }
    // "--" ends options rather than being one, so it is not parsed here.
    if (listed == "--") {
      continue;
    }
    // A value of the kind the usage names.
    const std::pair<std::string, std::string> values[] = {
        {"=N", "=4"}, {"=WORD", "=lower"}, {"=PATH", "=x.asm"}, {"=FIRST:LAST", "=1:2"}};
    // Swaps the placeholder the usage shows for a valid sample value, e.g. "--indent=N" becomes
    // "--indent=4".
    for (const auto& [placeholder, value] : values) {
      if (listed.ends_with(placeholder)) {
        listed.replace(listed.size() - placeholder.size(), placeholder.size(), value);
      }
    }
    SCOPED_TRACE(listed);
    // A --stdin form needs "-" as its file, because naming standard input while reading only a.asm
    // is a mistake.
    EXPECT_EQ(Parse({listed, listed.starts_with("--stdin") ? "-" : "a.asm"}).mistake, std::nullopt);
    ++forms;
  }
  // Keeps the test from passing when the scan finds nothing, e.g. if the usage's indent changed.
  EXPECT_GT(forms, 20u) << usage;
}

// Each case pins the whole message. A near miss gets the closest option, keeping a typed value
// (--indnet=4 to --indent=4) or showing the placeholder (--ind to --indent=N). With nothing close,
// the user is sent to sasm -h.
TEST(SasmOptions, MistakesSayWhat) {
  struct Case {
    std::vector<std::string> words{};
    std::string mistake{};
  };
  const Case cases[] = {
      // Unknown, with the option meant when one is close.
      {{"--tab", "a.asm"}, "unknown option \"--tab\"; did you mean \"--tabs\"?"},
      {{"-tab", "a.asm"}, "unknown option \"-tab\"; did you mean \"--tabs\"?"},
      {{"--noconifg", "a.asm"}, "unknown option \"--noconifg\"; did you mean \"--noconfig\"?"},
      {{"--indnet=4", "a.asm"}, "unknown option \"--indnet=4\"; did you mean \"--indent=4\"?"},
      {{"--ind", "a.asm"}, "unknown option \"--ind\"; did you mean \"--indent=N\"?"},
      {{"-write", "a.asm"}, "unknown option \"-write\"; did you mean \"--write\"?"},
      {{"-check", "a.asm"}, "unknown option \"-check\"; did you mean \"--check\"?"},
      {{"--l", "a.asm"}, "unknown option \"--l\"; did you mean \"-l\"?"},
      {{"--stdin_name=a.asm", "-"},
       "unknown option \"--stdin_name=a.asm\"; did you mean \"--stdin-name=a.asm\"?"},
      {{"--verison", "a.asm"}, "unknown option \"--verison\"; did you mean \"--version\"?"},
      {{"-fast", "a.asm"}, "unknown option \"-fast\"; try sasm -h"},
      {{"-x", "a.asm"}, "unknown option \"-x\"; try sasm -h"},
      {{"--no", "a.asm"}, "unknown option \"--no\"; try sasm -h"},
      {{"--lines-only", "a.asm"}, "unknown option \"--lines-only\"; try sasm -h"},
      // Only the word options take one dash.
      {{"-list", "a.asm"}, "unknown option \"-list\"; did you mean \"--list\"?"},
      {{"-lines=1:2", "a.asm"}, "unknown option \"-lines=1:2\"; did you mean \"--lines=1:2\"?"},
      // A value missing, or one where none is taken.
      {{"--indent", "a.asm"}, "\"--indent\": give it a value, as in --indent=N"},
      {{"-case", "a.asm"}, "\"-case\": give it a value, as in -case=WORD"},
      {{"-squeeze=1", "a.asm"}, "\"-squeeze=1\": -squeeze takes no value"},
      {{"--write=yes", "a.asm"}, "\"--write=yes\": --write takes no value"},
      {{"-l=1", "a.asm"}, "\"-l=1\": -l takes no value"},
      // Values out of range or of the wrong kind.
      {{"-indent=0", "a.asm"}, "\"-indent=0\": the value must be a number from 1 to 255"},
      {{"--indent=x", "a.asm"}, "\"--indent=x\": the value must be a number from 1 to 255"},
      {{"-tabwidth=33", "a.asm"}, "\"-tabwidth=33\": the value must be a number from 1 to 32"},
      {{"--nest=17", "a.asm"}, "\"--nest=17\": the value must be a number from 0 to 16"},
      {{"-nest=", "a.asm"}, "\"-nest=\": the value must be a number from 0 to 16"},
      {{"--operands=-1", "a.asm"}, "\"--operands=-1\": the value must be a number from 0 to 255"},
      {{"-case=title", "a.asm"}, "\"-case=title\": the value must be lower, upper or keep"},
      {{"--stdin-name=", "-"}, "\"--stdin-name=\": the value must be a file name"},
      {{"--lines=5", "a.asm"}, "\"--lines=5\": the value is not FIRST:LAST, two line numbers"},
      {{"--lines=5:", "a.asm"}, "\"--lines=5:\": the value is not FIRST:LAST, two line numbers"},
      {{"--lines=a:b", "a.asm"}, "\"--lines=a:b\": the value is not FIRST:LAST, two line numbers"},
      {{"--lines=0:3", "a.asm"}, "\"--lines=0:3\": lines are counted from 1"},
      {{"--lines=9:3", "a.asm"}, "\"--lines=9:3\": the first line comes after the last"},
      // Files and standard input.
      {{"-w", "-"}, "-w cannot write back into standard input; try sasm -h"},
      {{"--write"}, "-w cannot write back into standard input; try sasm -h"},
      {{"-l", "-", "b.asm", "-"}, "standard input (\"-\") can be read only once"},
      {{"--stdin-name=x.asm", "b.asm"},
       "--stdin-name names standard input, which is not read here; try sasm -h"},
      {{"b.apr"}, "\"b.apr\" already ends in .apr, the output's extension"},
      {{"a.APR"}, "\"a.APR\" already ends in .apr, the output's extension"},
  };
  // Comparing the optional with a string passes only if a mistake is present and its text matches
  // exactly.
  for (const Case& c : cases) {
    // The first word is enough to find the failing case.
    SCOPED_TRACE(c.words.front());
    EXPECT_EQ(Parse(c.words).mistake, c.mistake);
  }
}

// What happens when no file is named. A terminal on stdin is a mistake. Piped input implies "-"
// and sets stdin_implied, which stays false when "-" is typed. Help needs no input either way.
TEST(SasmOptions, StandardInputWhenNoFileIsNamed) {
  EXPECT_EQ(Parse({"--tabs"}, true).mistake, "no file given; try sasm -h");
  for (const bool terminal : {false, true}) {
    const ParsedOptions help = Parse({"--help"}, terminal);
    EXPECT_EQ(help.mistake, std::nullopt);
    EXPECT_TRUE(help.options.operands.empty()) << "help reads nothing";
  }
  const ParsedOptions implied = Parse({"--check"});
  EXPECT_EQ(implied.options.operands, std::vector<std::string>{"-"});
  EXPECT_TRUE(implied.options.stdin_implied);
  EXPECT_FALSE(Parse({"--check", "-"}).options.stdin_implied);
  // Words after "--" are files even when they look like options, so -l does not switch on listing.
  const ParsedOptions dashed = Parse({"--", "-l", "--tabs"});
  EXPECT_EQ(dashed.options.operands, (std::vector<std::string>{"-l", "--tabs"}));
  EXPECT_FALSE(dashed.options.list);
}

// The command that applies what a list or check found. -l and --check become -w, layout_words
// follow in order, and -noasm is dropped. Files are quoted for the platform's shell; on POSIX an
// embedded quote is written as '\''.
TEST(SasmOptions, TheCommandThatWritesTheLayout) {
  struct Case {
    std::vector<std::string> words{};
    std::string command{};
  };
  // "--" is kept when a file starts with a dash. A named stdin is written to its name. A nameless
  // stdin cannot be written back, so no -w is added and "-" stays, with the layout options kept.
  const Case cases[] = {
      {{"--check", "src"}, "sasm -w src"},
      {{"-l", "-tabs", "--indent=4", "-noasm", "a.asm", "src/b.inc"},
       "sasm -w -tabs --indent=4 a.asm src/b.inc"},
      {{"--check", "--lines=3:4", "-noconfig", "a.asm"}, "sasm -w --lines=3:4 -noconfig a.asm"},
#ifdef _WIN32
      {{"-l", "my file.asm", "it's.asm"}, "sasm -w \"my file.asm\" \"it's.asm\""},
#else
      {{"-l", "my file.asm", "it's.asm"}, "sasm -w 'my file.asm' 'it'\\''s.asm'"},
#endif
      {{"-l", "--", "-x.asm"}, "sasm -w -- -x.asm"},
      {{"--check", "--stdin-name=src/boot.asm", "-"}, "sasm -w src/boot.asm"},
      {{"--check", "-case=upper", "-"}, "sasm -case=upper -"},
      {{"--check"}, "sasm -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Every case must parse cleanly, so only WriteCommand is tested.
    const ParsedOptions parsed = Parse(c.words);
    ASSERT_EQ(parsed.mistake, std::nullopt);
    EXPECT_EQ(WriteCommand(parsed.options), c.command);
  }
}

}  // namespace
}  // namespace sasm::cli
