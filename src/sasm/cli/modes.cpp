#include "sasm/cli/modes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <set>
#include <span>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/platform.h"
#include "sasm/cli/diff.h"
#include "sasm/cli/files.h"
#include "sasm/cli/lines.h"
#include "sasm/format.h"

namespace sasm::cli {
namespace {

/// How much is read at a time, and how much formatted text gathers before it is written.
constexpr std::size_t kChunk = std::size_t{64} * 1024;

constexpr std::string_view kStandardInputName = "<standard input>";

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

/// Prints the failures and warnings of a run on standard error, and remembers its status.
class Reporter {
 public:
  /// Reports a failure: the run ends with status 1.
  void Fail(const std::string& message) {
    Print(message);
    status_ = std::max<int>(status_, kFailed);
  }
  /// A file's formatting differs, which --check answers with status 1.
  void Differs() { status_ = std::max<int>(status_, kFailed); }
  /// Reports a mistake on the command line that shows only once a file is read: status 2.
  void Mistake(const std::string& message) {
    Print(message);
    status_ = kUsageError;
  }
  /// Reports MESSAGE, which changes nothing of how the run ends.
  static void Note(const std::string& message) { Print(message); }
  /// Reports MESSAGE, unless a warning of the same GIST was given before in this run.
  void Warn(const std::string& gist, const std::string& message) {
    if (warned_.insert(gist).second) {
      Print(message);
    }
  }
  /// Reports that standard output could not be written, once.
  void OutputFailed(int error) {
    if (!output_failed_) {
      Fail("cannot write standard output: " + common::ErrorText(error));
    }
    output_failed_ = true;
  }
  [[nodiscard]] int Status() const { return status_; }

 private:
  static void Print(const std::string& message) {
    (void)std::fputs(("sasm: " + message + "\n").c_str(), stderr);
  }

