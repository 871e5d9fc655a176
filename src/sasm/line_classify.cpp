#include <algorithm>

#include "sasm/dialect.h"
#include "sasm/line.h"
#include "sasm/line_steps.h"

namespace sasm {
namespace {

// The word that opens a MASM COMMENT block.
constexpr std::string_view kComment = kCommentWord;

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

/// Works out the fields of a line's code. Words are looked at only as far as a decision needs
/// them, so that the code of a line too long to hold can be given by its beginning: when a
/// decision needs more than that, Split() says so.
class FieldSplitter {
 public:
  /// Splits the code that starts at CODE_BEGIN in LINE, cut at the end of the code.
  FieldSplitter(const LineBytes& bytes, std::string_view line, std::size_t code_begin,
                bool complete, bool first_column, const LineContext& above)
      : bytes_(bytes),
        code_(line),
        begin_(code_begin),
        complete_(complete),
        first_column_(first_column),
        ideal_(above.ideal),
        in_structure_(above.in_structure) {}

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
  /// in a column: the byte layer finds their end at once.
  std::size_t SkipAlignment(std::size_t from) {
    const std::size_t end = std::min(bytes_.SkipBlanks(from), code_.size());
    Touch(end);
    return end;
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

  /// True if the first-column words FIRST and SECOND, neither of them known, are a name and a
  /// macro of the program's own that defines it, with data that starts with NEXT: FASM's
  /// "msg cp850 'text',0", MASM's "x MYINT 5".
  bool NamesMacroData(Span first, Span second, char next) const {
    const auto unknown = [this](Span word) { return KindsOf(word) == 0 && !IsMnemonic(word); };
    return (IsDigit(next) || Is(next, kQuote)) && unknown(first) && unknown(second);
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
  /// True if SPAN is a known instruction or directive, whose letter case may change.
  bool IsMnemonic(Span span) const {
    return (Lookup(Ask::kMnemonicCase, code_, span.begin, span.end).recase & kRecaseMnemonic) != 0;
  }

  /// Splits off a label with its colon; gives where the run of label characters that starts the
  /// code ended.
  std::size_t SplitLabel(LineInfo& info);
  bool SplitFirstWord(LineInfo& info, Span word, unsigned kinds);
  void SplitSecondWord(LineInfo& info, Span second, unsigned kinds);

  const LineBytes& bytes_;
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
  const bool decides_none =
      word.end == run &&
      (kinds & (kCondition | kSection | kIdealEnd | kEnd | kConstant | kFirstColumn)) == 0;
  if (info.label.Empty() && !decides_none && SplitFirstWord(info, word, kinds)) {
    return !undecided_;
  }
  Span second;
  // "name =(value)" names as "name = (value)" does.
  if (!info.operands.Empty() && (NameAt(info.operands.begin, second) || Text(second) == "=")) {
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
    // A label that a macro makes in the first column: "EXTN(name):", "name&suffix&:".
    std::size_t word = end;
    while (word < code_.size() && !IsBlank(code_[word]) && !Is(code_[word], kQuote | kComma)) {
      ++word;
    }
    Touch(word);
    // Made of text: a control byte makes no name, and would read otherwise off the first column.
    const auto control = [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    };
    if (word > end + 1 && code_[word - 1] == ':' &&
        (word == code_.size() || IsBlank(code_[word])) && code_[word - 2] != ':' &&
        std::none_of(code_.begin() + static_cast<std::ptrdiff_t>(end),
                     code_.begin() + static_cast<std::ptrdiff_t>(word), control)) {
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
  // MASM's "name=value" without blanks. Laid out, "rep = 1" would read as a prefixed "=",
  // "comment = 1" as a COMMENT block and "macro = 1" as a macro named "=": such a word stays one.
  // Not find(), a call of memchr() for a word of a few bytes.
  const auto equals_at = std::find(text.begin(), text.end(), '=');
  const auto equals = static_cast<std::size_t>(equals_at - text.begin());
  if (equals_at != text.end() && equals > 0 &&
      (equals + 1 == text.size() || text[equals + 1] != '=') &&
      (Classify(code_, word.begin, word.begin + equals) &
       (kPrefix | kCondition | kCommentBlock | kSection | kIdealEnd | kFirstColumn | kEnd)) == 0 &&
      std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(equals), IsLabelChar)) {
    info.label = {word.begin, word.begin + equals};
    info.mnemonic = {info.label.end, info.label.end + 1};
    info.operands = {SkipBlanks(info.mnemonic.end), code_.size()};
    info.group = Group::kDefinition;
    return true;
  }
  // "page db 0" and "model equ 2" name a variable and a constant.
  const auto second_names = [&](unsigned naming = kNamesLabel) {
    return !info.operands.Empty() && NameAt(info.operands.begin) &&
           (KindsOf(WordAt(info.operands.begin)) & naming) != 0;
  };
  // NASM's directives written in the first column stay there as written, as conditionals do;
  // "public endp" there ends a procedure, as it does indented in a structure. In a structure,
  // the word names a field wherever it stands ("public wursor <0,0>").
  if (((kinds & kCondition) != 0 && !second_names()) ||
      ((kinds & kFirstColumn) != 0 && first_column_ && !in_structure_ &&
       !second_names(kNamesLabel | kNamesLabelInColumn1))) {
    info.kind = LineKind::kAsWritten;
    info.group = Group::kNone;
    info.in_place = (kinds & kCondition) == 0;
    return true;
  }
  if ((kinds & kEnd) != 0 && !info.operands.Empty()) {
    const Span second = WordAt(info.operands.begin);
    const unsigned second_kinds = KindsOf(second);
    if ((second_kinds & kAfterEnd) != 0) {
      if ((second_kinds & kCondition) != 0) {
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
      ((kinds & kMacro) != 0 || !second_names())) {
    info.group = Group::kSection;
    return true;
  }
  // x86inc's named constant: "const name, db ...". Blanks around the comma do not matter, as
  // laying out the operands of "const" would change them.
  if ((kinds & kConstant) != 0 && !info.operands.Empty()) {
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
  // In a structure, "lock MUTEX ?" is a field named lock, and "rep = 1" or "rep =1" a constant.
  const bool field_named_prefix =
      in_structure_ &&
      (text[0] == '=' || ((second_kinds & kNamesLabel) == 0 && !IsMnemonic(second)));
  if ((kinds & kPrefix) != 0 && !field_named_prefix) {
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
  // The words that name only in the first column ("rb", "WORD", a type) name a field anywhere in a
  // structure.
  if (!names && (first_column_ || in_structure_)) {
    const char next = after_second.Empty() ? '\0' : code_[after_second.begin];
    if ((second_kinds & kNamesLabelInColumn1) != 0) {
      names = true;
    } else if ((second_kinds & kSize) != 0) {
      // "count WORD 5" names count; "push word [bx]" and "mov word ptr x, 1" do not.
      const bool sized_operand =
          next == '[' || (next != '\0' && (KindsOf(WordAt(after_second.begin)) & kPointer) != 0);
      names = !sized_operand;
    } else if ((second_kinds & kSharedKinds) == 0) {
      // MASM data of a type of the program's own: "hInstance HINSTANCE ?", "wc WNDCLASSEX <>";
      // in a structure, a field of such a type, "list LHEAD". A type is no number, and "<<"
      // shifts: "times 1 << 9 db 0" names nothing.
      const bool shift = next == '<' && after_second.begin + 1 < code_.size() &&
                         code_[after_second.begin + 1] == '<';
      names = !IsDigit(text[0]) && (next == '?' || (next == '<' && !shift) || next == '{' ||
                                    (in_structure_ && (KindsOf(info.mnemonic) & ~kPrefix) == 0) ||
                                    (first_column_ && NamesMacroData(info.mnemonic, second, next)));
    }
  }
  if (names) {
    info.label = info.mnemonic;
    info.mnemonic = second;
    info.operands = after_second;
    info.group = GroupOf(second_kinds | kNamesLabel);
  }
}

/// True if CODE is a preprocessor or conditional line, which stays where it was written, so that
/// it cannot be told by its place whether it goes on with a list.
bool StartsAsWritten(std::string_view code) {
  if (code[0] == '#' || code[0] == '%' || code[0] == '[' || IsBrace(code)) {
    return true;
  }
  const std::size_t end = WordEnd(code);
  const unsigned kinds = Classify(code, 0, end);
  if ((kinds & kCondition) != 0) {
    return true;
  }
  const std::string_view rest = TrimLeft(code.substr(end));
  return (kinds & kEnd) != 0 && IsBlockConditional(Classify(rest.substr(0, WordEnd(rest))));
}

}  // namespace

/// Where the delimiter of a MASM "COMMENT ~" line that TEXT starts stands, or npos when TEXT
/// starts no such line. The delimiter is the first byte after the word and a blank other than a
/// blank, or a ';' right after the word: laid out, "comment;" would get blanks before its ';'.
std::size_t CommentDelimiter(std::string_view text) {
  if (text.size() <= kComment.size() || (text[0] | 0x20) != kComment[0] ||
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
  return (Classify(text, 0, word_end) & kEnd) == 0 ||
         (!rest.empty() && WordEnd(rest) < rest.size());
}

bool SplitFields(const LineBytes& bytes, const LineContext& above, bool code_complete,
                 LineInfo& info, LineContext& context) {
  const std::string_view line = bytes.Line();
  const std::string_view code = info.code.In(line);
  const bool after_comma =
      above.continues == Continues::kComma && !code.empty() && !StartsAsWritten(code);
  const bool continuation =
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
    FieldSplitter splitter(bytes, line.substr(0, info.code.end), info.code.begin, code_complete,
                           info.first_column, above);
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
      const unsigned kinds = Classify(line, info.mnemonic.begin, info.mnemonic.end);
      if ((kinds & kIdealMode) != 0) {
        context.ideal = true;
      } else if ((kinds & kMasmMode) != 0) {
        context.ideal = false;
      }
    }
  }
  if (info.group == Group::kDefinition) {
    info.structure = (Classify(line, info.mnemonic.begin, info.mnemonic.end) & kStructure) != 0;
  }
  return true;
}

}  // namespace sasm
