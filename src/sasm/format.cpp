#include "sasm/format.h"

#include <algorithm>
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sasm/block.h"
#include "sasm/letter_case.h"
#include "sasm/line.h"
#include "sasm/long_line.h"
#include "sasm/window.h"
#include "sasm/writer.h"

namespace sasm {
namespace {

constexpr std::string_view kLf = "\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kCr = "\r";

/// The line end that starts at TEXT[AT]: an LF, or a CR that is not the last byte of TEXT.
std::string_view LineEndAt(std::string_view text, std::size_t at) {
  if (text[at] == '\n') {
    return kLf;
  }
  return text[at + 1] == '\n' ? kCrLf : kCr;
}

/// Where the first LF or CR of TEXT stands, or npos.
std::size_t FindLineEnd(std::string_view text) {
  const std::size_t lf = text.find('\n');
  const std::size_t cr = text.substr(0, lf).find('\r');
  return cr != std::string_view::npos ? cr : lf;
}

/// Where the first LF of TEXT from FROM on stands, or npos. Most lines are short: sixteen bytes
/// compared at once inline cost less than a call to search.
std::size_t FindLf(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; from + 16 <= text.size(); from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    if (found != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
#endif
  return text.find('\n', from);
}

/// Finds the line ends of a text one after another: the LFs one by one, and the CRs, rarer, with
/// a search that is done again only once the line ends pass the last CR found.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text) : text_(text) {}

  /// Where the first LF or CR from FROM on stands, or npos.
  std::size_t Next(std::size_t from) {
    if (cr_ < from || !searched_) {
      cr_ = text_.find('\r', from);
      searched_ = true;
    }
    return std::min(FindLf(text_, from), cr_);
  }

 private:
  std::string_view text_;
  std::size_t cr_ = 0;  // the first CR at or after the last search, until passed
  bool searched_ = false;
};

/// The number of bytes of TEXT other than blanks and tabs.
std::size_t ContentOf(std::string_view text) {
  return text.size() - static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsBlank));
}

}  // namespace

struct Formatter::State {
  State(const Layout& layout_in, const Limits& limits_in)
      : layout(layout_in),
        limits(limits_in),
        window(layout),
        long_line(layout),
        caser(layout.letter_case) {}

  /// Goes on with INPUT of the input.
  void Feed(std::string_view input, std::string& out);

  /// Takes INPUT in: its lines are held, laid out or written as they end.
  void Take(std::string_view input, std::string& out);

  /// Ends the lines of Source() from SCAN on; true when it ends in a CR that the next piece
  /// may turn into a CR LF.
  bool Cut(std::size_t scan, std::string& out);

  /// Starts writing the unfinished line as it arrives once it is too long to hold.
  void CheckLongLine(std::string& out);

  /// Where the held lines and the unfinished one lie: in text, or in the piece cut in place.
  [[nodiscard]] std::string_view Source() const { return source; }

  /// Appends BYTES to text, where the first IN_TEXT held lines lie, and finds them again if text
  /// moves.
  void AppendText(std::string_view bytes) { AppendText(bytes, lines.size()); }
  void AppendText(std::string_view bytes, std::size_t in_text);

  /// Keeps in text only the held lines and the unfinished line, from the piece too.
  void Keep();

  /// Notes where the first COUNT held lines lie in text, LESS bytes further down, before a change
  /// that may move text; FindLines() finds them there again after it.
  void NoteLines(std::size_t count, std::size_t less);
  void FindLines(std::size_t count);

  /// Ends the line from line_start to END of Source() with LINE_END.
  void EndLine(std::size_t end, std::string_view line_end, std::string& out);

  /// Classifies the line from line_start to END of Source() and holds it; the line above ended with
  /// END_BEFORE.
  void HoldLine(std::size_t end, std::string_view line_end, std::string_view end_before,
                std::string& out);

  /// Starts writing the line from line_start to END of Source() as it arrives, when its beginning
  /// tells enough of it; COMPLETE when the line has ended there. True if it started.
  bool StartLongLine(std::size_t end, bool complete, std::string& out);

  /// Lays out the held lines and lets them go.
  void Flush(std::string& out);

  /// True when the held lines reach the limits of a window.
  bool WindowFull() {
    if (lines.size() >= limits.block_lines) {
      return true;
    }
    // Until the bytes reach the limit, the content cannot.
    return held_bytes - lines.back().line_end.size() >= limits.block_bytes && ContentFull();
  }

  /// True when the content of the held lines reaches the limit of a block.
  bool ContentFull();

  /// Changes the case of the words of LINE, of which INFO tells, in place, when a case is set.
  /// HEAD_ONLY when LINE is the beginning of a line too long to hold.
  void ChangeCase(std::string_view line, const LineInfo& info, bool head_only);

