// sasm's .editorconfig reader: the EditorConfig rules (checked against the EditorConfig project's
// own library where the build has it), and settings files that must not hang a run, slow it down
// or be passed over in silence.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef VEMLO_EDITORCONFIG_LIBRARY
#include <editorconfig/editorconfig.h>
#endif

#include "sasm/cli/settings.h"
#include "support/programs.h"
#include "support/support.h"

namespace sasm::cli {
namespace {

namespace fs = std::filesystem;
using support::RunAs;
using support::RunResult;
using support::TempDir;
using support::WriteFile;

/// A folder's .editorconfig file and its text, relative to the scratch folder.
struct ConfigFile {
  std::string folder;
  std::string text;
};

/// "key=value" for each pair, in order: one string to compare and show.
std::string Shown(const std::vector<ConfigPair>& pairs) {
  std::string shown;
  for (const ConfigPair& pair : pairs) {
    shown += pair.key + "=" + pair.value + "\n";
  }
  return shown;
}

void WriteConfigs(const TempDir& dir, const std::vector<ConfigFile>& files) {
  for (const ConfigFile& file : files) {
    fs::create_directories(dir / file.folder);
    WriteFile(dir / (file.folder + "/.editorconfig"), file.text);
  }
}

TEST(EditorConfig, SectionsMatchTheWholePathNearestFileLast) {
  struct Case {
    std::string name{};
    std::vector<ConfigFile> files{};
    std::string source{};  // relative to the scratch folder
    std::string pairs{};   // as Shown() gives them
  };
  const Case cases[] = {
      {.name = "a glob without a slash matches in every folder below",
       .files = {{"t", "root = true\n[*.asm]\nindent_style = TAB\nsasm_case = Upper\n"}},
       .source = "t/a/b/x.asm",
       .pairs = "indent_style=tab\nsasm_case=Upper\nindent_size=tab\n"},
      {.name = "a glob with a slash matches from its file's folder",
       .files = {{"t", "root=true\n[src/*.asm]\nk = in\n[/*.asm]\nj = top\n"}},
       .source = "t/src/x.asm",
       .pairs = "k=in\n"},
      {.name = "the nearer file wins, root = true stops the search",
       .files = {{"t", "[*]\nfar = 1\n"},
                 {"t/u", "root = true\n[*]\na = 1\nb = 1\n"},
                 {"t/u/v", "[*]\na = 2\n"}},
       .source = "t/u/v/x.asm",
       .pairs = "a=2\nb=1\n"},
      {.name = "braces, sets, ranges and ?",
       .files = {{"t",
                  "root = true\n[{x,y}.{asm,inc}]\nbraces = 1\n[[a-c]?.asm]\nset = 1\n"
                  "[n{1..12}.asm]\nrange = 1\n[[!x]*.asm]\nnot = 1\n"}},
       .source = "t/n7.asm",
       .pairs = "range=1\nnot=1\n"},
      {.name = "a number out of its range does not match",
       .files = {{"t", "root = true\n[n{1..5}.asm]\nrange = 1\n"}},
       .source = "t/n7.asm",
       .pairs = ""},
      {.name = "comments, colons, blanks and keys in any case",
       .files = {{"t",
                  "\xEF\xBB\xBFroot = true\n# a comment\n; another\n[*]\n  Key : Value ; note\n"
                  "x = a;b # c\n"}},
       .source = "t/x.asm",
       .pairs = "key=Value\nx=a;b\n"},
      {.name = "indent_size gives tab_width, and a key set twice keeps its first place",
       .files = {{"t",
                  "root = true\n[*]\nindent_size = 4\nsasm_nest = 1\n[*.asm]\nindent_size = 2\n"}},
       .source = "t/x.asm",
       .pairs = "indent_size=2\nsasm_nest=1\ntab_width=2\n"},
      {.name = "pairs before the first section apply to nothing",
       .files = {{"t", "root = true\nsasm_nest = 3\n"}},
       .source = "t/x.asm",
       .pairs = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteConfigs(dir, c.files);
    EditorConfig config;
    const ConfigReading reading = config.Read(dir / c.source);
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(Shown(*reading.pairs), c.pairs);
  }
}

TEST(EditorConfig, FilesThatCannotBeTakenAreFailuresThatNameThem) {
  struct Case {
    std::string name{};
    std::function<void(const std::string& file)> make{};  // makes the .editorconfig at FILE
    std::string error{};                                  // after the file's quoted name
  };
  const Case cases[] = {
      {.name = "a line that is no pair",
       .make = [](const std::string& file) { WriteFile(file, "root = true\n[*\nx = 1\n"); },
       .error = "line 2 of \"" /* the name follows */},
      {.name = "a named pipe, which would block its reader",
       .make = [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0); },
       .error = "\" is not a regular file"},
      {.name = "a link to a device",
       .make = [](const std::string& file) { fs::create_symlink("/dev/zero", file); },
       .error = "\" is not a regular file"},
      {.name = "a folder",
       .make = [](const std::string& file) { fs::create_directory(file); },
       .error = "\": Is a directory"},
      {.name = "one byte over 1 MiB",
       .make =
           [](const std::string& file) {
             WriteFile(file, "[*]\n" + std::string(kLargestEditorConfig - 3, '#') + "\n");
           },
       .error = "\" is larger than 1 MiB, which no settings file needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    fs::create_directories(dir / "t/sub");
    const std::string file = dir / "t/.editorconfig";
    c.make(file);
    EditorConfig config;
    const ConfigReading reading = config.Read(dir / "t/sub/x.asm");
    EXPECT_NE(reading.error.find(c.error), std::string::npos) << reading.error;
    EXPECT_NE(reading.error.find(file), std::string::npos) << reading.error;
    EXPECT_TRUE(reading.pairs->empty());
  }
  // Just under the limit is taken.
  const TempDir dir;
  WriteFile(dir / ".editorconfig",
            "root = true\n[*]\nsasm_nest = 2\n" + std::string(kLargestEditorConfig - 40, '#'));
  EditorConfig config;
  EXPECT_EQ(Shown(*config.Read(dir / "x.asm").pairs), "sasm_nest=2\n");
}

// A settings file the user may not read is refused, as the README promises: the source is not
// laid out without the settings meant for it. Another user's unreadable file, and the run as that
// user.
TEST(EditorConfig, UnreadableFileIsAFailureNotSilence) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to run as another user";
  }
  const TempDir dir;
  support::MakeDir(dir / "t");
  WriteFile(dir / "t/.editorconfig", "root = true\n[*]\nindent_style = tab\n");
  ASSERT_EQ(::chmod((dir / "t/.editorconfig").c_str(), 0600), 0);
  WriteFile(dir / "t/a.asm", "start: mov ax, 1 ; go\n");
  ASSERT_EQ(::chmod((dir / "t/a.asm").c_str(), 0666), 0);
  const std::string before = support::ReadFile(dir / "t/a.asm").value_or("");