  int status_ = kOk;
  bool output_failed_ = false;
  std::set<std::string> warned_;
};

/// Why a file could not be read, in words.
std::string ReadFailure(int error) {
  return error == EINVAL ? "not a regular file" : common::ErrorText(error);
}

std::string CannotRead(std::string_view name, int error) {
  return "cannot read " + Quoted(name) + ": " + ReadFailure(error);
}

std::string CannotWrite(std::string_view name, int error) {
  return "cannot write " + Quoted(name) + ": " + common::ErrorText(error);
}

/// Reads up to a buffer's worth: how much, 0 at the end, nothing on an error (errno set).
using Reader = std::function<std::optional<std::size_t>(std::span<char>)>;
/// Takes a piece of text; false to stop.
using Sink = std::function<bool(std::string_view)>;

Reader FromFile(common::File& file) {
  return [&file](std::span<char> buffer) { return file.Read(buffer.data(), buffer.size()); };
}

std::optional<std::size_t> ReadStandardInput(std::span<char> buffer) {
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
  if (got == 0 && std::ferror(stdin) != 0) {
    return std::nullopt;
  }
  return got;
}

bool WriteStandardOutput(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

/// How FormatStream ended.
enum class StreamEnd { kDone, kReadFailed, kStopped, kInterrupted };

/// Formats what READ gives with LAYOUT and hands the formatted text to SINK, a piece at a time;
/// each piece of input goes to SEEN first. Either sink stops it by answering false.
StreamEnd FormatStream(const Reader& read, const Layout& layout, const Sink& sink,
                       const Sink& seen) {
  std::string buffer(kChunk, '\0');
  std::string formatted;
  Formatter formatter(layout);
  for (;;) {
    if (common::PendingInterrupt() != 0) {
      return StreamEnd::kInterrupted;
    }
    const std::optional<std::size_t> got = read(buffer);
    if (!got) {
      return StreamEnd::kReadFailed;
    }
    if (*got == 0) {
      break;
    }
    const std::string_view piece(buffer.data(), *got);
    if (!seen(piece)) {
      return StreamEnd::kStopped;
    }
    formatter.Feed(piece, formatted);
    if (formatted.size() >= kChunk) {
      if (!sink(formatted)) {
        return StreamEnd::kStopped;
      }
      formatted.clear();
    }
  }
  formatter.Finish(formatted);
  return sink(formatted) ? StreamEnd::kDone : StreamEnd::kStopped;
}

StreamEnd FormatStream(const Reader& read, const Layout& layout, const Sink& sink) {
  return FormatStream(read, layout, sink, [](std::string_view) { return true; });
}

/// Compares a text with its formatted form as both arrive in pieces, holding only what one has
/// and the other has not reached yet.
class Comparison {
 public:
  bool Original(std::string_view piece) { return Add(original_, piece); }
  bool Formatted(std::string_view piece) { return Add(formatted_, piece); }
  /// Once both have arrived whole: true if they differ.
  [[nodiscard]] bool Differs() const {
    return differs_ || !original_.empty() || !formatted_.empty();
  }

 private:
  bool Add(std::string& to, std::string_view piece) {
    if (differs_) {
      return false;
    }
    to += piece;
    const std::size_t both = std::min(original_.size(), formatted_.size());
    if (original_.compare(0, both, formatted_, 0, both) != 0) {
      differs_ = true;
      original_.clear();
      formatted_.clear();
      return false;
    }
    original_.erase(0, both);
    formatted_.erase(0, both);
    return true;
  }

  std::string original_;
  std::string formatted_;
  bool differs_ = false;
};

/// All that is left to read of FILE, or nothing (errno set).
std::optional<std::string> ReadAll(const Reader& read) {
  std::string text;
  std::string buffer(kChunk, '\0');
  for (;;) {
    const std::optional<std::size_t> got = read(buffer);
    if (!got) {
      return std::nullopt;
    }
    if (*got == 0) {
      return text;
    }
    text.append(buffer.data(), *got);
  }
}

/// One run: the options and what has happened so far.
class Runner {
 public:
  explicit Runner(const Options& options) : options_(options) {}

  void Operand(const std::string& operand);
  void Finish();
  [[nodiscard]] int Status() const { return reporter_.Status(); }

 private:
  std::optional<Layout> LayoutFor(const std::string& path, std::string_view name);
  std::optional<std::string> Formatted(std::string_view name, std::string_view text,
                                       const Layout& layout);
  void Summarize() const;
  void File(const std::string& path);
  void StandardInput();
  void WriteApr(const std::string& path, const Layout& layout);
  void WriteAprOfLines(const std::string& path, const std::string& output, common::File& in,
                       common::AtomicFile& out, const Layout& layout);
  void CompareFile(const std::string& path, const Layout& layout);
  void DiffFile(const std::string& path, const Layout& layout);
  void Differing(std::string_view name);
  void ShowDiff(std::string_view name, std::string_view before, std::string_view after);
  void WriteBack(const std::string& path, const common::FileStamp& stamp,
                 const std::function<bool(common::AtomicFile&)>& fill);

  const Options& options_;
  Reporter reporter_;
  std::size_t seen_ = 0;       // files and standard input taken in hand
  std::size_t differing_ = 0;  // of them, those whose formatting differs
};

void Runner::Operand(const std::string& operand) {
  if (operand == kStandardInput) {
    StandardInput();
    return;
  }
  if (!IsFolder(operand)) {
    File(operand);
    return;
  }
  const Walk walk = WalkFolder(operand);
  for (const Walk::Failure& failure : walk.failures) {
    reporter_.Fail("cannot read " + Quoted(failure.path) + ": " + failure.reason);
  }
  for (const std::string& file : walk.files) {
    if (common::PendingInterrupt() != 0) {
      return;
    }
    File(file);
  }
}

void Runner::Finish() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    reporter_.OutputFailed(errno);
  }
  Summarize();
}

/// After the names that -l and --check print, how many and the command that formats them; and
/// when no file at all was found to work on, says so.
void Runner::Summarize() const {
  const bool formats = options_.write || !options_.AnyMode();
  if (seen_ == 0 && reporter_.Status() == kOk) {
    std::string folders;
    for (const std::string& operand : options_.operands) {
      folders += (folders.empty() ? " " : ", ") + Quoted(operand);
    }
    Reporter::Note(std::string(formats ? "nothing to format" : "nothing to check") +
                   ": no .asm, .inc or .mac file in" + folders);
  }
  if (!options_.list || options_.write || differing_ == 0) {
    return;
  }
  const bool one = differing_ == 1;
  Reporter::Note(std::to_string(differing_) + (one ? " file" : " files") +
                 " would change; to format " + (one ? "it" : "them") +
                 ", run: " + WriteCommand(options_));
}

/// The layout for the file at PATH, shown as NAME: the defaults, then its .editorconfig settings,
/// then the command line's. Nothing, after saying why, when its settings cannot be read: a file
/// laid out without them would come out wrong.
std::optional<Layout> Runner::LayoutFor(const std::string& path, std::string_view name) {
  Layout layout;
  if (options_.use_config && !path.empty()) {
    const ConfigReading reading = ReadEditorConfig(path);
    if (!reading.error.empty()) {
      reporter_.Fail("cannot read the .editorconfig settings of " + Quoted(name) + ": " +
                     reading.error);
      return std::nullopt;
    }
    const ConfigChoices chosen = ChoicesFrom(reading.pairs);
    for (const std::string& warning : chosen.warnings) {
      reporter_.Warn(warning, Quoted(name) + ": .editorconfig: " + warning);
    }
    layout = chosen.choices.Over(layout);
  }
  return options_.choices.Over(layout);
}

/// The formatted text of TEXT, the whole of NAME; with --lines, only the lines it names change.
/// Nothing, after saying why, when a range does not fit the text: the file is then left alone.
std::optional<std::string> Runner::Formatted(std::string_view name, std::string_view text,
                                             const Layout& layout) {
  if (options_.lines.empty()) {
    return FormatText(text, layout);
  }
  if (const auto mistake = RangesMistake(options_.lines, CountLines(text), name)) {
    reporter_.Mistake(*mistake);
    return std::nullopt;
  }
  std::optional<std::string> changed = ChangeOnly(text, FormatText(text, layout), options_.lines);
  if (!changed) {
    reporter_.Fail("cannot match the lines of " + Quoted(name) +
                   " with its formatted lines; it was left as it was");
  }
  return changed;
}

void Runner::File(const std::string& path) {
  ++seen_;
  const std::optional<Layout> layout = LayoutFor(path, path);
  if (!layout) {
    return;
  }
  if (!options_.AnyMode()) {
    WriteApr(path, *layout);
  } else if (options_.diff || !options_.lines.empty()) {
    DiffFile(path, *layout);
  } else {
    CompareFile(path, *layout);
  }
}

void Runner::StandardInput() {
  ++seen_;
  const std::string name(options_.stdin_name.value_or(std::string(kStandardInputName)));
  const std::optional<Layout> layout = LayoutFor(options_.stdin_name.value_or(""), name);
  if (!layout) {
    return;
  }
  common::UseBinaryMode(stdin);
  if (!options_.AnyMode() && options_.lines.empty()) {
    common::UseBinaryMode(stdout);
    const StreamEnd end = FormatStream(ReadStandardInput, *layout, WriteStandardOutput);
    if (end == StreamEnd::kReadFailed) {
      reporter_.Fail("cannot read standard input: " + common::ErrorText(errno));
    } else if (end == StreamEnd::kStopped) {
      reporter_.OutputFailed(errno);
    }
    return;
  }
  const std::optional<std::string> text = ReadAll(ReadStandardInput);
  if (!text) {
    reporter_.Fail("cannot read standard input: " + common::ErrorText(errno));
    return;
  }
  if (options_.stdin_implied && options_.AnyMode() && text->empty()) {
    // Most likely a check run where no terminal was there to stop it, as in CI.
    Reporter::Note("nothing to check: no file was named, and standard input was empty");
    return;
  }
  const std::optional<std::string> formatted = Formatted(name, *text, *layout);
  if (!formatted) {
    return;
  }
  if (!options_.AnyMode()) {
    common::UseBinaryMode(stdout);
    if (!WriteStandardOutput(*formatted)) {
      reporter_.OutputFailed(errno);
    }
  } else if (*formatted != *text) {
    Differing(name);
    ShowDiff(name, *text, *formatted);
  }
}

/// Writes the formatted text of PATH to its stem plus ".apr", whole or not at all.
void Runner::WriteApr(const std::string& path, const Layout& layout) {
  const std::string output = std::string(common::Stem(path)) + ".apr";
  // Only a regular file: a pipe or a device could block, or change as it is read.
  common::File in = common::OpenForReading(path);
  if (!in.IsOpen()) {
    reporter_.Fail(CannotRead(path, errno));
    return;
  }
  common::AtomicFile out(output, path);
  if (!out.IsOpen()) {
    reporter_.Fail(CannotWrite(output, errno));
    return;
  }
  if (!options_.lines.empty()) {
    WriteAprOfLines(path, output, in, out, layout);
    return;
  }
  const StreamEnd end =
      FormatStream(FromFile(in), layout, [&out](std::string_view text) { return out.Write(text); });
  if (end == StreamEnd::kReadFailed) {
    reporter_.Fail(CannotRead(path, errno));
  } else if (end == StreamEnd::kStopped || (end == StreamEnd::kDone && !out.Commit())) {
    reporter_.Fail(CannotWrite(output, errno));
  }
}

/// With --lines, writes to OUT, the file OUTPUT, the text of PATH, read whole from IN, with those
/// lines formatted.
void Runner::WriteAprOfLines(const std::string& path, const std::string& output, common::File& in,
                             common::AtomicFile& out, const Layout& layout) {
  const std::optional<std::string> text = ReadAll(FromFile(in));
  if (!text) {
    reporter_.Fail(CannotRead(path, errno));
    return;
  }
  const std::optional<std::string> formatted = Formatted(path, *text, layout);
  if (formatted && (!out.Write(*formatted) || !out.Commit())) {
    reporter_.Fail(CannotWrite(output, errno));
  }
}

/// Says that the formatting of NAME differs, as -l and --check ask.
void Runner::Differing(std::string_view name) {
  ++differing_;
  if (options_.check) {
    reporter_.Differs();
  }
  if (options_.list && std::fputs((std::string(name) + "\n").c_str(), stdout) < 0) {
    reporter_.OutputFailed(errno);
  }
}

/// With -d, prints the diff that turns BEFORE, the text of NAME, into AFTER.
void Runner::ShowDiff(std::string_view name, std::string_view before, std::string_view after) {
  if (!options_.diff) {
    return;
  }
  // The lines keep their own line ends.
  common::UseBinaryMode(stdout);
  const DiffName kind = name == kStandardInputName ? DiffName::kLabel : DiffName::kFile;
  if (!WriteStandardOutput(UnifiedDiff(name, before, after, kind))) {
    reporter_.OutputFailed(errno);
  }
}

/// The file at PATH with its formatting compared as it is read, and written back if it differs
/// and -w asks for it: a file that would not change is not written.
void Runner::CompareFile(const std::string& path, const Layout& layout) {
  common::File in = common::OpenForReading(path);
  const std::optional<common::FileStamp> stamp = in.IsOpen() ? in.Stamp() : std::nullopt;
  if (!stamp) {
    reporter_.Fail(CannotRead(path, errno));
    return;
  }
  Comparison comparison;
  const StreamEnd end = FormatStream(
      FromFile(in), layout, [&](std::string_view text) { return comparison.Formatted(text); },
      [&](std::string_view text) { return comparison.Original(text); });
  if (end == StreamEnd::kReadFailed) {
    reporter_.Fail(CannotRead(path, errno));
  }
  if (end == StreamEnd::kReadFailed || end == StreamEnd::kInterrupted || !comparison.Differs()) {
    return;
  }
  Differing(path);
  if (!options_.write) {
    return;
  }
  WriteBack(path, *stamp, [&](common::AtomicFile& out) {
    if (!in.Rewind()) {
      reporter_.Fail(CannotRead(path, errno));
      return false;
    }
    const StreamEnd written = FormatStream(
        FromFile(in), layout, [&out](std::string_view text) { return out.Write(text); });
    if (written == StreamEnd::kReadFailed) {
      reporter_.Fail(CannotRead(path, errno));
    } else if (written == StreamEnd::kStopped) {
      reporter_.Fail(CannotWrite(path, errno));
    }
    // Closed before the replace: Windows replaces no file that is open.
    return written == StreamEnd::kDone && in.Close();
  });
}

/// The file at PATH, read whole, for -d and --lines: its name listed, its diff, and with -w the
/// formatted text written back.
void Runner::DiffFile(const std::string& path, const Layout& layout) {
  common::File in = common::OpenForReading(path);
  const std::optional<common::FileStamp> stamp = in.IsOpen() ? in.Stamp() : std::nullopt;
  const std::optional<std::string> text = stamp ? ReadAll(FromFile(in)) : std::nullopt;
  if (!text || !in.Close()) {
    reporter_.Fail(CannotRead(path, errno));
    return;
  }
  const std::optional<std::string> formatted = Formatted(path, *text, layout);
  if (!formatted || *formatted == *text) {
    return;
  }
  Differing(path);
  ShowDiff(path, *text, *formatted);
  if (options_.write) {
    WriteBack(path, *stamp, [&](common::AtomicFile& out) {
      if (!out.Write(*formatted)) {
        reporter_.Fail(CannotWrite(path, errno));
        return false;
      }
      return true;
    });
  }
}

/// Puts the text that FILL writes in the place of the file at PATH, which must still be the file
/// STAMP describes, keeping all of it but its text, as vemlo's move-back does. FILL reports its
/// own failures.
void Runner::WriteBack(const std::string& path, const common::FileStamp& stamp,
                       const std::function<bool(common::AtomicFile&)>& fill) {
  common::AtomicFile out(path, path);
  if (!out.IsOpen()) {
    reporter_.Fail(CannotWrite(path, errno));
    return;
  }
  if (!fill(out) || common::PendingInterrupt() != 0) {
    return;
  }
  const common::ReplaceOutcome outcome = out.CommitReplacing(stamp);
  if (outcome.result == common::ReplaceResult::TargetChanged) {
    reporter_.Fail(Quoted(path) + " changed while it was being formatted; it was left as it was");
  } else if (outcome.result == common::ReplaceResult::Failed) {
    reporter_.Fail("cannot write " + Quoted(path) + ": " + outcome.reason);
  }
}

}  // namespace

bool WritesFiles(const Options& options) {
  const bool files =
      std::any_of(options.operands.begin(), options.operands.end(),
                  [](const std::string& operand) { return operand != kStandardInput; });
  return files && (options.write || !options.AnyMode());
}

RunEnd Run(const Options& options) {
  if (options.assemble && !options.AnyMode() && WritesFiles(options)) {
    (void)std::fputs(
        "sasm: note: sasm formats only and never assembles; -noasm says so and silences "
        "this note\n",
        stderr);
  }
  Runner runner(options);
  for (const std::string& operand : options.operands) {
    runner.Operand(operand);
    if (const int interrupt = common::PendingInterrupt(); interrupt != 0) {
      return RunEnd{kFailed, interrupt};
    }
  }
  runner.Finish();
  return RunEnd{runner.Status(), 0};
}

}  // namespace sasm::cli
