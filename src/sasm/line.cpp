#include "sasm/line.h"

#include <algorithm>
#include <cstdint>

#include "sasm/keywords.h"
#include "sasm/letter_case.h"

namespace sasm {
namespace {

// The word that opens a MASM COMMENT block.
constexpr std::string_view kComment = "comment";

bool IsPageBreak(char c) {
  return c == '\f' || c == '\v';
}

/// True if CODE starts with a brace of a FASM macro, "{" or "\}" for one inside another.
bool IsBrace(std::string_view code) {
  return StartsWithBrace(code, '{') || StartsWithBrace(code, '}');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// True if C is a name character or '=', the characters of a word that may be a known word.
bool IsNameChar(char c) {
  return Is(c, kName);
}

/// The UTF-8 continuation bytes among the bytes of WORD, which take no column.
Column ContinuationBytes(std::uint64_t word) {
  // A one in each such byte, summed into the top byte by the multiplication: std::popcount() is a
  // call where the target lacks POPCNT.
  const std::uint64_t continuation = (word & ~(word << 1) & kHighBits) >> 7;
  return static_cast<Column>((continuation * kOnes) >> 56);
}

/// The columns that TEXT takes, written from column 0; PLAIN becomes false when it holds a tab,
/// whose width depends on where it stands.
[[gnu::noinline]] Column WidthOf(std::string_view text, int tab_width, bool& plain) {
  Column width = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t count;
    const std::uint64_t word = LoadAt(text, i, count);
    if (HasByte(word, '\t') != 0) {
      plain = false;
      return AdvanceColumn(0, text, tab_width);
    }
    width += static_cast<Column>(count) - ContinuationBytes(word);
    i += count;
  }
  return width;
}

/// The columns that SPAN of LINE takes, as WidthOf() of its text.
inline Column WidthOf(std::string_view line, Span span, int tab_width, bool& plain) {
  const std::size_t size = span.end - span.begin;
  if (size <= 8) {
    // Loaded from the line, whose bytes after the span spare a byte-by-byte load of a short word.
    std::size_t count;
    const std::uint64_t word = FirstBytes(LoadAt(line, span.begin, count), size);
    if (((word & kHighBits) | HasByte(word, '\t')) == 0) {
      return static_cast<Column>(size);  // ASCII, no tab: a column a byte
    }
  }
  return WidthOf(span.In(line), tab_width, plain);
}

/// The column of LINE[TO], from LINE[FROM] at COLUMN on, as AdvanceColumn() counts it. The
/// stretch before the operands is mostly a word and a blank or tab: it is loaded from the line,
/// which goes on after it, as one word.
inline Column ColumnAt(std::string_view line, std::size_t from, Column column, std::size_t to,
                       int tab_width) {
  const std::size_t size = to - from;
  if (size < 8 && line.size() - from >= 8) {
    const std::uint64_t word = FirstBytes(LoadWord(line.data() + from), size);
    const std::uint64_t marked = (word & kHighBits) | HasByte(word, '\t');
    if (marked == 0) {
      return column + static_cast<Column>(size);
    }
    const std::size_t plain = FirstMarked(marked);
    column += static_cast<Column>(plain);
    from += plain;
    if (line[from] == '\t') {
      column = (column / tab_width + 1) * tab_width;
      ++from;
    }
  }
  return AdvanceColumn(column, Slice(line, from, to), tab_width);
}

/// Works out the fields of a line's code. Words are looked at only as far as a decision needs
/// them, so that the code of a line too long to hold can be given by its beginning: when a
/// decision needs more than that, Split() says so.
class FieldSplitter {
 public:
  /// Splits the code that starts at CODE_BEGIN in LINE, cut at the end of the code.
  FieldSplitter(std::string_view line, std::size_t code_begin, bool complete, bool first_column,
                bool ideal, bool in_structure)
      : code_(line),
        begin_(code_begin),
        complete_(complete),
        first_column_(first_column),
        ideal_(ideal),
        in_structure_(in_structure) {}

  /// Fills INFO's kind, group and fields, as spans of the line; false when the code is too short
  /// to tell.
  bool Split(LineInfo& info);

 private:
  /// The word from FROM on (strings in it included), or an empty one at the end of the code.
  Span WordAt(std::size_t from) {
    const std::size_t end = from + WordEnd(Slice(code_, from, code_.size()));
    Touch(end);
    return {from, end};
  }