  const RunResult result = support::RunSasm(dir.Path(), {"-w", "t/a.asm"}, RunAs::Unprivileged);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "sasm: cannot read the .editorconfig settings of \"t/a.asm\": \"" +
                            fs::canonical(dir.Path()).string() +
                            "/t/.editorconfig\": Permission denied\n");
  EXPECT_EQ(support::ReadFile(dir / "t/a.asm"), before);
}

// A file above one that says root = true is not looked at, so another user's unreadable one there
// (in a shared folder such as /tmp) stops no run below it.
TEST(EditorConfig, NothingAboveTheRootFileIsRead) {
  if (!support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to run as another user";
  }
  const TempDir dir;
  WriteFile(dir / ".editorconfig", "[*]\nindent_style = space\n");
  ASSERT_EQ(::chmod((dir / ".editorconfig").c_str(), 0600), 0);
  support::MakeDir(dir / "t");
  WriteFile(dir / "t/.editorconfig", "root = true\n[*]\nindent_style = tab\n");
  WriteFile(dir / "t/a.asm", "start: mov ax, 1 ; go\n");
  ASSERT_EQ(::chmod((dir / "t/a.asm").c_str(), 0666), 0);

  const RunResult result = support::RunSasm(dir.Path(), {"-w", "t/a.asm"}, RunAs::Unprivileged);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(support::ReadFile(dir / "t/a.asm"), "start:\tmov\tax, 1\t\t\t; go\n");
}

