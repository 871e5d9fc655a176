#include "sasm/format.h"

#include <algorithm>
#include <vector>

#include "sasm/block.h"
#include "sasm/letter_case.h"
#include "sasm/line.h"
#include "sasm/long_line.h"
#include "sasm/reader.h"
#include "sasm/window.h"
#include "sasm/writer.h"

namespace sasm {
namespace {

/// The number of bytes of TEXT other than blanks and tabs.
std::size_t ContentOf(std::string_view text) {
  return text.size() - static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsBlank));
}

}  // namespace

struct Formatter::State {
  State(const Layout& layout_in, const Limits& limits_in)
      : layout(layout_in),
        limits(limits_in),
        reader(bytes),
        window(layout),
        long_line(layout),
        caser(layout.letter_case) {}

  /// Goes on with INPUT, a piece of the input of a bounded size.
  void Feed(std::string_view input, std::string& out);

  /// Takes the lines that have ended; LAST at the end of the input.
  void TakeLines(LineReader::Finality finality, std::string& out);

  /// Goes on with the line too long to hold that is being written; false while it goes on.
  bool GoOnWithLongLine(LineReader::Finality finality, std::string& out);

  /// Starts writing the unfinished line as it arrives once it is too long to hold.
  void CheckLongLine(std::string& out);

  /// Ends LINE: holds it, or writes it at once when it is too long to hold.
  void EndLine(const CutLine& line, std::string& out);

  /// Classifies LINE and holds it; the line above ended with END_BEFORE.
  void HoldLine(const CutLine& line, LineEnd end_before, std::string& out);

  /// Starts writing the line whose first SIZE bytes start at BEGIN as it arrives, when its
  /// beginning tells enough of it; COMPLETE when the line has ended there. True if it started.
  bool StartLongLine(Position begin, std::size_t size, bool complete, std::string& out);

  /// Lays out the held lines and lets them go.
  void Flush(std::string& out);

  /// True when the held lines reach the limits of a window.
  bool WindowFull() {
    if (lines.size() >= limits.block_lines) {
      return true;
    }
    // Until the bytes reach the limit, the content cannot.
    return held_bytes - BytesOf(lines.back().line_end).size() >= limits.block_bytes &&
           ContentFull();
  }

  /// True when the content of the held lines reaches the limit of a block.
  bool ContentFull();

  /// Changes the case of the words of the line of INFO, the SIZE bytes from BEGIN, in place, when
  /// a case is set. HEAD_ONLY when it is the beginning of a line too long to hold.
  void ChangeCase(Position begin, std::size_t size, const LineInfo& info, bool head_only);

  Layout layout;
  Limits limits;
  const Bytes& bytes = Bytes::Best();
  LineReader reader;
  LineContext context;
  Carry carry;
  WindowLayout window;
  LongLine long_line;
  LetterCaser caser;
  std::vector<HeldLine> lines;    // the held lines
  std::size_t held_bytes = 0;     // of the held lines, with their line ends
  std::size_t counted = 0;        // of the unfinished line, how much line_content counts
  std::size_t line_content = 0;   // bytes other than blanks and tabs in it
  std::size_t counted_lines = 0;  // of the held lines, how many held_content counts
  std::size_t held_content = 0;
  bool long_line_is_padding = false;  // the line being written as it arrives starts as padding
  std::size_t next_try = 0;  // the unfinished line's size at which StartLongLine() tries again
  bool after_blank = false;  // the line held last was blank
  LineEnd last_end = LineEnd::kLf;
};

void Formatter::State::Feed(std::string_view input, std::string& out) {
  reader.Release(lines.empty() ? reader.LineStart() : lines.front().begin);
  reader.Append(input);
  TakeLines(LineReader::kMore, out);
  if (!long_line.Active() && !reader.CrPending()) {
    CheckLongLine(out);
  }
}

void Formatter::State::TakeLines(LineReader::Finality finality, std::string& out) {
  if (long_line.Active() && !GoOnWithLongLine(finality, out)) {
    return;
  }
  for (CutLine line; reader.Next(line, finality);) {
    EndLine(line, out);
  }
}

bool Formatter::State::GoOnWithLongLine(LineReader::Finality finality, std::string& out) {
  CutLine line;
  if (reader.Next(line, finality)) {
    long_line.Feed(reader.Text(line.begin, line.size), carry, out);
    last_end = line.end;
    long_line.End(BytesOf(last_end), context, carry, out);
    return true;
  }
  // What is known to hold no line end goes out as it arrives.
  const Position start = reader.LineStart();
  const Position searched = reader.Searched();
  long_line.Feed(reader.Text(start, static_cast<std::size_t>(searched - start)), carry, out);
  reader.SkipTo(searched);
  return false;
}

void Formatter::State::CheckLongLine(std::string& out) {
  const std::string_view unfinished = reader.From(reader.LineStart());
  const std::size_t size = unfinished.size();
  if (size > limits.long_line) {
    line_content += ContentOf(unfinished.substr(counted));
    counted = size;
    if ((line_content > limits.long_line || size >= kMaxHeldLine) && size >= next_try &&
        StartLongLine(reader.LineStart(), size, false, out)) {
      reader.SkipTo(reader.End());
    }
  }
}