  /// Where the blanks from FROM on end.
  std::size_t SkipBlanks(std::size_t from) {
    while (from < code_.size() && Is(code_[from], kBlank)) {
      ++from;
    }
    Touch(from);
    return from;
  }

  /// SkipBlanks() for the blanks after the first word, with which the operands are mostly aligned
  /// in a column: eight bytes at a time.
  std::size_t SkipAlignment(std::size_t from) {
    while (from + 8 <= code_.size()) {
      const std::uint64_t word = LoadWord(code_.data() + from);
      const std::uint64_t other = ~(BytesEqual(word, ' ') | BytesEqual(word, '\t')) & kHighBits;
      if (other != 0) {
        return from + FirstMarked(other);
      }
      from += 8;
    }
    return SkipBlanks(from);
  }

  /// True if the word from FROM on is a name (label characters and '=' only); NAME is then that
  /// word.
  bool NameAt(std::size_t from, Span& name) {
    std::size_t end = from;
    while (end < code_.size() && IsNameChar(code_[end])) {
      ++end;
    }
    Touch(end);
    name = {from, end};
    return end > from && (end == code_.size() || IsBlank(code_[end]));
  }
  bool NameAt(std::size_t from) {
    Span name;
    return NameAt(from, name);
  }

  /// Notes that a decision looked at the code up to END: at the end of code that goes on, it
  /// could not be made.
  void Touch(std::size_t end) {
    if (!complete_ && end >= code_.size()) {
      undecided_ = true;
    }
  }

  std::string_view Text(Span span) const { return span.In(code_); }
  unsigned KindsOf(Span span) const { return Classify(code_, span.begin, span.end); }

  /// Splits off a label with its colon; gives where the run of label characters that starts the
  /// code ended.
  std::size_t SplitLabel(LineInfo& info);
  bool SplitFirstWord(LineInfo& info, Span word, unsigned kinds);
  void SplitSecondWord(LineInfo& info, Span second, unsigned kinds);