// A pipe or a link to a device named .editorconfig, put there by another user in a shared folder,
// neither hangs nor spins the run: it is refused at once, for each file under it.
TEST(EditorConfig, PipeOrDeviceDoesNotHangTheRun) {
  for (const std::string kind : {"pipe", "device"}) {
    SCOPED_TRACE(kind);
    const TempDir dir;
    support::MakeDir(dir / "t");
    if (kind == "pipe") {
      ASSERT_EQ(::mkfifo((dir / "t/.editorconfig").c_str(), 0666), 0);
    } else {
      fs::create_symlink("/dev/zero", dir / "t/.editorconfig");
    }
    WriteFile(dir / "t/a.asm", "start: mov ax, 1 ; go\n");
    WriteFile(dir / "t/b.asm", "start: mov ax, 1 ; go\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-w", "t"}, std::vector<std::string>{"-noasm", "t/a.asm"}}) {
      const RunResult result = support::RunSasm(dir.Path(), args);
      EXPECT_EQ(result.status, 1) << "it ended, and failed";
      EXPECT_NE(result.err.find("/t/.editorconfig\" is not a regular file"), std::string::npos)
          << result.err;
    }
    EXPECT_FALSE(fs::exists(dir / "t/a.apr"));
  }
}

// Each settings file is read once a run, however many sources lie below it: the kernel counts the
// opens of the file while sasm --check walks a tree of them.
TEST(EditorConfig, EachFileIsReadOnceARun) {
  const TempDir dir;
  support::MakeDir(dir / "tree");
  WriteFile(dir / "tree/.editorconfig", "root = true\n[*.asm]\nsasm_nest = 2\n");
  for (int folder = 0; folder < 5; ++folder) {
    const std::string sub = dir / ("tree/f" + std::to_string(folder));
    support::MakeDir(sub);
    for (int file = 0; file < 20; ++file) {
      WriteFile(sub + "/s" + std::to_string(file) + ".asm", "start: mov ax, 1 ; go\n");
    }
  }
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir / "tree/.editorconfig").c_str(), IN_OPEN), 0);

  const RunResult result = support::RunSasm(dir.Path(), {"--check", "tree"});
  EXPECT_EQ(result.status, 1) << result.err;
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got = ::read(watch, events, sizeof events); got > 0;
       got = ::read(watch, events, sizeof events)) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  EXPECT_EQ(opens, 1) << "one read for 100 sources";
}