bool Formatter::State::StartLongLine(Position begin, std::size_t size, bool complete,
                                     std::string& out) {
  const std::string_view head = reader.Text(begin, size);
  LineInfo info;
  const Continues above = context.continues;
  // The lines above go first, whatever this one turns out to be, long it is: in a structure they
  // leave open, its words are read as a field's, as far as its beginning can tell.
  Flush(out);
  context.in_structure = window.InStructure();
  const bool described = DescribeHead(LineBytes(head), complete, context, layout.tab_width, info);
  context.in_structure = false;
  if (!described) {
    if (head.size() < kMaxHeldLine) {
      next_try = head.size() * 2;  // a word of this size at the start: wait for much more of it
      return false;
    }
    info = LineInfo{};
    info.kind = LineKind::kBinary;  // a word this long is no source: copied as it is
    context.continues = Continues::kNo;
  }
  long_line_is_padding = StartsPadding(head);
  // Its words change case as the levels read it: in a structure, as a field.
  const Column indent =
      window.LongLineIndent(head, info, context.ideal, above == Continues::kComma);
  ChangeCase(begin, size, info, true);
  after_blank = false;
  long_line.Begin(reader.Text(begin, size), complete, info, context, indent, carry, out);
  counted = line_content = next_try = 0;
  return true;
}

void Formatter::State::EndLine(const CutLine& line, std::string& out) {
  const LineEnd end_before = last_end;
  last_end = line.end;
  const std::string_view text = reader.Text(line.begin, line.size);
  if ((line.size > limits.long_line &&
       line_content + ContentOf(text.substr(std::min(counted, line.size))) > limits.long_line) ||
      line.size >= kMaxHeldLine) {
    (void)StartLongLine(line.begin, line.size, true, out);
    long_line.End(BytesOf(line.end), context, carry, out);
  } else {
    HoldLine(line, end_before, out);
  }
  counted = line_content = 0;
}

void Formatter::State::HoldLine(const CutLine& line, LineEnd end_before, std::string& out) {
  const std::string_view text = reader.Text(line.begin, line.size);
  // Copied from a made one, which costs less than making each anew.
  static constexpr HeldLine kFresh{};
  HeldLine& held = lines.emplace_back(kFresh);
  held.begin = line.begin;
  held.size = line.size;
  held.line_end = line.end;
  held.end_before = end_before;
  const Continues above = context.continues;
  DescribeLine(LineBytes(text), context, layout.tab_width, held.info);
  if (StandsAlone(held.info.kind)) {
    const bool blank = held.info.kind == LineKind::kBlank ||
                       (held.info.kind == LineKind::kVerbatim && TrimRight(text).empty());
    if (blank && after_blank && layout.squeeze_blank_lines) {
      lines.pop_back();
      last_end = end_before;  // the line above stays the one before the next
      return;
    }
    after_blank = blank;
  } else {
    after_blank = false;
    held.ideal = context.ideal;
    held.after_comma = above == Continues::kComma;
    ChangeCase(line.begin, line.size, held.info, false);
  }
  held_bytes += line.size + BytesOf(line.end).size();
  if (WindowFull()) {
    Flush(out);
  }
}

void Formatter::State::ChangeCase(Position begin, std::size_t size, const LineInfo& info,
                                  bool head_only) {
  if (layout.letter_case != Layout::LetterCase::kKeep) {
    // Changed where the line is held, for the layout to read the words from there.
    caser.Change({reader.Mutable(begin), size}, info, head_only);
  }
}

bool Formatter::State::ContentFull() {
  for (; counted_lines < lines.size(); ++counted_lines) {
    const HeldLine& line = lines[counted_lines];
    held_content += ContentOf(reader.Text(line.begin, line.size));
  }
  return held_content >= limits.block_bytes;
}

void Formatter::State::Flush(std::string& out) {
  if (!lines.empty()) {
    const HeldText text(reader.From(lines.front().begin), lines.front().begin);
    window.ReadLevels(lines, text);
    if (layout.letter_case != Layout::LetterCase::kKeep) {
      // A line read again as a field changes case as a field: so it reads when formatted again.
      LetterCaser fields(layout.letter_case);
      for (const HeldLine& held : lines) {
        if (held.read_as_field) {
          fields.Change({reader.Mutable(held.begin), held.size}, held.info, false);
        }
      }
    }
    window.LayOut(lines, text, carry, out);
    lines.clear();
  }
  counted_lines = held_content = held_bytes = 0;
}

Formatter::Formatter(const Layout& layout, const Limits& limits)
    : state_(std::make_unique<State>(layout, limits)) {}

Formatter::~Formatter() = default;
Formatter::Formatter(Formatter&&) noexcept = default;
Formatter& Formatter::operator=(Formatter&&) noexcept = default;

void Formatter::Feed(std::string_view input, std::string& out) {
  // In pieces of a bounded size, so that what is held is bounded too however large INPUT is.
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  for (std::size_t at = 0; at < input.size(); at += kPiece) {
    state_->Feed(input.substr(at, kPiece), out);
  }
}

void Formatter::Finish(std::string& out) {
  State& state = *state_;
  state.TakeLines(LineReader::kLast, out);
  if (state.long_line.Active()) {
    state.long_line.Feed(state.reader.From(state.reader.LineStart()), state.carry, out);
    state.long_line.End(state.long_line_is_padding ? std::string_view() : BytesOf(state.last_end),
                        state.context, state.carry, out);
  } else if (state.reader.End() > state.reader.LineStart()) {
    const Position begin = state.reader.LineStart();
    const auto size = static_cast<std::size_t>(state.reader.End() - begin);
    // A last line without a line end gets the one before it, but for the padding that old MS-DOS
    // files end with, which stays as it is.
    const bool padding = StartsPadding(state.reader.Text(begin, size));
    state.EndLine({begin, size, padding ? LineEnd::kNone : state.last_end}, out);
  }
  state.reader.SkipTo(state.reader.End());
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