  std::string_view code_;  // the line up to the end of its code
  std::size_t begin_;      // where the code starts
  bool complete_;
  bool first_column_;
  bool ideal_;
  bool in_structure_;  // in a structure, whose fields' names stand anywhere
  bool undecided_ = false;
};

Group GroupOf(unsigned kinds) {
  if ((kinds & kRepeat) != 0) {
    return Group::kRepeat;
  }
  return (kinds & (kNamesLabel | kNamesLabelInColumn1 | kSize)) != 0 ? Group::kDefinition
                                                                     : Group::kInstruction;
}

bool FieldSplitter::Split(LineInfo& info) {
  info.kind = LineKind::kCode;
  const std::size_t run = SplitLabel(info);
  Span word;
  if (!info.label.Empty()) {
    word = WordAt(SkipBlanks(info.label.end));
  } else if (run == code_.size() || Is(code_[run], kBlank)) {
    word = {begin_, run};  // label characters alone, as most first words are
  } else {
    // The first word goes on from where its label characters ended.
    word = WordAt(run);
    word.begin = static_cast<Offset>(begin_);
  }
  if (word.Empty()) {
    info.group = Group::kNone;
    return !undecided_;
  }
  info.mnemonic = word;
  info.operands = {SkipAlignment(word.end), code_.size()};
  const unsigned kinds = KindsOf(word);
  info.group = GroupOf(kinds);
  // Most first words are label characters alone and decide no form: SplitFirstWord() need not
  // look at them.
  const bool decides_none = word.end == run &&
                            (kinds & (kCondition | kSection | kIdealEnd | kColumn1Directive)) == 0 &&
                            !IsWord(Text(word), "end") && !IsWord(Text(word), "const");
  if (info.label.Empty() && !decides_none && SplitFirstWord(info, word, kinds)) {
    return !undecided_;
  }
  Span second;
  if (!info.operands.Empty() && NameAt(info.operands.begin, second)) {
    SplitSecondWord(info, second, kinds);
  }
  return !undecided_;
}

/// A label with its colon ("start:", "name::").
std::size_t FieldSplitter::SplitLabel(LineInfo& info) {
  std::size_t end = begin_;
  while (end < code_.size() && IsLabelChar(code_[end])) {
    ++end;
  }
  Touch(end);
  if (end < code_.size() && code_[end] != ':' && first_column_) {
    // Rule 6: a label that a macro makes, "EXTN(name):" or "name&suffix&:", in the first column.
    std::size_t word = end;
    while (word < code_.size() && !IsBlank(code_[word]) && !Is(code_[word], kQuote | kComma)) {
      ++word;
    }
    Touch(word);
    if (word > end + 1 && code_[word - 1] == ':' && (word == code_.size() || IsBlank(code_[word])) &&
        code_[word - 2] != ':') {
      info.label = {begin_, word};
      return word - 1;
    }
  }
  if (end == begin_ || end == code_.size() || code_[end] != ':') {
    return end;
  }
  const std::size_t run = end++;
  if (end < code_.size() && code_[end] == ':') {
    ++end;  // MASM's public label
  }
  info.label = {begin_, end};
  return run;
}

/// The forms that the first word of a line without a label decides; false when it decides none.
bool FieldSplitter::SplitFirstWord(LineInfo& info, Span word, unsigned kinds) {
  const std::string_view text = Text(word);
  // MASM's "name=value" without blanks. Laid out, "rep = 1" would read as a prefixed "=" and
  // "comment = 1" as a COMMENT block.
  // Not find(), a call of memchr() for a word of a few bytes.
  const auto equals_at = std::find(text.begin(), text.end(), '=');
  const auto equals = static_cast<std::size_t>(equals_at - text.begin());
  if (equals_at != text.end() && equals > 0 &&
      (equals + 1 == text.size() || text[equals + 1] != '=') &&
      (Classify(code_, word.begin, word.begin + equals) & (kPrefix | kCondition)) == 0 &&
      !IsWord(text.substr(0, equals), kComment) &&
      std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(equals), IsLabelChar)) {
    info.label = {word.begin, word.begin + equals};
    info.mnemonic = {info.label.end, info.label.end + 1};
    info.operands = {SkipBlanks(info.mnemonic.end), code_.size()};
    info.group = Group::kDefinition;
    return true;
  }
  // "page db 0" and "model equ 2" name a variable and a constant.
  const auto second_names = [&] {
    return !info.operands.Empty() && NameAt(info.operands.begin) &&
           (KindsOf(WordAt(info.operands.begin)) & kNamesLabel) != 0;
  };
  // Rule 5: NASM's directives written in the first column stay there as written.
  if (((kinds & kCondition) != 0 || ((kinds & kColumn1Directive) != 0 && first_column_)) &&
      !second_names()) {
    info.kind = LineKind::kAsWritten;
    info.group = Group::kNone;
    return true;
  }
  if (IsWord(text, "end") && !info.operands.Empty()) {
    const Span second = WordAt(info.operands.begin);
    if ((KindsOf(second) & kAfterEnd) != 0) {
      if (IsWord(Text(second), "if")) {
        info.kind = LineKind::kAsWritten;
        info.group = Group::kNone;
      } else {
        info.mnemonic2 = second;
        info.operands = {SkipBlanks(second.end), code_.size()};
        info.group = Group::kInstruction;
      }
      return true;
    }
  }
  // FASM's "macro NAME" defines a macro whatever its name, "ends" and "db" too.
  if (((kinds & kSection) != 0 || ((kinds & kIdealEnd) != 0 && ideal_)) &&
      (IsWord(text, "macro") || !second_names())) {
    info.group = Group::kSection;
    return true;
  }
  // x86inc's named constant: "const name, db ...". Blanks around the comma do not matter, as
  // laying out the operands of "const" would change them.
  if (IsWord(text, "const") && !info.operands.Empty()) {
    std::size_t name_end = info.operands.begin;
    while (name_end < code_.size() && IsLabelChar(code_[name_end])) {
      ++name_end;
    }
    const std::size_t comma = SkipBlanks(name_end);
    if (name_end > info.operands.begin && comma < code_.size() && code_[comma] == ',') {
      const Span directive = WordAt(SkipBlanks(comma + 1));
      if ((KindsOf(directive) & kNamesLabel) != 0) {
        info.label = word;
        info.label2 = {info.operands.begin, name_end};
        info.mnemonic = directive;
        info.operands = {SkipBlanks(directive.end), code_.size()};
        info.group = GroupOf(KindsOf(directive));
        return true;
      }
    }
  }
  return false;
}

/// The forms that a second word that is a name decides: a prefix and its instruction, or a name
/// and the directive that defines it.
void FieldSplitter::SplitSecondWord(LineInfo& info, Span second, unsigned kinds) {
  const std::string_view text = Text(second);
  const unsigned second_kinds = KindsOf(second);
  const Span after_second = {SkipBlanks(second.end), code_.size()};
  // In a structure, "lock MUTEX ?" is a field named lock.
  if ((kinds & kPrefix) != 0 && !(in_structure_ && (second_kinds & kNamesLabel) == 0 &&
                                  !IsMnemonicWord(text))) {
    info.prefix = info.mnemonic;
    info.mnemonic = second;
    info.operands = after_second;
    info.group = GroupOf(second_kinds);
    return;
  }
  if (!info.label.Empty()) {
    return;
  }
  if (text[0] == '=' && (text.size() == 1 || text[1] != '=')) {
    // "name =value"
    info.label = info.mnemonic;
    info.mnemonic = {second.begin, second.begin + 1};
    info.operands = {SkipBlanks(second.begin + 1), code_.size()};
    info.group = Group::kDefinition;
    return;
  }
  bool names = (second_kinds & kNamesLabel) != 0;
  // Rule 5: the words that name only in the first column ("rb", "WORD", a type) name a field
  // anywhere in a structure.
  if (!names && (first_column_ || in_structure_)) {
    const char next = after_second.Empty() ? '\0' : code_[after_second.begin];
    if ((second_kinds & kNamesLabelInColumn1) != 0) {
      names = true;
    } else if ((second_kinds & kSize) != 0) {
      // "count WORD 5" names count; "push word [bx]" and "mov word ptr x, 1" do not.
      const bool sized_operand =
          next == '[' || (next != '\0' && IsWord(Text(WordAt(after_second.begin)), "ptr"));
      names = !sized_operand;
    } else if (second_kinds == 0) {
      // MASM data of a type of the program's own: "hInstance HINSTANCE ?", "wc WNDCLASSEX <>";
      // in a structure, a field of such a type, "list LHEAD".
      names = next == '?' || next == '<' || next == '{' ||
              (in_structure_ && !IsDigit(text[0]) && (KindsOf(info.mnemonic) & ~kPrefix) == 0);
    }
  }
  if (names) {
    info.label = info.mnemonic;
    info.mnemonic = second;
    info.operands = after_second;
    info.group = GroupOf(second_kinds | kNamesLabel);
  }
}

/// Where the first field of OPERANDS in LINE ends, from their start: at its first comma, or at
/// their end when there is none; npos when a tab comes first, whose width changes as the operands
/// move, and the end with it. PADDED tells whether blanks stood together before it, WIDTH becomes
/// its columns. Eight bytes at a time from the first blank, tab, quote or UTF-8 byte on.
std::size_t FirstFieldEnd(std::string_view line, Span operands, bool& padded, Column& width) {
  Column continuations = 0;
  bool after_blank = false;  // a blank outside a string stood before I
  std::size_t i = operands.begin;
  // Most first fields are a register or a name, ending at a comma or the end of the operands:
  // the bytes up to the first one that needs a closer look are fewer than the work of a word.
  while (i < operands.end && !Is(line[i], kBlank | kQuote | kComma | kHigh)) {
    ++i;
  }
  if (i < operands.end && line[i] == ',') {
    width = static_cast<Column>(i - operands.begin);
    return i - operands.begin;
  }
  while (i < operands.end) {
    std::size_t count;
    const std::uint64_t loaded = LoadAt(line, i, count);
    count = std::min<std::size_t>(count, operands.end - i);
    const std::uint64_t word = FirstBytes(loaded, count);
    const std::uint64_t stops = HasByte(word, ',') | HasByte(word, '\t') | HasByte(word, '\'') |
                                HasByte(word, '"') | HasByte(word, '`');
    const std::size_t plain = stops == 0 ? count : FirstMarked(stops);
    const std::uint64_t blanks = FirstBytes(BytesEqual(word, ' '), plain);
    if ((blanks & (blanks >> 8)) != 0 || (after_blank && (blanks & 0x80) != 0)) {
      padded = true;
    }
    continuations += ContinuationBytes(FirstBytes(word, plain));
    i += plain;
    if (plain == count) {
      after_blank = ((blanks >> (plain * 8 - 1)) & 1) != 0;
      continue;
    }
    if (line[i] == ',') {
      break;
    }
    if (line[i] == '\t') {
      return std::string_view::npos;
    }
    // A string: a tab in it counts as one before the comma.
    const std::size_t close = SkipString(Slice(line, 0, operands.end), i);
    for (; i < close; ++i) {
      if (line[i] == '\t') {
        return std::string_view::npos;
      }
      continuations += IsContinuationByte(line[i]) ? 1 : 0;
    }
    after_blank = false;
  }
  width = static_cast<Column>(i - operands.begin) - continuations;
  return i - operands.begin;
}

/// True if CODE is a preprocessor or conditional line, which stays where it was written, so that
/// it cannot be told by its place whether it goes on with a list.
bool StartsAsWritten(std::string_view code) {
  if (code[0] == '#' || code[0] == '%' || code[0] == '[' || IsBrace(code)) {
    return true;
  }
  const std::size_t end = WordEnd(code);
  if ((Classify(code, 0, end) & kCondition) != 0) {
    return true;
  }
  const std::string_view rest = TrimLeft(code.substr(end));
  return IsWord(code.substr(0, end), "end") && IsWord(rest.substr(0, WordEnd(rest)), "if");
}

/// Where the delimiter of a MASM "COMMENT ~" line that TEXT starts stands, or npos when TEXT
/// starts no such line. The delimiter is the first byte after the word and a blank other than a
/// blank, or a ';' right after the word: laid out, "comment;" would get blanks before its ';'.
std::size_t CommentDelimiter(std::string_view text) {
  if (text.size() <= kComment.size() || (text[0] | 0x20) != 'c' ||
      !IsWord(text.substr(0, kComment.size()), kComment) ||
      !(IsBlank(text[kComment.size()]) || text[kComment.size()] == ';')) {
    return std::string_view::npos;
  }
  const std::size_t delimiter = text.size() - TrimLeft(text.substr(kComment.size())).size();
  return delimiter < text.size() ? delimiter : std::string_view::npos;
}

/// True if TEXT, the start of a line's text that goes on past it, shows enough of the line to tell
/// the forms that its first words decide: a COMMENT line, a preprocessor line, an "end if".
bool Decidable(std::string_view text) {
  if (text[0] == ';') {
    return true;
  }
  const std::size_t shown = std::min(text.size(), kComment.size());
  if (IsWord(text.substr(0, shown), kComment.substr(0, shown)) &&
      (text.size() <= kComment.size() ||
       (IsBlank(text[kComment.size()]) && TrimLeft(text.substr(kComment.size())).empty()))) {
    return false;
  }
  const std::size_t word_end = WordEnd(text);
  if (word_end == text.size()) {
    return false;
  }
  const std::string_view rest = TrimLeft(text.substr(word_end));
  return !IsWord(text.substr(0, word_end), "end") || (!rest.empty() && WordEnd(rest) < rest.size());
}

/// How the line whose text (from its first word) is TEXT moves the depth of conditionals: +1 when
/// it opens one, -1 when it closes one; NASM's (%if..., %endif) when NASM, else MASM's and FASM's
/// (IF..., ENDIF, "end if").
int ConditionStep(std::string_view text, bool nasm) {
  const std::string_view word = text.substr(0, WordEnd(text));
  if (nasm) {
    if (IsWord(word, "%endif")) {
      return -1;
    }
    return word.size() >= 3 && IsWord(word.substr(0, 3), "%if") ? 1 : 0;
  }
  if (IsWord(word, "endif")) {
    return -1;
  }
  if (IsWord(word, "end")) {
    const std::string_view rest = TrimLeft(text.substr(word.size()));
    return IsWord(rest.substr(0, WordEnd(rest)), "if") ? -1 : 0;
  }
  return word.size() >= 2 && IsWord(word.substr(0, 2), "if") && (Classify(word) & kCondition) != 0
             ? 1
             : 0;
}

/// Rule 8: true if CODE opens a conditional that is always false, "%if 0" or "if 0": its body is a
/// comment, copied as it is.
bool OpensDeadCode(std::string_view code) {
  const std::size_t end = WordEnd(code);
  const std::string_view word = code.substr(0, end);
  return (IsWord(word, "%if") || IsWord(word, "if")) && TrimLeft(code.substr(end)) == "0";
}

/// Fills INFO with what LINE (the whole line when COMPLETE, else its beginning) is; false when its
/// beginning is too short to tell.
bool Describe(std::string_view line, bool complete, LineContext& context, int tab_width,
              LineInfo& info) {
  const LineContext above = context;
  context.continues = Continues::kNo;
  if (above.comment_delimiter != 0) {
    info.kind = LineKind::kVerbatim;
    if (line.find(above.comment_delimiter) != std::string_view::npos) {
      context.comment_delimiter = 0;
    }
    return true;
  }
  // The leading blanks, tabs and page breaks; columns count from the last page break.
  std::size_t start = 0;
  Column column = 0;
  // Blanks first, eight at a time: indentation is mostly blanks, or a tab.
  while (start + 8 <= line.size() && line[start] == ' ') {
    const std::uint64_t other = ~BytesEqual(LoadWord(line.data() + start), ' ') & kHighBits;
    const std::size_t blanks = other == 0 ? 8 : FirstMarked(other);
    start += blanks;
    column += static_cast<Column>(blanks);
    if (blanks < 8) {
      break;
    }
  }
  for (; start < line.size(); ++start) {
    const char c = line[start];
    if (c == ' ') {
      ++column;
    } else if (c == '\t') {
      column = (column / tab_width + 1) * tab_width;
    } else if (IsPageBreak(c)) {
      info.page_break = start + 1;
      column = 0;
    } else {
      break;
    }
  }
  const std::string_view text = line.substr(start);
  if (text.empty()) {
    info.kind = info.page_break > 0 ? LineKind::kPageBreak : LineKind::kBlank;
    return complete;
  }
  if (text[0] == '\0' || text[0] == '\x1a') {
    info.kind = LineKind::kBinary;
    return true;
  }
  if (above.dead > 0) {
    const int step = ConditionStep(text, above.dead_nasm);
    if (step >= 0 || above.dead > 1) {
      context.dead = static_cast<std::uint16_t>(std::min(above.dead + step, 0xFFFF));
      info.kind = LineKind::kVerbatim;
      return true;
    }
    context.dead = 0;  // the line that closes it is read as ever
  }
  if (!complete && !Decidable(text)) {
    return false;
  }
  if (const std::size_t delimiter = CommentDelimiter(text); delimiter != std::string_view::npos) {
    info.kind = LineKind::kVerbatim;
    if (text.find(text[delimiter], delimiter + 1) == std::string_view::npos) {
      context.comment_delimiter = text[delimiter];
    }
    return true;
  }
  info.first_column = start == info.page_break;
  info.code_column = HeldColumn(column);
  const std::size_t code_begin = start;
  QuoteState quote;
  const std::size_t semicolon = FindComment(text, quote);
  const bool code_complete = complete || semicolon != std::string_view::npos;
  info.ends_in_quote = code_complete && semicolon == std::string_view::npos && quote.quote != 0;
  std::string_view code = text.substr(0, semicolon);
  if (code_complete && !info.ends_in_quote) {
    code = TrimRight(code);
  }
  info.code = {code_begin, code_begin + code.size()};
  if (semicolon != std::string_view::npos) {
    const std::string_view comment = text.substr(semicolon);
    info.comment = {
        code_begin + semicolon,
        code_begin + semicolon + (complete ? TrimRight(comment).size() : comment.size())};
  }
  const bool after_comma =
      above.continues == Continues::kComma && !code.empty() && !StartsAsWritten(code);
  bool continuation =
      above.continues == Continues::kBackslash || (after_comma && !info.first_column);
  if (continuation) {
    info.kind = LineKind::kContinuation;
  } else if (code.empty()) {
    info.kind = LineKind::kComment;
  } else if (code[0] == '#' || (code[0] == '%' && code.size() > 1 && IsAsciiLetter(code[1])) ||
             IsBrace(code)) {
    info.kind = LineKind::kAsWritten;
  } else if (code[0] == '[') {
    info.kind = LineKind::kBracket;
  } else {
    FieldSplitter splitter(line.substr(0, info.code.end), code_begin, code_complete,
                           info.first_column, above.ideal, above.in_structure);
    if (!splitter.Split(info)) {
      return false;
    }
    // After a comma, only a line that stays in the first column starts a statement: one laid out
    // further right would read as going on with the list when formatted again.
    if (after_comma && info.label.Empty() && info.group != Group::kSection) {
      const LineInfo split = info;
      info = LineInfo{};
      info.kind = LineKind::kContinuation;
      info.page_break = split.page_break;
      info.code = split.code;
      info.comment = split.comment;
      info.first_column = true;
      info.ends_in_quote = split.ends_in_quote;
    } else if (info.group == Group::kSection) {
      const std::string_view word = info.mnemonic.In(line);
      if (IsWord(word, "ideal")) {
        context.ideal = true;
      } else if (IsWord(word, "masm")) {
        context.ideal = false;
      }
    }
  }
  if (info.group == Group::kDefinition) {
    info.structure = (Classify(line, info.mnemonic.begin, info.mnemonic.end) & kStructure) != 0;
  }
  if (!info.label.Empty()) {
    info.name_width = HeldColumn(WidthOf(line, info.label, tab_width, info.plain));
    if (!info.label2.Empty()) {
      info.name_width += HeldColumn(2 + WidthOf(line, info.label2, tab_width, info.plain));
    }
  }
  info.mnemonic_column = info.code_column;
  if (!info.mnemonic.Empty() && !info.label.Empty() && info.label2.Empty()) {
    const std::size_t word = info.prefix.Empty() ? info.mnemonic.begin : info.prefix.begin;
    info.mnemonic_column = HeldColumn(ColumnAt(line, code_begin, info.code_column, word, tab_width));
    info.mnemonic_padded = info.mnemonic_column - (info.code_column + info.name_width) > 1 ||
                           line[word - 1] == '\t';
  }
  if (!info.mnemonic.Empty()) {
    info.word_width = HeldColumn(WidthOf(line, info.mnemonic, tab_width, info.plain));
    if (!info.prefix.Empty()) {
      info.word_width += HeldColumn(1 + WidthOf(line, info.prefix, tab_width, info.plain));
    }
    if (!info.mnemonic2.Empty()) {
      info.word_width += HeldColumn(1 + WidthOf(line, info.mnemonic2, tab_width, info.plain));
    }
  }
  if (!info.operands.Empty()) {
    info.operand_column =
        HeldColumn(ColumnAt(line, code_begin, info.code_column, info.operands.begin, tab_width));
    if (info.kind == LineKind::kCode && code_complete) {
      const std::size_t words_end = info.mnemonic2.Empty() ? info.mnemonic.end : info.mnemonic2.end;
      info.spaced = info.operands.begin - words_end > 1 || line[words_end] == '\t';
      Column field_width = 0;
      if (FirstFieldEnd(line, info.operands, info.padded, field_width) != std::string_view::npos) {
        info.field_end = HeldColumn(info.operand_column + field_width);
      }
    }
  }
  if (code.empty()) {
    info.comment_column = info.code_column;
  }
  if (code_complete && !code.empty() && !info.ends_in_quote) {
    context.continues = ContinuesWith(code.back(), info);
  }
  if (info.kind == LineKind::kAsWritten && code_complete && OpensDeadCode(code)) {
    context.dead = 1;
    context.dead_nasm = code[0] == '%';
  }
  return true;
}

}  // namespace

Column CommentColumn(std::string_view line, const LineInfo& info, int tab_width) {
  if (info.comment_column >= 0) {
    return info.comment_column;
  }
  return AdvanceColumn(info.code_column,
                       line.substr(info.code.begin, info.comment.begin - info.code.begin),
                       tab_width);
}

Continues ContinuesWith(char last, const LineInfo& info) {
  if (last == '\\') {
    return Continues::kBackslash;
  }
  const bool has_operands = info.kind == LineKind::kContinuation ||
                            (info.kind == LineKind::kCode && !info.operands.Empty());
  return has_operands && last == ',' ? Continues::kComma : Continues::kNo;
}

void ClassifyLine(std::string_view line, LineContext& context, int tab_width, LineInfo& info) {
  (void)Describe(line, true, context, tab_width, info);
}

bool ClassifyHead(std::string_view head, bool complete, LineContext& context, int tab_width,
                  LineInfo& info) {
  const LineContext before = context;
  if (Describe(head, complete, context, tab_width, info)) {
    return true;
  }
  context = before;
  return false;
}

}  // namespace sasm