  Layout layout;
  Limits limits;
  LineContext context;
  Carry carry;
  WindowLayout window;
  LongLine long_line;
  LetterCaser caser;
  std::string text;  // what is not written yet between pieces: held lines, then the unfinished one
  std::string_view source;      // text, or the piece whose lines are cut in place while in_piece
  bool in_piece = false;        // the lines after the first text_lines ones lie in the piece
  std::size_t text_lines = 0;   // while in_piece, of the held lines the first ones, in text
  std::vector<HeldLine> lines;  // the held lines
  std::vector<std::size_t> offsets;  // of the held lines in text, while it is cut down
  std::size_t held_bytes = 0;        // of the held lines, with their line ends
  std::size_t line_start = 0;        // where the unfinished line starts in Source()
  std::size_t counted = 0;           // of the unfinished line, how much line_content counts
  std::size_t line_content = 0;      // bytes other than blanks and tabs in it
  std::size_t counted_lines = 0;     // of the held lines, how many held_content counts
  std::size_t held_content = 0;
  std::size_t next_try = 0;  // the unfinished line's size at which StartLongLine() tries again
  bool cr_pending = false;   // text ends in a CR, which may start a CR LF
  bool after_blank = false;  // the line held last was blank
  std::string_view last_end = kLf;
};

void Formatter::State::Take(std::string_view input, std::string& out) {
  const std::size_t first = FindLineEnd(input);
  // With the letter case kept, the lines are only read: they are cut from the piece in place,
  // once the line that text ends with is complete, and what stays is kept at the end. A CR at the
  // end of the piece waits for the next one.
  if (layout.letter_case == Layout::LetterCase::kKeep && first != std::string_view::npos &&
      first + 1 < input.size()) {
    const std::string_view line_end = LineEndAt(input, first);
    const std::size_t at = text.size();
    AppendText(input.substr(0, first + line_end.size()));
    EndLine(at + first, line_end, out);
    source = input.substr(first + line_end.size());
    in_piece = true;
    text_lines = lines.size();
    line_start = 0;
    const bool cr = Cut(0, out);
    Keep();
    if (cr) {
      cr_pending = true;
    } else {
      CheckLongLine(out);
    }
    return;
  }
  const std::size_t scan = text.size();
  AppendText(input);
  if (Cut(scan, out)) {
    cr_pending = true;
    return;
  }
  CheckLongLine(out);
}

bool Formatter::State::Cut(std::size_t scan, std::string& out) {
  const std::string_view lines_in = Source();
  LineEnds ends(lines_in);
  for (std::size_t end; (end = ends.Next(scan)) != std::string_view::npos;) {
    if (lines_in[end] == '\r' && end + 1 == lines_in.size()) {
      return true;  // the next piece tells whether an LF follows
    }
    EndLine(end, LineEndAt(lines_in, end), out);
    scan = line_start;
  }
  return false;
}

void Formatter::State::CheckLongLine(std::string& out) {
  const std::size_t size = text.size() - line_start;
  if (size > limits.long_line) {
    line_content += ContentOf(std::string_view(text).substr(line_start + counted));
    counted = size;
    if ((line_content > limits.long_line || size >= kMaxHeldLine) && size >= next_try) {
      (void)StartLongLine(text.size(), false, out);
    }
  }
}

void Formatter::State::AppendText(std::string_view bytes, std::size_t in_text) {
  const bool moves = text.capacity() - text.size() < bytes.size();
  if (moves) {
    NoteLines(in_text, 0);
  }
  text.append(bytes);
  source = text;
  if (moves) {
    FindLines(in_text);
  }
}

void Formatter::State::NoteLines(std::size_t count, std::size_t less) {
  offsets.clear();
  for (std::size_t i = 0; i < count; ++i) {
    offsets.push_back(static_cast<std::size_t>(lines[i].data - text.data()) - less);
  }
}

void Formatter::State::FindLines(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    lines[i].data = text.data() + offsets[i];
  }
}

void Formatter::State::Keep() {
  const std::string_view piece = source;  // while in_piece
  const std::size_t in_text = in_piece ? text_lines : lines.size();
  // What stays in text, from the first held line there; then what stays of the piece, from its
  // first held line or else the unfinished line.
  const std::size_t text_from = in_text > 0 ? static_cast<std::size_t>(lines[0].data - text.data())
                                            : (in_piece ? text.size() : line_start);
  if (text_from > 0) {
    // Moved down in place: no second copy of a large block is made.
    NoteLines(in_text, text_from);
    text.erase(0, text_from);
    FindLines(in_text);
    if (!in_piece) {
      line_start -= text_from;
    }
  }
  if (in_piece) {
    const std::size_t piece_from =
        in_text < lines.size() ? static_cast<std::size_t>(lines[in_text].data - piece.data())
                               : line_start;
    const std::size_t at = text.size();
    AppendText(piece.substr(piece_from), in_text);
    for (std::size_t i = in_text; i < lines.size(); ++i) {
      lines[i].data = text.data() + at + (lines[i].data - (piece.data() + piece_from));
    }
    line_start = at + (line_start - piece_from);
    in_piece = false;
  }
  source = text;
}