// A settings file near the limit with a great many keys is read once for a whole tree: forty
// sources below it cost about what one does. Read again for every source, as before, it cost
// about a second a source. Timed against the run over one source, on this machine in this test.
TEST(EditorConfig, LargeFileIsReadOncePerTree) {
  const TempDir dir;
  std::string large = "root = true\n[*]\n";
  for (int key = 0; large.size() < kLargestEditorConfig - 64; ++key) {
    large += "k" + std::to_string(key) + " = v\n";
  }
  for (const std::string tree : {"one", "forty"}) {
    support::MakeDir(dir / tree);
    WriteFile(dir / (tree + "/.editorconfig"), large);
    for (int file = 0; file < (tree == "one" ? 1 : 40); ++file) {
      WriteFile(dir / (tree + "/s" + std::to_string(file) + ".asm"), "start: mov ax, 1 ; go\n");
    }
  }
  const auto seconds = [&](const std::string& tree) {
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = support::RunSasm(dir.Path(), {"--check", tree});
    EXPECT_EQ(result.status, 1) << result.err;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The better of three runs each, against the noise of a shared machine.
  double one = 1e9;
  double forty = 1e9;
  for (int round = 0; round < 3; ++round) {
    one = std::min(one, seconds("one"));
    forty = std::min(forty, seconds("forty"));
  }
  EXPECT_LT(forty, one * 3) << "one source " << one << " s, forty " << forty << " s";
}

#ifdef VEMLO_EDITORCONFIG_LIBRARY
/// What the EditorConfig project's library gives for PATH: its pairs, or its error code.
std::string LibraryReading(const std::string& path) {
  const editorconfig_handle handle = editorconfig_handle_init();
  const int error = editorconfig_parse(path.c_str(), handle);
  std::string shown;
  if (error != 0) {
    shown = "error " + std::to_string(error > 0 ? 1 : error);
  } else {
    std::vector<ConfigPair> pairs;
    for (int i = 0; i < editorconfig_handle_get_name_value_count(handle); ++i) {
      const char* key = nullptr;
      const char* value = nullptr;
      editorconfig_handle_get_name_value(handle, i, &key, &value);
      pairs.push_back({key, value});
    }
    shown = Shown(pairs);
  }
  (void)editorconfig_handle_destroy(handle);
  return shown;
}

// Our reader and the EditorConfig project's library give the same pairs, in the same order, for
// files made at random of the parts real files use, over paths at several depths.
TEST(EditorConfig, SameAsTheEditorConfigLibrary) {
  const std::vector<std::string> globs = {
      "*",         "*.asm",       "*.{asm,inc}",   "**.asm",       "sub/*.asm",
      "/*.asm",    "**/x.asm",    "x.?sm",         "[xy].asm",     "[!x]*",
      "{x,y}*",    "n{1..9}.asm", "n{3..30}*",     "{single}.asm", "sub/**",
      "*.[a-c]sm", "X.ASM",       "{a,{b,x}}.asm", "x\\.asm",      "s*/deep/*",
  };
  const std::vector<std::string> lines = {"indent_style = Tab",
                                          "indent_size = 3",
                                          "tab_width = 5",
                                          "sasm_nest = 2",
                                          "Sasm_Case = Upper",
                                          "k = v ; note",
                                          "k = w",
                                          "indent_size = tab",
                                          "j: a#b",
                                          "unset_me = unset"};
  const std::vector<std::string> sources = {"x.asm",          "y.inc",        "n7.asm",
                                            "n12.asm",        "sub/x.asm",    "sub/deep/n5.asm",
                                            "sub/deep/X.ASM", "{single}.asm", "other/z.asm"};
  std::mt19937 random(20);
  const auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const TempDir dir;
    std::vector<ConfigFile> files;
    for (const std::string folder : {"t", "t/sub", "t/sub/deep"}) {
      if (random() % 3 == 0) {
        continue;
      }
      std::string text = random() % 4 == 0 ? "root = true\n" : "";
      for (int section = 0; section < 3; ++section) {
        text += "[" + pick(globs) + "]\n";
        for (int line = 0; line < 3; ++line) {
          text += pick(lines) + "\n";
        }
      }
      files.push_back({folder, text});
    }
    // The top file ends the search, so that files above the scratch folder play no part.
    files.insert(files.begin(), {"", "root = true\n[*]\ntop = 1\n"});
    WriteConfigs(dir, files);
    EditorConfig config;
    for (const std::string& source : sources) {
      SCOPED_TRACE(source);
      const std::string path = fs::canonical(dir.Path()).string() + "/t/" + source;
      const ConfigReading ours = config.Read(path);
      EXPECT_EQ(ours.error.empty() ? Shown(*ours.pairs) : "error 1", LibraryReading(path));
    }
  }
}
#endif

}  // namespace
}  // namespace sasm::cli
