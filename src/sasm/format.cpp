#include "sasm/format.h"

#include <vector>

#include "sasm/block.h"
#include "sasm/line.h"
#include "sasm/long_line.h"

namespace sasm {
namespace {

constexpr std::string_view kLf = "\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kCr = "\r";

/// Where the first LF or CR of TEXT stands, or npos.
std::size_t FindLineEnd(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const std::uint64_t word = LoadWord(text.data() + i);
    if ((HasByte(word, '\n') | HasByte(word, '\r')) != 0) {
      break;
    }
  }
  for (; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      return i;
    }
  }
  return std::string_view::npos;
}

/// The number of bytes of TEXT other than blanks and tabs.
std::size_t ContentOf(std::string_view text) {
  std::size_t blanks = 0;
  for (const char c : text) {
    blanks += IsBlank(c) ? 1 : 0;
  }
  return text.size() - blanks;
}

}  // namespace

struct Formatter::State {
  State(const Layout& layout_in, const Limits& limits_in)
      : layout(layout_in), limits(limits_in), block(layout), long_line(layout) {}

  /// Adds PIECE to the line that is not finished yet.
  void Take(std::string_view piece, std::string& out);

  /// Ends the unfinished line with LINE_END.
  void EndLine(std::string_view line_end, std::string& out);

  /// Starts writing the unfinished line as it arrives, when its beginning tells enough of it;
  /// COMPLETE when it has ended. True if it started.
  bool StartLongLine(bool complete, std::string& out);

  /// Lays out the held lines and lets them go; the unfinished line stays.
  void Flush(std::string& out);

  /// Writes LINE, which ends a block, with LINE_END; the line above ended with END_BEFORE.
  void WriteAlone(std::string_view line, const LineInfo& info, std::string_view line_end,
                  std::string_view end_before, std::string& out);

  /// True when the held lines reach the limits of a block.
  bool BlockFull();

  Layout layout;
  Limits limits;
  LineContext context;
  Carry carry;
  BlockLayout block;
  LongLine long_line;
  std::string text;             // the held lines, then the start of the unfinished line
  std::vector<HeldLine> lines;  // the held lines
  std::size_t line_start = 0;   // where the unfinished line starts in text
  std::size_t counted = 0;      // of the unfinished line, how much line_content counts
  std::size_t line_content = 0;
  std::size_t counted_lines = 0;  // of the held lines, how many held_content counts
  std::size_t held_content = 0;
  std::size_t next_try = 0;  // the unfinished line's size at which StartLongLine() tries again
  bool cr_pending = false;   // the last piece ended in a CR, which may start a CR LF
  std::string_view last_end = kLf;
};

void Formatter::State::Take(std::string_view piece, std::string& out) {
  if (long_line.Active()) {
    long_line.Feed(piece, carry, out);
    return;
  }
  text.append(piece);
  const std::size_t size = text.size() - line_start;
  if (size <= limits.long_line) {
    return;
  }
  line_content += ContentOf(std::string_view(text).substr(line_start + counted));
  counted = size;
  if (line_content > limits.long_line && size >= next_try) {
    (void)StartLongLine(false, out);
  }
}

bool Formatter::State::StartLongLine(bool complete, std::string& out) {
  const std::string_view head = std::string_view(text).substr(line_start);
  LineInfo info;
  if (!ClassifyHead(head, complete, context, layout.tab_width, info)) {
    next_try = head.size() * 2;  // a word of this size at the start: wait for much more of it
    return false;
  }
  Flush(out);
  long_line.Begin(text, complete, info, context, carry, out);
  text.clear();
  line_start = counted = line_content = next_try = 0;
  return true;
}

