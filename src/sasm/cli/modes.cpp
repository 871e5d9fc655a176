#include "sasm/cli/modes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <utility>
#include <vector>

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

/// What one file gave to report, held until its turn when files are done side by side.
struct Event {
  enum Kind { kFail, kWarn, kDiffers, kList, kMistake, kNote } kind;
  std::string gist;     // for kWarn: what makes two warnings the same
  std::string message;  // for kFail, kWarn, kMistake and kNote; the name for kList
};
using Events = std::vector<Event>;

/// Prints the failures and warnings of a run on standard error, and remembers its status. While
/// it records into a list of events, it prints nothing; Replay() then reports them in order.
class Reporter {
 public:
  /// Reports a failure: the run ends with status 1.
  void Fail(const std::string& message) {
    if (Record({Event::kFail, {}, message})) {
      return;
    }
    Print(message);
    status_ = std::max<int>(status_, kFailed);
  }
  /// A file's formatting differs, which --check answers with status 1.
  void Differs() {
    if (!Record({Event::kDiffers, {}, {}})) {
      status_ = std::max<int>(status_, kFailed);
    }
  }
  /// Reports a mistake on the command line that shows only once a file is read: status 2.
  void Mistake(const std::string& message) {
    if (!Record({Event::kMistake, {}, message})) {
      Print(message);
      status_ = kUsageError;
    }
  }
  /// Reports MESSAGE, which changes nothing of how the run ends.
  void Note(const std::string& message) {
    if (!Record({Event::kNote, {}, message})) {
      Print(message);
    }
  }
  /// Reports MESSAGE, unless a warning of the same GIST was given before in this run.
  void Warn(const std::string& gist, const std::string& message) {
    if (!Record({Event::kWarn, gist, message}) && warned_.insert(gist).second) {
      Print(message);
    }
  }
  /// Prints NAME on standard output, as -l asks.
  void List(const std::string& name) {
    if (!Record({Event::kList, {}, name}) && std::fputs((name + "\n").c_str(), stdout) < 0) {
      OutputFailed(errno);
    }
  }
  /// Reports that standard output could not be written, once.
  void OutputFailed(int error) {
    if (!output_failed_) {
      Fail("cannot write standard output: " + common::ErrorText(error));
    }
    output_failed_ = true;
  }
  /// From now on keeps what is reported, to be taken with TakeRecorded, or, when off, prints it.
  void SetRecording(bool on) { recording_ = on; }
  /// What was kept since the last call.
  Events TakeRecorded() { return std::exchange(recorded_, {}); }
  /// Reports EVENTS as if they happened now.
  void Replay(const Events& events) {
    for (const Event& event : events) {
      switch (event.kind) {
        case Event::kFail:
          Fail(event.message);
          break;
        case Event::kWarn:
          Warn(event.gist, event.message);
          break;
        case Event::kDiffers:
          Differs();
          break;
        case Event::kList:
          List(event.message);
          break;
        case Event::kMistake:
          Mistake(event.message);
          break;
        case Event::kNote:
          Note(event.message);
          break;
      }
    }
  }
  [[nodiscard]] int Status() const { return status_; }

 private:
  static void Print(const std::string& message) {
    (void)std::fputs(("sasm: " + message + "\n").c_str(), stderr);
  }
  bool Record(Event event) {
    if (!recording_) {
      return false;
    }
    recorded_.push_back(std::move(event));
    return true;
  }

