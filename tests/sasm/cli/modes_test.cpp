// Runs the built sasm on trees of files, standard input and .editorconfig settings, as a user
// would: the modes -l, --check, -d and -w, their statuses and messages.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sasm/cli/diff.h"
#include "sasm/cli/settings.h"
#include "sasm/format.h"
#include "support/fuzz_check.h"
#include "support/programs.h"
#include "support/support.h"

namespace sasm::cli {
namespace {

namespace fs = std::filesystem;

using support::Native;
using support::ReadFile;
using support::RunAs;
using support::RunResult;
using support::RunSasm;
using support::Snapshot;
using support::SnapshotTree;
using support::TempDir;
using support::WriteFile;

// Needs formatting; kTidy is the engine's output for it under the default layout. Files holding
// kTidy are expected to be neither listed nor rewritten, so these tests rely on formatting kTidy
// giving kTidy again.
const std::string kMessy = "start: mov ax,1 ; go\n";
const std::string kTidy = FormatText(kMessy, Layout{});

/// A tree of sources: two that formatting changes, two it leaves, one in a hidden folder and one
/// hidden file that a walk passes over, and files that are not sources.
void MakeTree(const TempDir& dir) {
  support::MakeDir(dir / "tree");
  support::MakeDir(dir / "tree/sub");
  support::MakeDir(dir / "tree/sub/deeper");
  support::MakeDir(dir / "tree/.git");
  WriteFile(dir / "tree/a.asm", kMessy);
  WriteFile(dir / "tree/ok.asm", kTidy);
  // An uppercase extension still marks a source, and this is one of the two that differ.
  WriteFile(dir / "tree/sub/B.INC", kMessy);
  WriteFile(dir / "tree/sub/deeper/c.Mac", kTidy);
  // Messy, like .#lock.asm, so a walk that entered either of them would list it.
  WriteFile(dir / "tree/.git/hidden.asm", kMessy);
  WriteFile(dir / "tree/.#lock.asm", kMessy);
  WriteFile(dir / "tree/notes.txt", kMessy);
  // Messy too, but .apr is the output's extension and .txt belongs to no source, so neither file
  // is listed.
  WriteFile(dir / "tree/a.apr", kMessy);
}

/// SNAPSHOT with the files named (relative to the snapshot's folder) holding TEXT.
Snapshot With(Snapshot snapshot, const std::vector<std::string>& files, const std::string& text) {
  for (const std::string& file : files) {
    // Keys use the platform's separator, as SnapshotTree writes them, and the snapshot is taken by
    // value, so the caller's copy stays as it was.
    snapshot[fs::path(file).make_preferred().string()] = "file:" + text;
  }
  return snapshot;
}

// -l and --check print the differing sources on standard output and a summary on standard error,
// and only --check fails on them. -w writes quietly, -l -w lists what it writes with no summary,
// and --check with -w still fails. The proposed command repeats the names and layout options as
// typed but drops the mode options and --noasm.
TEST(SasmModes, ListCheckAndWriteOnATree) {
  struct Case {
    std::string name{};
    std::vector<std::string> args{};
    int status = 0;
    std::string out{};
    bool written = false;  // the two sources that differ are formatted in place
    std::string err{};
  };
  // A walk names what it finds below the folder as typed, with the platform's separator.
  const std::string a = (fs::path("tree") / "a.asm").string();
  // A name found by the walk keeps its case, B.INC, and joins its parts with the platform's
  // separator.
  const std::string b = (fs::path("tree") / "sub" / "B.INC").string();
  const std::string both = Native(a + "\n" + b + "\n");
  const std::string two = "sasm: 2 files would change; to format them, run: sasm -w tree\n";
  const Case cases[] = {
      {.name = "-l lists the sources that differ", .args = {"-l", "tree"}, .out = both, .err = two},
      {.name = "--list too", .args = {"--list", "tree"}, .out = both, .err = two},
      {.name = "--check lists them and fails",
       .args = {"--check", "tree"},
       .status = 1,
       .out = both,
       .err = two},
      {.name = "the summary repeats the layout options",
       .args = {"--check", "--noasm", "-tabwidth=4", "--indent=8", "tree"},
       .status = 1,
       .out = both,
       .err = "sasm: 2 files would change; to format them, run: sasm -w -tabwidth=4 --indent=8 "
              "tree\n"},
      {.name = "--check of tidy files", .args = {"--check", "tree/ok.asm", "tree/sub/deeper"}},
      {.name = "files in the order named",
       .args = {"-l", "tree/sub", "tree/a.asm"},
       .out = Native((fs::path("tree/sub") / "B.INC").string() + "\n" + "tree/a.asm\n"),
       .err = "sasm: 2 files would change; to format them, run: sasm -w tree/sub tree/a.asm\n"},
      {.name = "one file",
       .args = {"--check", "tree/ok.asm", "tree/a.asm"},
       .status = 1,
       .out = Native("tree/a.asm\n"),
       .err = "sasm: 1 file would change; to format it, run: sasm -w tree/ok.asm tree/a.asm\n"},
      {.name = "-w writes them back", .args = {"-w", "tree"}, .written = true},
      {.name = "--write too", .args = {"--write", "tree"}, .written = true},
      {.name = "-l -w lists what it writes, and proposes nothing",
       .args = {"-l", "-w", "tree"},
       .out = both,
       .written = true},
      {.name = "--check -w fails after writing",
       .args = {"-w", "--check", "tree"},
       .status = 1,
       .out = both,
       .written = true},
      {.name = "a file named is taken whatever its name",
       .args = {"-l", "tree/notes.txt"},
       .out = Native("tree/notes.txt\n"),
       .err = "sasm: 1 file would change; to format it, run: sasm -w tree/notes.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeTree(dir);
    const Snapshot before = SnapshotTree(dir.Path());
    const RunResult result = RunSasm(dir, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, Native(c.err));
    // After a write, exactly a.asm and B.INC hold kTidy, and every other file, the hidden ones
    // included, is unchanged.
    EXPECT_EQ(SnapshotTree(dir.Path()),
              c.written ? With(before, {"tree/a.asm", "tree/sub/B.INC"}, kTidy) : before);
  }
}

// Every case ends with status 1, reports its failure on standard error and still handles each
// other file; the summary, where given, counts only the sources that differ.
TEST(SasmModes, FailuresAreReportedAndTheOthersDone) {
  struct Case {
    std::string name{};
    std::function<void(const TempDir&)> setup{};
    std::vector<std::string> args{};
    std::string out{};
    std::string err{};
    RunAs run_as = RunAs::Me;
  };
  std::vector<Case> cases = {
      {.name = "a missing file between two that differ",
       .setup = [](const TempDir&) {},
       .args = {"--check", "tree/a.asm", "missing.asm", "tree/sub/B.INC"},
       .out = "tree/a.asm\ntree/sub/B.INC\n",
       .err = "sasm: cannot read \"missing.asm\": No such file or directory\n"
              "sasm: 2 files would change; to format them, run: sasm -w tree/a.asm missing.asm "
              "tree/sub/B.INC\n"},
  };
#ifndef _WIN32
  // Mode 0 takes every permission away from the file, which only holds for a user other than root.
  cases.push_back({.name = "an unreadable file in a tree",
                   .setup =
                       [](const TempDir& dir) {
                         WriteFile(dir / "tree/sub/b.asm", kMessy);
                         ASSERT_EQ(::chmod((dir / "tree/sub/b.asm").c_str(), 0), 0);
                       },
                   .args = {"--check", "tree"},
                   .out = "tree/a.asm\ntree/sub/B.INC\n",
                   .err = "sasm: cannot read \"tree/sub/b.asm\": Permission denied\n"
                          "sasm: 2 files would change; to format them, run: sasm -w tree\n",
                   .run_as = RunAs::Unprivileged});
  // The unreadable folder is reported, and the walk goes on with the rest of the tree.
  cases.push_back(
      {.name = "an unreadable folder in a tree",
       .setup =
           [](const TempDir& dir) { ASSERT_EQ(::chmod((dir / "tree/sub/deeper").c_str(), 0), 0); },
       .args = {"--check", "tree"},
       .out = "tree/a.asm\ntree/sub/B.INC\n",
       .err = "sasm: cannot read \"tree/sub/deeper\": Permission denied\n"
              "sasm: 2 files would change; to format them, run: sasm -w tree\n",
       .run_as = RunAs::Unprivileged});
  // tree/sub is closed to writing, so writing B.INC fails, while tree and both files are opened to
  // the unprivileged user so that a.asm can still be rewritten; both are listed, B.INC although
  // its write fails.
  cases.push_back({.name = "-w on a file in a folder closed to writing",
                   .setup =
                       [](const TempDir& dir) {
                         ASSERT_EQ(::chmod((dir / "tree/sub").c_str(), 0555), 0);
                         ASSERT_EQ(::chmod((dir / "tree/a.asm").c_str(), 0666), 0);
                         ASSERT_EQ(::chmod((dir / "tree/sub/B.INC").c_str(), 0666), 0);
                         ASSERT_EQ(::chmod((dir / "tree").c_str(), 0777), 0);
                       },
                   .args = {"-l", "-w", "tree/sub", "tree/a.asm"},
                   .out = "tree/sub/B.INC\ntree/a.asm\n",
                   .err = "sasm: cannot write \"tree/sub/B.INC\": Permission denied\n",
                   .run_as = RunAs::Unprivileged});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeTree(dir);
    c.setup(dir);
    const Snapshot before = SnapshotTree(dir.Path());
    const RunResult result = RunSasm(dir, c.args, c.run_as);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Native(c.out));
    EXPECT_EQ(result.err, Native(c.err));
    // Only the -w case rewrites a.asm; in every case B.INC keeps its text.
    const bool wrote_a = std::find(c.args.begin(), c.args.end(), "-w") != c.args.end();
    EXPECT_EQ(SnapshotTree(dir.Path()), wrote_a ? With(before, {"tree/a.asm"}, kTidy) : before)
        << "only the file that could be written changed, and no temporary file is left";
  }
}

// With no argument, with "-", and with options before "-", sasm reads standard input and writes
// the formatted text to standard output, which must equal FormatText byte for byte under the
// matching layout.
TEST(SasmModes, StandardInputToStandardOutputByteForByte) {
  // CR LF and a lone CR, a tab, a NUL, a byte above 127 and no line end at the end.
  const std::string input = std::string("x: mov ax,1\r\n\tdb 'a\xe9',0\rend: ret\0 ;z", 33);
  struct Case {
    std::vector<std::string> args{};
    Layout layout{};
  };
  Layout tabs;
  tabs.tabs = true;
  // The -tabs case compares against the tabs layout; the other two use the default.
  const Case cases[] = {{{}, {}}, {{"-"}, {}}, {{"-noasm", "-tabs", "-"}, tabs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    TempDir dir;
    const RunResult result = RunSasm(dir, c.args, RunAs::Me, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, FormatText(input, c.layout));
    EXPECT_EQ(result.err, "") << "no note: nothing is written where an assembler's output goes";
    // Nothing is created in the folder when the text goes to standard output.
    EXPECT_TRUE(SnapshotTree(dir.Path()).empty());
  }
}

// Standard input is named "<standard input>" unless --stdin-name gives it a name, which also makes
// sasm read it without "-". The proposed command is "sasm -" for unnamed input and "sasm -w NAME"
// for named input; -d exits 0 even when there is a difference.
TEST(SasmModes, StandardInputListedAndDiffedUnderItsName) {
  struct Case {
    std::vector<std::string> args{};
    std::string input{};
    int status = 0;
    std::string out{};
    std::string command{};  // that the summary proposes
  };
  // In the -d headers a name containing a blank is followed by a tab, which patch takes as the
  // name's end; the plain standard-input name gets none.
  const Case cases[] = {
      {{"-l", "-"}, kMessy, 0, Native("<standard input>\n"), "sasm -"},
      {{"--check", "--stdin-name=src/boot.asm"},
       kMessy,
       1,
       Native("src/boot.asm\n"),
       "sasm -w src/boot.asm"},
      {{"--check", "-"}, kTidy, 0, ""},
      {{"-d", "--stdin-name=my boot.asm", "-"},
       kMessy,
       0,
       "--- my boot.asm\t\n+++ my boot.asm\t\n@@ -1 +1 @@\n-" + kMessy + "+" + kTidy},
      // Not a file's name, whose end patch would need to find.
      {{"-d", "-"},
       kMessy,
       0,
       "--- <standard input>\n+++ <standard input>\n@@ -1 +1 @@\n-" + kMessy + "+" + kTidy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    TempDir dir;
    const RunResult result = RunSasm(dir, c.args, RunAs::Me, c.input);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // A summary is expected only where the case proposes a command.
    EXPECT_EQ(result.err,
              c.command.empty()
                  ? ""
                  : Native("sasm: 1 file would change; to format it, run: " + c.command + "\n"));
  }
}

// A run with nothing to do still exits 0 and prints nothing on standard output. A folder with no
// .asm, .inc or .mac file draws "nothing to check" under --check, -l or -d, and "nothing to
// format" when writing, with every such folder named in one line; a folder holding a source, tidy
// here, silences the message for the whole run. Empty standard input is mentioned when --check was
// given no name, but not after an explicit "-" or without --check.
TEST(SasmModes, NothingToCheckIsSaid) {
  struct Case {
    std::vector<std::string> args{};
    std::optional<std::string> input{};
    std::string err{};
  };
  // The part of each message that names a folder; a second folder is added after a comma.
  const std::string none = ": no .asm, .inc or .mac file in \"empty\"";
  const Case cases[] = {
      {{"--check", "empty"}, std::nullopt, "sasm: nothing to check" + none + "\n"},
      {{"-l", "-d", "empty"}, std::nullopt, "sasm: nothing to check" + none + "\n"},
      {{"-w", "empty", "tidy/empty"},
       std::nullopt,
       "sasm: nothing to format" + none + ", \"tidy/empty\"\n"},
      {{"--noasm", "empty"}, std::nullopt, "sasm: nothing to format" + none + "\n"},
      // As in CI, where no terminal stops sasm from reading standard input.
      {{"--check"},
       "",
       "sasm: nothing to check: no file was named, and standard input was empty\n"},
      {{"--check", "empty", "tidy"}, std::nullopt, ""},
      {{"--check", "-"}, "", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir dir;
    // empty holds only notes.txt, which is no source; tidy holds a source already laid out and an
    // empty folder below it.
    support::MakeDir(dir / "empty");
    support::MakeDir(dir / "tidy");
    support::MakeDir(dir / "tidy/empty");
    WriteFile(dir / "tidy/a.asm", kTidy);
    WriteFile(dir / "empty/notes.txt", kMessy);
    const RunResult result = RunSasm(dir, c.args, RunAs::Me, c.input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Native(c.err));
  }
}

// --lines in every mode: only the lines of the range change, to what they are in the whole file.
TEST(SasmModes, LinesChangeOnlyTheirLinesInEveryMode) {
  // Three lines, each changed by formatting; second has only the middle line in its formatted
  // form. The ASSERT_NE makes sure that line really changes, so that each case can tell the
  // range's effect apart from no change.
  const std::string source = "a: mov ax,1\n mov bx,2\n ret\n";
  const std::string whole = FormatText(source, Layout{});
  const std::vector<support::TextLine> formatted = support::LinesOf(whole);
  ASSERT_EQ(formatted.size(), 3u);
  const std::string second = "a: mov ax,1\n" + std::string(formatted[1].text) + "\n ret\n";
  ASSERT_NE(second, source);
  struct Case {
    std::string name{};
    std::vector<std::string> args{};
    std::string text = {};  // of a.asm
    int status = 0;
    std::string out{};
    std::string err{};
    std::optional<std::string> apr{};
    std::string after{};  // a.asm then
  };
  const Case cases[] = {
      {.name = ".apr",
       .args = {"--noasm", "--lines=2:2", "a.asm"},
       .text = source,
       .apr = second,
       .after = source},
      {.name = "-w", .args = {"-w", "--lines=2:2", "a.asm"}, .text = source, .after = second},
      {.name = "--check",
       .args = {"--check", "--lines=2:2", "a.asm"},
       .text = source,
       .status = 1,
       .out = Native("a.asm\n"),
       .err = "sasm: 1 file would change; to format it, run: sasm -w --lines=2:2 a.asm\n",
       .after = source},
      {.name = "--check of a line already laid out",
       .args = {"--check", "--lines=2:2", "a.asm"},
       .text = second,
       .after = second},
      {.name = "-d",
       .args = {"-d", "--lines=2:2", "a.asm"},
       .text = source,
       .out = UnifiedDiff("a.asm", source, second),
       .after = source},
      {.name = "standard input",
       .args = {"--lines=2:2", "-"},
       .text = source,
       .out = second,
       .after = source},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "a.asm", c.text);
    // The same source is given as standard input to every case, but only the "-" case reads it.
    const RunResult result = RunSasm(dir, c.args, RunAs::Me, source);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, Native(c.err));
    // ReadFile gives no value for a missing file, so only the .apr case expects one.
    EXPECT_EQ(ReadFile(dir / "a.apr"), c.apr);
    EXPECT_EQ(ReadFile(dir / "a.asm"), c.after);
  }
}

// The opt-in layout options reach the layout: sasm's output is the engine's with that layout,
// whatever the engine makes of it.
TEST(SasmModes, OptInLayoutOptionsReachTheLayout) {
  // Mixed letter case, a run of two blank lines, and %macro and %if blocks.
  const std::string source =
      "%macro twice 1\n  MOV ax,%1\n%endmacro\n\n\n%if X\nmov EAX,ebx\n%endif\n";
  struct Case {
    std::vector<std::string> args{};
    std::function<void(Layout&)> choose{};
  };
  const Case cases[] = {
      {{"-nest=4"}, [](Layout& l) { l.nest = 4; }},
      {{"-case=upper"}, [](Layout& l) { l.letter_case = Layout::LetterCase::kUpper; }},
      {{"-case=lower", "-squeeze"},
       [](Layout& l) {
         l.letter_case = Layout::LetterCase::kLower;
         l.squeeze_blank_lines = true;
       }},
      {{"-case=upper", "-case=keep"}, [](Layout&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Layout layout;
    c.choose(layout);
    std::vector<std::string> args = c.args;
    args.emplace_back("-");
    TempDir dir;
    const RunResult result = RunSasm(dir, args, RunAs::Me, source);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, FormatText(source, layout));
  }
}

// One .editorconfig two folders above the sources: its keys map to the Layout fields set in
// configured, the first section applies to a.asm, and only the *.inc section applies to b.inc.
// Options on the command line replace just their own fields, -noconfig ignores the file, and
// standard input is looked up by its --stdin-name, or not at all without one.
TEST(SasmModes, EditorConfigAboveTheFileUnderTheCommandLine) {
  const std::string config =
      "root = true\n"
      "[*.{asm,ASM}]\n"
      "indent_style = tab\n"
      "tab_width = 4\n"
      "sasm_operand_column = 12\n"
      "sasm_nest = 2\n"
      "sasm_case = Upper\n"
      "sasm_squeeze_blank_lines = true\n"
      "[*.inc]\n"
      "sasm_comment_column = 24\n";
  const std::string source = "start: mov ax,1 ; go\n\n\n%if X\nmov bx,2\n%endif\n";
  Layout configured;
  configured.tabs = true;
  configured.tab_width = 4;
  configured.operand_column = 12;
  configured.nest = 2;
  // The file says Upper, so the letter case of that value does not matter.
  configured.letter_case = Layout::LetterCase::kUpper;
  configured.squeeze_blank_lines = true;
  const bool reads = ReadsEditorConfig();
  const Layout defaults;
  struct Case {
    std::string name{};
    std::vector<std::string> args{};
    std::string file{};  // which file, under tree/sub/
    std::string apr{};   // and its output
    Layout layout{};     // with EditorConfig read
    bool from_stdin = false;
  };
  // The configured layout, with the two fields that the command line sets in that case.
  Layout over = configured;
  over.tab_width = 8;
  over.letter_case = Layout::LetterCase::kKeep;
  // Only comment_column comes from the *.inc section; b.inc matches neither pattern of the first
  // section.
  Layout inc;
  inc.comment_column = 24;
  const Case cases[] = {
      {"from a folder above", {}, "a.asm", "a.apr", configured},
      {"the command line wins", {"-tabwidth=8", "-case=keep"}, "a.asm", "a.apr", over},
      {"-noconfig", {"-noconfig"}, "a.asm", "a.apr", defaults},
      {"a section of its own", {}, "b.inc", "b.apr", inc},
      {"standard input by its name",
       {"--stdin-name=tree/sub/x.asm", "-"},
       "",
       "",
       configured,
       true},
      {"standard input without a name", {"-"}, "", "", defaults, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    support::MakeDir(dir / "tree");
    support::MakeDir(dir / "tree/sub");
    // root = true in this file stops the search for more .editorconfig files above the test
    // folder.
    WriteFile(dir / "tree/.editorconfig", config);
    std::vector<std::string> args = c.args;
    std::optional<std::string> input;
    if (c.from_stdin) {
      input = source;
    } else {
      WriteFile(dir / ("tree/sub/" + c.file), source);
      // -noasm keeps the note off standard error, which must stay empty.
      args.push_back("-noasm");
      args.push_back("tree/sub/" + c.file);
    }
    const RunResult result = RunSasm(dir, args, RunAs::Me, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string formatted =
        c.from_stdin ? result.out : ReadFile(dir / ("tree/sub/" + c.apr)).value_or("<none>");
    // Without EditorConfig (on Windows) none of these command lines changes the defaults.
    const Layout expected = reads ? c.layout : defaults;
    EXPECT_EQ(formatted, FormatText(source, expected));
  }
}

// Each value sasm cannot use is reported with the file, the key and the value, and is then
// ignored: the run still succeeds and a.apr holds the default layout. unset and unknown keys pass
// silently. A file that cannot be parsed fails the run with status 1, and a.apr is not written.
TEST(SasmModes, EditorConfigMistakes) {
  if (!ReadsEditorConfig()) {
    GTEST_SKIP() << "this build reads no .editorconfig files";
  }
  struct Case {
    std::string name{};
    std::string config{};
    int status = 0;
    std::string err{};
    bool apr = true;  // the .apr is written
  };
  // Each message starts with the source's name as typed.
  const std::string prefix = "sasm: \"sub/a.asm\": .editorconfig: ";
  const Case cases[] = {
      {.name = "values sasm cannot take are ignored, each said once",
       .config = "[*]\nsasm_nest = deep\nsasm_case = title\nindent_style = tabs\n"
                 "sasm_squeeze_blank_lines = yes\nsasm_mnemonic_column = 0\n",
       .err = prefix + "sasm_nest = \"deep\" is not a number from 0 to 16; ignored\n" + prefix +
              "sasm_case = \"title\" is not lower, upper or keep; ignored\n" + prefix +
              "indent_style = \"tabs\" is not tab or space; ignored\n" + prefix +
              "sasm_squeeze_blank_lines = \"yes\" is not true or false; ignored\n" + prefix +
              "sasm_mnemonic_column = \"0\" is not a number from 1 to 255; ignored\n"},
      {.name = "unset and keys of others pass", .config = "[*]\nsasm_nest = unset\nx = 1\n"},
      {.name = "a file that cannot be read formats nothing",
       .config = "[*\nsasm_nest = 2\n",
       .status = 1,
       .err = "sasm: cannot read the .editorconfig settings of \"sub/a.asm\": line 2 of \"",
       .apr = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    support::MakeDir(dir / "sub");
    // root = true keeps any .editorconfig above the test folder out of the run.
    WriteFile(dir / ".editorconfig", "root = true\n" + c.config);
    WriteFile(dir / "sub/a.asm", kMessy);
    WriteFile(dir / "sub/b.asm", kMessy);
    const RunResult result = RunSasm(dir, {"-noasm", "sub/a.asm", "sub/b.asm"});
    EXPECT_EQ(result.status, c.status);
    // starts_with, because the parse message goes on with the config's path inside the temporary
    // folder.
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    EXPECT_EQ(ReadFile(dir / "sub/a.apr"), c.apr ? std::optional(kTidy) : std::nullopt);
  }
}

#ifndef _WIN32
/// The number of the file at PATH in its file system.
ino_t InodeOf(const std::string& path) {
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
  // return void; a failed stat leaves the zeroed struct, so 0 is returned.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

// Each case gives a.asm one thing besides its text; after -w the file must hold the new text and
// have the same MetadataOf as before. Root is needed to chown to nobody, and setfacl and setfattr
// must be installed.
TEST(SasmModes, WriteKeepsWhatIsNotTheText) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to give files to another user";
  }
  if (support::RunShell("command -v setfacl && command -v setfattr", "/").status != 0) {
    GTEST_SKIP() << "needs setfacl and setfattr (Debian's acl and attr)";
  }
  struct Case {
    std::string name{};
    std::string setup{};     // a shell line run on the file, "$F"
    bool same_file = false;  // written in place, as a linked file is: the inode stays too
    std::string other_link{};
  };
  const Case cases[] = {
      {.name = "permission bits", .setup = "chmod 0604 \"$F\""},
      {.name = "another user's file", .setup = "chown nobody:nogroup \"$F\""},
      {.name = "an ACL entry", .setup = "setfacl -m u:nobody:r-- \"$F\""},
      {.name = "an extended attribute", .setup = "setfattr -n user.sasm -v kept \"$F\""},
      {.name = "a second hard link",
       .setup = "ln \"$F\" other.asm",
       .same_file = true,
       .other_link = "other.asm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "a.asm", kMessy);
    // F names the file so that each setup line can quote "$F"; the setup runs in the test folder.
    ASSERT_EQ(support::RunShell("F=a.asm && " + c.setup, dir.Path()).status, 0);
    const std::string before = support::MetadataOf(dir / "a.asm");
    const ino_t inode = InodeOf(dir / "a.asm");
    const RunResult result = RunSasm(dir, {"-w", "a.asm"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(dir / "a.asm"), kTidy);
    // Otherwise a new file took the name, with everything of the old one.
    EXPECT_EQ(support::MetadataOf(dir / "a.asm"), before);
    // A hard link survives only if sasm writes into the same file, so here the inode must also
    // stay and other.asm must read the new text.
    if (c.same_file) {
      EXPECT_EQ(InodeOf(dir / "a.asm"), inode);
    }
    if (!c.other_link.empty()) {
      EXPECT_EQ(ReadFile(dir / c.other_link), kTidy);
    }
    // The folder holds a.asm, plus other.asm in the link case, and nothing else.
    EXPECT_EQ(SnapshotTree(dir.Path()).size(), c.other_link.empty() ? 1u : 2u)
        << "no temporary file is left";
  }
}

// A file already laid out must not be written under -w. The folder is closed to writing and sasm
// runs unprivileged, so any attempt would fail; the inode and the nanosecond parts of the
// modification and change times must also stay the same.
TEST(SasmModes, UnchangedFilesAreNotWritten) {
  TempDir dir;
  WriteFile(dir / "ok.asm", kTidy);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  const auto stamp = [&dir] {
    struct stat info {};
    EXPECT_EQ(::stat((dir / "ok.asm").c_str(), &info), 0);
    return std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_nsec) + " " +
           std::to_string(info.st_ctim.tv_nsec);
  };
  const std::string before = stamp();
  // Run as nobody, who may not write the folder: an attempt to write would fail.
  const RunResult result = RunSasm(dir, {"-w", "ok.asm"}, RunAs::Unprivileged);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(stamp(), before);
}

// The output of sasm -d must apply with patch, once with the file name taken from the headers by
// -p0 and once with the name given; the original text is restored before each.
TEST(SasmModes, DiffAppliesWithPatch) {
  std::string long_file;
  for (int i = 0; i < 20; ++i) {
    long_file += i == 2 || i == 17 ? "x: mov ax,1\n" : "        nop\n";
  }
  struct Case {
    std::string name{};
    std::string file{};
    std::string text{};
  };
  const Case cases[] = {
      {"two hunks far apart", "long.asm", long_file},
      {"CR LF line ends", "crlf.asm", "x: mov ax,1\r\n  ret\r\n"},
      {"no line end at the end", "last.asm", "x: mov ax,1\n  ret"},
      {"a blank in the name", "my file.asm", kMessy},
      {"a folder", "sub/deep.inc", kMessy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    support::MakeDir(dir / "sub");
    WriteFile(dir / c.file, c.text);
    const RunResult diff = RunSasm(dir, {"-d", c.file});
    EXPECT_EQ(diff.status, 0);
    ASSERT_FALSE(diff.out.empty());
    WriteFile(dir / "changes.diff", diff.out);
    // The name is single-quoted for the shell, which the name with a blank needs.
    const std::vector<std::string> applies = {"patch -s -p0 <changes.diff",
                                              "patch -s '" + c.file + "' <changes.diff"};
    for (const std::string& apply : applies) {
      WriteFile(dir / c.file, c.text);
      const RunResult patched = support::RunShell(apply, dir.Path());
      EXPECT_EQ(patched.status, 0) << apply << ": " << patched.out << patched.err;
      EXPECT_EQ(ReadFile(dir / c.file), FormatText(c.text, Layout{})) << apply;
    }
  }
}

// The hunks and their line numbers, on changes that formatting never makes: lines removed and
// added, at the start and the end, to and from nothing.
TEST(UnifiedDiff, PatchTurnsBeforeIntoAfter) {
  // Thirty lines, 0 to 29, one number to a line.
  std::string numbered;
  for (int i = 0; i < 30; ++i) {
    numbered += std::to_string(i) + "\n";
  }
  std::string edited = numbered;
  edited.replace(edited.find("3\n"), 2, "");            // a line removed near the start
  edited.replace(edited.find("15\n"), 3, "15\nnew\n");  // one added in the middle
  edited.replace(edited.find("20\n"), 3, "twenty\n");   // and two hunks' context touching
  // A last line with no line end.
  edited += "end";
  struct Case {
    std::string before{};
    std::string after{};
  };
  // Cases to and from empty text, a line end added or dropped at the end, CR LF to LF, the edited
  // numbers both ways, and a line that starts with a backslash and a blank, as the unified diff's
  // no-newline marker does.
  const Case cases[] = {
      {"", "a\n"},  {"a\n", ""},      {"a\nb\n", "b\n"},  {"a\nb\n", "a\n"},  {"a", "a\n"},
      {"a\n", "a"}, {"a\r\n", "a\n"}, {numbered, edited}, {edited, numbered}, {"x\n", "y\n\\ z\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 10) + " to " + c.after.substr(0, 10));
    TempDir dir;
    WriteFile(dir / "f", c.before);
    WriteFile(dir / "f.diff", UnifiedDiff("f", c.before, c.after));
    // -p0 makes patch take the file name f from the diff's headers.
    const RunResult patched = support::RunShell("patch -s -p0 <f.diff", dir.Path());
    EXPECT_EQ(patched.status, 0) << patched.out << patched.err;
    EXPECT_EQ(ReadFile(dir / "f"), c.after);
  }
  // Equal texts give an empty diff, with no headers.
  EXPECT_EQ(UnifiedDiff("f", "same\n", "same\n"), "");
  EXPECT_EQ(UnifiedDiff("f", "a\nb\nc\n", "a\nB\nc\n"),
            "--- f\n+++ f\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n")
      << "what is removed comes before what takes its place, as diff -u shows it";
}

// Writing to /dev/full fails with ENOSPC, so every mode whose output goes to standard output must
// end with status 1 and say why. PATH gets the build folder first so that the shell finds the
// built sasm by name.
TEST(SasmModes, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  WriteFile(dir / "a.asm", kMessy);
  const std::string failed = "sasm: cannot write standard output: No space left on device\n";
  const std::pair<std::string, std::string> cases[] = {
      {"sasm - <a.asm >/dev/full", failed},
      {"sasm -d a.asm >/dev/full", failed},
      // The summary on standard error still says what the list would have.
      {"sasm -l a.asm >/dev/full",
       failed + "sasm: 1 file would change; to format it, run: sasm -w a.asm\n"},
  };
  for (const auto& [line, err] : cases) {
    SCOPED_TRACE(line);
    const RunResult result = support::RunShell(
        "PATH=" + fs::path(SASM_BIN).parent_path().string() + ":$PATH " + line, dir.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, err);
  }
}
#endif

}  // namespace
}  // namespace sasm::cli