bool Formatter::State::StartLongLine(std::size_t end, bool complete, std::string& out) {
  const std::string_view head = Source().substr(line_start, end - line_start);
  LineInfo info;
  const Continues above = context.continues;
  if (!ClassifyHead(head, complete, context, layout.tab_width, info)) {
    if (head.size() < kMaxHeldLine) {
      next_try = head.size() * 2;  // a word of this size at the start: wait for much more of it
      return false;
    }
    info = LineInfo{};
    info.kind = LineKind::kBinary;  // a word this long is no source: copied as it is
    context.continues = Continues::kNo;
  }
  Flush(out);
  ChangeCase(head, info, true);
  const Column indent =
      window.LongLineIndent(head, info, context.ideal, above == Continues::kComma);
  after_blank = false;
  long_line.Begin(head, complete, info, context, indent, carry, out);
  line_start = end;
  counted = line_content = next_try = 0;
  return true;
}

void Formatter::State::EndLine(std::size_t end, std::string_view line_end, std::string& out) {
  const std::string_view end_before = last_end;
  last_end = line_end;
  const std::size_t next = end + line_end.size();
  const std::size_t size = end - line_start;
  if ((size > limits.long_line &&
       line_content + ContentOf(Source().substr(line_start + counted, end - line_start - counted)) >
           limits.long_line) ||
      size >= kMaxHeldLine) {
    (void)StartLongLine(end, true, out);
    long_line.End(line_end, context, carry, out);
    line_start = next;
    return;
  }
  HoldLine(end, line_end, end_before, out);
  line_start = next;
  counted = line_content = 0;
}

void Formatter::State::HoldLine(std::size_t end, std::string_view line_end,
                                std::string_view end_before, std::string& out) {
  const std::string_view line = Source().substr(line_start, end - line_start);
  // Copied from a made one, which costs less than making each anew.
  static constexpr HeldLine kFresh{};
  HeldLine& held = lines.emplace_back(kFresh);
  held.data = line.data();
  held.size = line.size();
  held.line_end = line_end;
  held.end_before = end_before;
  const Continues above = context.continues;
  ClassifyLine(line, context, layout.tab_width, held.info);
  if (StandsAlone(held.info.kind)) {
    const bool blank = held.info.kind == LineKind::kBlank ||
                       (held.info.kind == LineKind::kVerbatim && TrimRight(line).empty());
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
    ChangeCase(line, held.info, false);
  }
  held_bytes += line.size() + line_end.size();
  if (WindowFull()) {
    Flush(out);
  }
}

void Formatter::State::ChangeCase(std::string_view line, const LineInfo& info, bool head_only) {
  if (layout.letter_case != Layout::LetterCase::kKeep) {
    // With a case to set, LINE lies in text, which is ours to change (no piece is cut in place):
    // the layout reads the words from there.
    caser.Change({text.data() + (line.data() - text.data()), line.size()}, info, head_only);
  }
}

bool Formatter::State::ContentFull() {
  for (; counted_lines < lines.size(); ++counted_lines) {
    const HeldLine& line = lines[counted_lines];
    held_content += ContentOf({line.data, line.size});
  }
  return held_content >= limits.block_bytes;
}

void Formatter::State::Flush(std::string& out) {
  if (!lines.empty()) {
    window.LayOut(lines, carry, out);
    lines.clear();
  }
  text_lines = 0;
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

void Formatter::State::Feed(std::string_view input, std::string& out) {
  Keep();
  if (cr_pending && !input.empty()) {
    cr_pending = false;
    const bool crlf = input[0] == '\n';
    input.remove_prefix(crlf ? 1 : 0);
    if (long_line.Active()) {
      last_end = crlf ? kCrLf : kCr;
      long_line.End(last_end, context, carry, out);
    } else {
      const std::size_t cr = text.size() - 1;
      if (crlf) {
        AppendText(kLf);
      }
      EndLine(cr, crlf ? kCrLf : kCr, out);
    }
  }
  while (long_line.Active() && !input.empty()) {
    const std::size_t end = FindLineEnd(input);
    if (end == std::string_view::npos) {
      long_line.Feed(input, carry, out);
      return;
    }
    long_line.Feed(input.substr(0, end), carry, out);
    if (input[end] == '\r' && end + 1 == input.size()) {
      cr_pending = true;  // the next piece tells whether an LF follows
      return;
    }
    last_end = LineEndAt(input, end);
    long_line.End(last_end, context, carry, out);
    input.remove_prefix(end + last_end.size());
  }
  Take(input, out);
}

void Formatter::Finish(std::string& out) {
  State& state = *state_;
  if (state.long_line.Active()) {
    // A last line without a line end gets the one before it.
    state.long_line.End(state.cr_pending ? kCr : state.last_end, state.context, state.carry, out);
  } else if (state.cr_pending) {
    state.EndLine(state.text.size() - 1, kCr, out);
  } else if (state.text.size() > state.line_start) {
    const std::size_t end = state.text.size();
    state.AppendText(state.last_end);
    state.EndLine(end, state.last_end, out);
  }
  state.cr_pending = false;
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