  int status_ = kOk;
  bool output_failed_ = false;
  std::set<std::string> warned_;
  bool recording_ = false;
  Events recorded_;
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

std::string HoldsNul(std::string_view name) {
  return Quoted(name) +
         " holds NUL bytes before its end, as programs do and sources do not; it was not formatted";
}

/// Looks for NUL bytes in a text that arrives in pieces. Only those of the padding that old MS-DOS
/// files end with (NULs and ^Zs up to the end, with line ends between them where an editor wrote
/// its last record twice) are a source's; any other is a binary's, which must not be laid out as
/// text.
class NulCheck {
 public:
  void See(std::string_view piece) {
    while (!binary_ && !piece.empty()) {
      if (in_padding_) {
        const std::size_t end = piece.find_first_not_of(std::string_view("\0\x1A\r\n", 4));
        if (end == std::string_view::npos) {
          return;
        }
        binary_ = true;
        return;
      }
      const void* nul = std::memchr(piece.data(), '\0', piece.size());
      if (nul == nullptr) {
        return;
      }
      in_padding_ = true;
      piece.remove_prefix(static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
    }
  }
  /// Once the whole text has been seen: true if it holds a NUL before its padding.
  [[nodiscard]] bool Binary() const { return binary_; }

 private:
  bool in_padding_ = false;  // a NUL was seen, and only padding since
  bool binary_ = false;
};

/// True if TEXT holds a NUL before the padding it may end with.
bool IsBinary(std::string_view text) {
  NulCheck check;
  check.See(text);
  return check.Binary();
}

/// Reads up to a buffer's worth: how much, 0 at the end, nothing on an error (errno set).
using Reader = std::function<std::optional<std::size_t>(std::span<char>)>;
/// Takes a piece of text; false to stop.
using Sink = std::function<bool(std::string_view)>;

Reader FromFile(common::File& file) {
  // A regular file reads short only at its end: no further read is needed to find it.
  return [&file, ended = false](std::span<char> buffer) mutable -> std::optional<std::size_t> {
    if (ended) {
      return 0;
    }
    const std::optional<std::size_t> got = file.Read(buffer.data(), buffer.size());
    ended = got && *got < buffer.size();
    return got;
  };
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
enum class StreamEnd { kDone, kReadFailed, kStopped, kInterrupted, kBinary };

/// Formats what READ gives with LAYOUT and hands the formatted text to SINK, a piece at a time;
/// each piece of input goes to SEEN first. Either sink stops it by answering false. With CHECK,
/// the input is looked at for NUL bytes too, and a binary ends it with kBinary before its last
/// piece goes to SINK.
StreamEnd FormatStream(const Reader& read, const Layout& layout, const Sink& sink, const Sink& seen,
                       NulCheck* check = nullptr, std::size_t chunk = kChunk) {
  std::string buffer(chunk, '\0');
  std::string formatted;
  Formatter formatter(layout);
  for (bool first = true;; first = false) {
    // Between pieces: a text read in one piece is not worth stopping.
    if (!first && common::PendingInterrupt() != 0) {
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
    if (check != nullptr) {
      check->See(piece);
      if (check->Binary()) {
        return StreamEnd::kBinary;
      }
    }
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

StreamEnd FormatStream(const Reader& read, const Layout& layout, const Sink& sink,
                       NulCheck* check = nullptr) {
  return FormatStream(
      read, layout, sink, [](std::string_view) { return true; }, check);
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

/// Gives what is left to read to CHECK. False if it cannot be read (errno set).
bool CheckTheRest(const Reader& read, NulCheck& check, std::size_t chunk) {
  std::string buffer(chunk, '\0');
  for (;;) {
    const std::optional<std::size_t> got = read(buffer);
    if (!got) {
      return false;
    }
    if (*got == 0 || (check.See(std::string_view(buffer.data(), *got)), check.Binary())) {
      return true;
    }
  }
}

/// What comparing a file with its formatting found.
struct Compared {
  enum Result { kSame, kDiffers, kCannotRead, kBinary, kInterrupted } result = kSame;
  int error = 0;  // why it could not be read
};

/// How much to read at a time from a file of SIZE bytes: a small file in one read and one that
/// finds its end, without a buffer much larger than itself to clear.
std::size_t ChunkFor(std::uint64_t size) {
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(size + 1, 4096, kChunk));
}

/// Compares the text of IN (of SIZE bytes) with its formatting by LAYOUT, reading it once.
Compared Compare(common::File& in, std::uint64_t size, const Layout& layout) {
  Comparison comparison;
  NulCheck check;
  const std::size_t chunk = ChunkFor(size);
  const StreamEnd end = FormatStream(
      FromFile(in), layout, [&](std::string_view text) { return comparison.Formatted(text); },
      [&](std::string_view text) { return comparison.Original(text); }, &check, chunk);
  switch (end) {
    case StreamEnd::kReadFailed:
      return {Compared::kCannotRead, errno};
    case StreamEnd::kInterrupted:
      return {Compared::kInterrupted};
    case StreamEnd::kBinary:
      return {Compared::kBinary};
    case StreamEnd::kStopped:
      // It differs; the rest is only looked at for what would make it no source.
      if (!CheckTheRest(FromFile(in), check, chunk)) {
        return {Compared::kCannotRead, errno};
      }
      return {check.Binary() ? Compared::kBinary : Compared::kDiffers};
    case StreamEnd::kDone:
      break;
  }
  return {comparison.Differs() ? Compared::kDiffers : Compared::kSame};
}

/// Compares the file at PATH with its formatting by LAYOUT.
Compared CompareFileAt(const std::string& path, const Layout& layout) {
  common::FileStamp stamp;
  common::File in = common::OpenForReading(path, &stamp);
  if (!in.IsOpen()) {
    return {Compared::kCannotRead, errno};
  }
  return Compare(in, stamp.size, layout);
}

/// Runs WORK with the interrupts held, so that an interrupt never leaves a file half made, and
/// then ends the process by one that came meanwhile, as interrupted programs end. Only writing is
/// held up so: a run that reads or compares ends at once.
void WithInterruptsHeld(const std::function<void()>& work) {
  const common::HeldInterrupts held;
  work();
  if (const int interrupt = common::PendingInterrupt(); interrupt != 0) {
    common::EndByInterrupt(interrupt);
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
  void Summarize();
  void File(const std::string& path);
  void CheckSideBySide(const std::vector<std::string>& files);
  void StandardInput();
  void WriteApr(const std::string& path, const Layout& layout);
  void WriteAprOfLines(const std::string& path, const std::string& output, common::File& in,
                       common::AtomicFile& out, const Layout& layout);
  void CompareFile(const std::string& path, const Layout& layout);
  void DiffFile(const std::string& path, const Layout& layout);
  void Report(const std::string& path, const Compared& compared);
  void Differing(std::string_view name);
  void ShowDiff(std::string_view name, std::string_view before, std::string_view after);
  void WriteBack(const std::string& path, const common::FileStamp& stamp,
                 const std::function<bool(common::AtomicFile&)>& fill);
  [[nodiscard]] common::Lock Hold(const std::string& path);
  void Sweep(const std::string& path);

  const Options& options_;
  Reporter reporter_;
  std::size_t seen_ = 0;       // files and standard input taken in hand
  std::size_t differing_ = 0;  // of them, those whose formatting differs
  EditorConfig config_;
  std::map<std::shared_ptr<const std::vector<ConfigPair>>, ConfigChoices> choices_;
  std::set<std::string> swept_;  // the folders cleared of what killed runs left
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
  // Comparing only, the files of a folder are done side by side, and reported in their order.
  if (!options_.write && !options_.diff && options_.list && options_.lines.empty() &&
      walk.files.size() > 1) {
    CheckSideBySide(walk.files);
    return;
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
void Runner::Summarize() {
  const bool formats = options_.write || !options_.AnyMode();
  if (seen_ == 0 && reporter_.Status() == kOk) {
    std::string folders;
    for (const std::string& operand : options_.operands) {
      folders += (folders.empty() ? " " : ", ") + Quoted(operand);
    }
    reporter_.Note(std::string(formats ? "nothing to format" : "nothing to check") +
                   ": no .asm, .inc or .mac file in" + folders);
  }
  if (!options_.list || options_.write || differing_ == 0) {
    return;
  }
  const bool one = differing_ == 1;
  reporter_.Note(std::to_string(differing_) + (one ? " file" : " files") +
                 " would change; to format " + (one ? "it" : "them") +
                 ", run: " + WriteCommand(options_));
}

/// The layout for the file at PATH, shown as NAME: the defaults, then its .editorconfig settings,
/// then the command line's. Nothing, after saying why, when its settings cannot be read: a file
/// laid out without them would come out wrong.
std::optional<Layout> Runner::LayoutFor(const std::string& path, std::string_view name) {
  Layout layout;
  if (options_.use_config && !path.empty()) {
    const ConfigReading reading = config_.Read(path);
    if (!reading.error.empty()) {
      reporter_.Fail("cannot read the .editorconfig settings of " + Quoted(name) + ": " +
                     reading.error);
      return std::nullopt;
    }
    // Worked out once for each list of pairs: the sources of a folder mostly share one.
    auto chosen_at = choices_.find(reading.pairs);
    if (chosen_at == choices_.end()) {
      chosen_at = choices_.emplace(reading.pairs, ChoicesFrom(*reading.pairs)).first;
    }
    const ConfigChoices& chosen = chosen_at->second;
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

/// Compares FILES on every core, and reports each in its turn, as one after another would.
void Runner::CheckSideBySide(const std::vector<std::string>& files) {
  seen_ += files.size();
  struct Done {
    Compared compared;
    std::exception_ptr failure;
  };
  // This thread works out the layouts (the settings are read once a folder), and what they give to
  // report waits for its file's turn; the workers compare each file once its layout is there.
  std::vector<Events> reports(files.size());
  std::vector<std::optional<Layout>> layouts(files.size());
  std::vector<Done> done(files.size());
  // A mutex and a condition variable, not atomic waits: MinGW's library lost wake-ups of those,
  // and a folder check under Windows hung now and then.
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t ready = 0;                        // layouts handed over, under the mutex
  std::vector<char> finished(files.size(), 0);  // under the mutex
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready > i; });
      }
      try {
        if (layouts[i]) {
          done[i].compared = CompareFileAt(files[i], *layouts[i]);
        }
      } catch (...) {
        done[i].failure = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex);
        finished[i] = 1;
      }
      changed.notify_all();
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::jthread> workers;
  for (std::size_t i = 0; i < std::min<std::size_t>(cores, files.size()); ++i) {
    workers.emplace_back(work);
  }
  constexpr std::size_t kBatch = 64;  // layouts handed over at a time
  reporter_.SetRecording(true);
  for (std::size_t i = 0; i < files.size(); ++i) {
    layouts[i] = LayoutFor(files[i], files[i]);
    reports[i] = reporter_.TakeRecorded();
    if ((i + 1) % kBatch == 0 || i + 1 == files.size()) {
      {
        const std::lock_guard lock(mutex);
        ready = i + 1;
      }
      changed.notify_all();
    }
  }
  reporter_.SetRecording(false);

  std::exception_ptr failure;
  for (std::size_t i = 0; i < files.size(); ++i) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return finished[i] != 0; });
    }
    reporter_.Replay(reports[i]);
    if (done[i].failure) {
      failure = failure ? failure : done[i].failure;
    } else if (layouts[i]) {
      Report(files[i], done[i].compared);
    }
  }
  workers.clear();
  if (failure) {
    std::rethrow_exception(failure);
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
    reporter_.Note("nothing to check: no file was named, and standard input was empty");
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

/// Removes, once a run, what killed runs left in the folder of PATH, where this run writes.
void Runner::Sweep(const std::string& path) {
  std::string folder = path.substr(0, common::FolderLength(path));
  if (swept_.insert(folder).second) {
    (void)common::RemoveStaleTemporaries(folder);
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
  Sweep(output);
  WithInterruptsHeld([&] {
    common::AtomicFile out(output, path);
    if (!out.IsOpen()) {
      reporter_.Fail(CannotWrite(output, errno));
      return;
    }
    if (!options_.lines.empty()) {
      WriteAprOfLines(path, output, in, out, layout);
      return;
    }
    NulCheck check;
    const StreamEnd end = FormatStream(
        FromFile(in), layout, [&out](std::string_view text) { return out.Write(text); }, &check);
    if (end == StreamEnd::kReadFailed) {
      reporter_.Fail(CannotRead(path, errno));
    } else if (end == StreamEnd::kBinary) {
      reporter_.Fail(HoldsNul(path));
    } else if (end == StreamEnd::kStopped || (end == StreamEnd::kDone && !out.Commit())) {
      reporter_.Fail(CannotWrite(output, errno));
    }
  });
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
  if (IsBinary(*text)) {
    reporter_.Fail(HoldsNul(path));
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
  if (options_.list) {
    reporter_.List(std::string(name));
  }
}

/// Reports what comparing the file at PATH found.
void Runner::Report(const std::string& path, const Compared& compared) {
  switch (compared.result) {
    case Compared::kCannotRead:
      reporter_.Fail(CannotRead(path, compared.error));
      break;
    case Compared::kBinary:
      reporter_.Fail(HoldsNul(path));
      break;
    case Compared::kDiffers:
      Differing(path);
      break;
    case Compared::kSame:
    case Compared::kInterrupted:
      break;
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

/// With -w, the file at PATH held against other runs that write it, as vemlo holds its sources,
/// saying so when another holds it long; without -w, nothing is held.
common::Lock Runner::Hold(const std::string& path) {
  if (!options_.write) {
    return {};
  }
  return common::LockExclusively(path, [&path, this] {
    reporter_.Warn("held " + path,
                   Quoted(path) + " is held by another program; waiting until it lets go of it");
  });
}

/// The file at PATH with its formatting compared as it is read, and written back if it differs
/// and -w asks for it: a file that would not change is not written.
void Runner::CompareFile(const std::string& path, const Layout& layout) {
  const common::Lock lock = Hold(path);
  if (lock.interrupted_by != 0) {
    return;
  }
  common::File in = common::OpenForReading(path);
  const std::optional<common::FileStamp> stamp = in.IsOpen() ? in.Stamp() : std::nullopt;
  if (!stamp) {
    reporter_.Fail(CannotRead(path, errno));
    return;
  }
  const Compared compared = Compare(in, stamp->size, layout);
  Report(path, compared);
  if (compared.result != Compared::kDiffers || !options_.write) {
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
  const common::Lock lock = Hold(path);
  if (lock.interrupted_by != 0) {
    return;
  }
  common::File in = common::OpenForReading(path);
  const std::optional<common::FileStamp> stamp = in.IsOpen() ? in.Stamp() : std::nullopt;
  const std::optional<std::string> text = stamp ? ReadAll(FromFile(in)) : std::nullopt;
  if (!text || !in.Close()) {
    reporter_.Fail(CannotRead(path, errno));
    return;
  }
  if (IsBinary(*text)) {
    reporter_.Fail(HoldsNul(path));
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
  Sweep(path);
  WithInterruptsHeld([&] {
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
  });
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