void Formatter::State::EndLine(std::string_view line_end, std::string& out) {
  const std::string_view end_before = last_end;
  last_end = line_end;
  if (!long_line.Active() && line_content > limits.long_line) {
    (void)StartLongLine(true, out);
  }
  if (long_line.Active()) {
    long_line.End(line_end, context, carry, out);
    return;
  }
  const std::string_view line = std::string_view(text).substr(line_start);
  const LineInfo info = ClassifyLine(line, context, layout.tab_width);
  switch (info.kind) {
    case LineKind::kBlank:
    case LineKind::kPageBreak:
    case LineKind::kBinary:
    case LineKind::kVerbatim:
      Flush(out);
      WriteAlone(std::string_view(text), info, line_end, end_before, out);
      text.clear();
      counted = line_content = 0;
      return;
    default:
      break;
  }
  if (info.page_break > 0) {
    Flush(out);  // a new page starts a new block
  }
  lines.push_back({line_start, text.size() - line_start, line_end, info});
  line_start = text.size();
  counted = line_content = 0;
  if (BlockFull()) {
    Flush(out);
  }
}

bool Formatter::State::BlockFull() {
  if (lines.size() >= limits.block_lines) {
    return true;
  }
  if (line_start < limits.block_bytes) {
    return false;  // the content cannot reach the limit yet
  }
  for (; counted_lines < lines.size(); ++counted_lines) {
    const HeldLine& line = lines[counted_lines];
    held_content += ContentOf(std::string_view(text).substr(line.start, line.size));
  }
  return held_content >= limits.block_bytes;
}

void Formatter::State::Flush(std::string& out) {
  if (!lines.empty()) {
    block.LayOut(text, lines, carry, out);
    lines.clear();
  }
  text.erase(0, line_start);
  line_start = counted_lines = held_content = 0;
}

void Formatter::State::WriteAlone(std::string_view line, const LineInfo& info,
                                  std::string_view line_end, std::string_view end_before,
                                  std::string& out) {
  const std::size_t start = out.size();
  switch (info.kind) {
    case LineKind::kPageBreak:
      for (const char c : line) {
        if (!IsBlank(c)) {
          out.push_back(c);
        }
      }
      break;
    case LineKind::kBinary:
      out.append(line);
      break;
    case LineKind::kVerbatim:
      out.append(TrimRight(line));
      break;
    default:
      break;
  }
  if (out.size() == start && end_before == kCr && line_end == kLf) {
    out.append(line);  // emptied, the line would join the CR above into one CR LF
  }
  out.append(line_end);
  carry.comment_input = -1;
}

Formatter::Formatter(const Layout& layout, const Limits& limits)
    : state_(std::make_unique<State>(layout, limits)) {}

Formatter::~Formatter() = default;
Formatter::Formatter(Formatter&&) noexcept = default;
Formatter& Formatter::operator=(Formatter&&) noexcept = default;

void Formatter::Feed(std::string_view input, std::string& out) {
  State& state = *state_;
  while (!input.empty()) {
    if (state.cr_pending) {
      state.cr_pending = false;
      if (input[0] == '\n') {
        state.EndLine(kCrLf, out);
        input.remove_prefix(1);
        continue;
      }
      state.EndLine(kCr, out);
    }
    const std::size_t end = FindLineEnd(input);
    if (end == std::string_view::npos) {
      state.Take(input, out);
      return;
    }
    state.Take(input.substr(0, end), out);
    if (input[end] == '\n') {
      state.EndLine(kLf, out);
      input.remove_prefix(end + 1);
    } else if (end + 1 == input.size()) {
      state.cr_pending = true;  // the next piece tells whether an LF follows
      input.remove_prefix(end + 1);
    } else if (input[end + 1] == '\n') {
      state.EndLine(kCrLf, out);
      input.remove_prefix(end + 2);
    } else {
      state.EndLine(kCr, out);
      input.remove_prefix(end + 1);
    }
  }
}

void Formatter::Finish(std::string& out) {
  State& state = *state_;
  if (state.cr_pending) {
    state.cr_pending = false;
    state.EndLine(kCr, out);
  } else if (state.long_line.Active() || state.text.size() > state.line_start) {
    // A last line without a line end gets the one before it.
    state.EndLine(state.last_end, out);
  }
  state.Flush(out);
}

std::string FormatText(std::string_view text, const Layout& layout, const Limits& limits) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  Formatter formatter(layout, limits);
  formatter.Feed(text, out);
  formatter.Finish(out);
  return out;
}

}  // namespace sasm
