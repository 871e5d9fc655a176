#include "sasm/format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "sasm/keywords.h"

namespace sasm {
namespace {

// Character classes, looked up in a table: the formatter touches every byte of its input.
enum : unsigned char {
  kBlank = 1,
  kQuote = 2,
  kSemicolon = 4,
  kComma = 8,
  kAngle = 16,  // '<', which opens a MASM text literal
  kLabel = 32,  // may stand in a label or a name
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  for (const char c : {' ', '\t', '\r', '\v', '\f'}) {
    classes[static_cast<unsigned char>(c)] = kBlank;
  }
  for (const char c : {'\'', '"', '`'}) {
    classes[static_cast<unsigned char>(c)] = kQuote;
  }
  classes[';'] = kSemicolon;
  classes[','] = kComma;
  classes['<'] = kAngle;
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    const bool other = c == '_' || c == '.' || c == '$' || c == '@' || c == '?' || c == '#' ||
                       c == '~' || c == '%';
    if (letter || digit || other || c >= 0x80) {
      classes[static_cast<std::size_t>(c)] |= kLabel;
    }
  }
  return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char classes) {
  return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

bool IsBlank(char c) {
  return Is(c, kBlank);
}

bool IsQuote(char c) {
  return Is(c, kQuote);
}

bool IsLabelChar(char c) {
  return Is(c, kLabel);
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view TrimLeft(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) {
    ++start;
  }
  return text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}

/// Eight bytes of TEXT from START on, as one word, for looking at them all at once.
std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

/// Nonzero if one of the eight bytes of WORD is BYTE.
constexpr std::uint64_t HasByte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighBits;
}

/// Where a string ends: one past its closing quote, or the end of the text when it is not closed.
struct StringEnd {
  std::size_t end;
  bool closed;
};

/// The end of the string that opens at TEXT[START]. NASM backquote strings have C-style escapes.
StringEnd SkipString(std::string_view text, std::size_t start) {
  const char quote = text[start];
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    if (quote == '`' && text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      return {i + 1, true};
    }
  }
  return {text.size(), false};
}

/// Where the first word of TEXT ends: at its first blank outside a string.
std::size_t WordEnd(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) {
    end = IsQuote(text[end]) ? SkipString(text, end).end : end + 1;
  }
  return end;
}

/// True if WORD is a name: an instruction or directive, not a string or an expression.
bool IsName(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return IsLabelChar(c) || c == '='; });
}

/// Where the ';' that starts LINE's comment stands, or npos. ENDS_IN_QUOTE tells whether the line
/// ends inside an unclosed string, whose trailing blanks then belong to the string.
std::size_t FindComment(std::string_view line, bool& ends_in_quote) {
  ends_in_quote = false;
  for (std::size_t i = 0; i < line.size();) {
    if (i + 8 <= line.size()) {
      const std::uint64_t word = LoadWord(line.data() + i);
      if ((HasByte(word, ';') | HasByte(word, '\'') | HasByte(word, '"') | HasByte(word, '`')) ==
          0) {
        i += 8;
        continue;
      }
    }
    if (!Is(line[i], kQuote | kSemicolon)) {
      ++i;
    } else if (line[i] == ';') {
      return i;
    } else {
      const StringEnd string = SkipString(line, i);
      ends_in_quote = !string.closed;
      i = string.end;
    }
  }
  return std::string_view::npos;
}

bool IsPtr(std::string_view word) {
  return word.size() == 3 && (word[0] | 0x20) == 'p' && (word[1] | 0x20) == 't' &&
         (word[2] | 0x20) == 'r';
}

/// Appends the fields of one output line, and works out the column it has reached when asked.
class LineWriter {
 public:
  LineWriter(std::string& out, const Layout& layout)
      : out_(out), layout_(layout), line_start_(out.size()), counted_(out.size()) {}

  void Append(std::string_view text) { out_.append(text); }

  void Append(char c) { out_.push_back(c); }

  /// Moves to COLUMN; when the line already reaches it, to one blank or tab further.
  void MoveTo(int column) {
    const int now = Column();
    // Only an empty line is at column 0 without a separator: text that takes no column of its
    // own (a stray UTF-8 continuation byte) still needs one after it.
    if (now >= column && out_.size() == line_start_) {
      return;
    }
    int reached = column;
    if (now >= column && !layout_.tabs) {
      out_.push_back(' ');
      reached = now + 1;
    } else if (!layout_.tabs) {
      out_.append(static_cast<std::size_t>(column - now), ' ');
    } else {
      // One tab to the next stop, then whole tabs until the column is reached (or passed, when
      // it is not a stop, or when the line was already there).
      reached = (now / layout_.tab_width + 1) * layout_.tab_width;
      std::size_t tabs = 1;
      for (; reached < column; reached += layout_.tab_width) {
        ++tabs;
      }
      out_.append(tabs, '\t');
    }
    column_ = reached;
    counted_ = out_.size();
  }

 private:
  int Column() {
    const std::string_view text = out_;
    for (; counted_ < text.size(); ++counted_) {
      // Blocks without tabs and without UTF-8 take one column a byte.
      while (counted_ + 8 <= text.size()) {
        const std::uint64_t word = LoadWord(text.data() + counted_);
        if (((word & kHighBits) | HasByte(word, '\t')) != 0) {
          break;
        }
        counted_ += 8;
        column_ += 8;
      }
      if (counted_ == text.size()) {
        break;
      }
      const char c = text[counted_];
      if (c == '\t') {
        column_ = (column_ / layout_.tab_width + 1) * layout_.tab_width;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column_;  // a UTF-8 continuation byte does not take a column of its own
      }
    }
    return column_;
  }

  std::string& out_;
  const Layout& layout_;
  std::size_t line_start_;  // where this line begins in out_
  std::size_t counted_;     // how much of out_ the column takes account of
  int column_ = 0;
};

/// Where the MASM text literal that opens at TEXT[START] ends (one past its '>', with nested
/// literals and strings inside it), or the end of TEXT.
std::size_t SkipTextLiteral(std::string_view text, std::size_t start) {
  int depth = 0;
  for (std::size_t i = start; i < text.size();) {
    const char c = text[i];
    if (IsQuote(c)) {
      i = SkipString(text, i).end;
      continue;
    }
    if (c == '<') {
      ++depth;
    } else if (c == '>' && --depth == 0) {
      return i + 1;
    }
    ++i;
  }
  return text.size();
}

/// Appends OPERANDS with blanks evened out: one blank where there were several, none before a
/// comma and one after it. Strings and MASM <text literals> are copied as they stand.
void AppendOperands(std::string_view operands, LineWriter& writer) {
  bool blank_pending = false;
  for (std::size_t i = 0; i < operands.size();) {
    const char c = operands[i];
    if (IsBlank(c)) {
      blank_pending = true;
      ++i;
      continue;
    }
    if (c == ',') {
      writer.Append(c);
      blank_pending = true;
      ++i;
      continue;
    }
    if (blank_pending) {
      writer.Append(' ');
      blank_pending = false;
    }
    std::size_t end = i + 1;
    if (IsQuote(c)) {
      end = SkipString(operands, i).end;
    } else if (c == '<') {
      end = SkipTextLiteral(operands, i);
    } else {
      while (end < operands.size() && !Is(operands[end], kBlank | kComma | kQuote | kAngle)) {
        ++end;
      }
    }
    writer.Append(operands.substr(i, end - i));
    i = end;
  }
}

/// The parts of a line of code.
struct Fields {
  std::string_view label;     // with its colon, if it had one
  std::string_view prefix;    // rep, lock, ...
  std::string_view mnemonic;  // instruction or directive
  std::string_view operands;
  bool section = false;  // a section line, which stands in the first column
};

Fields SplitFields(std::string_view code, bool first_column) {
  Fields fields;
  std::size_t end = 0;
  while (end < code.size() && IsLabelChar(code[end])) {
    ++end;
  }
  std::string_view rest = code;
  if (end > 0 && end < code.size() && code[end] == ':') {
    ++end;
    if (end < code.size() && code[end] == ':') {
      ++end;  // MASM's public label, "name::"
    }
    fields.label = code.substr(0, end);
    rest = TrimLeft(code.substr(end));
  }
  const std::size_t mnemonic_end = WordEnd(rest);
  fields.mnemonic = rest.substr(0, mnemonic_end);
  fields.operands = TrimLeft(rest.substr(mnemonic_end));
  const unsigned kinds = Classify(fields.mnemonic);
  fields.section = fields.label.empty() && (kinds & kSection) != 0;
  if (fields.operands.empty()) {
    return fields;
  }
  const std::size_t second_end = WordEnd(fields.operands);
  const std::string_view second = fields.operands.substr(0, second_end);
  const std::string_view after_second = TrimLeft(fields.operands.substr(second_end));
  if (!IsName(second)) {
    return fields;
  }
  const unsigned second_kinds = Classify(second);
  if ((kinds & kPrefix) != 0) {
    fields.prefix = fields.mnemonic;
    fields.mnemonic = second;
    fields.operands = after_second;
    fields.section = false;
    return fields;
  }
  if (!fields.label.empty() || fields.section) {
    return fields;
  }
  const bool sized_operand =
      !after_second.empty() &&
      (after_second[0] == '[' || IsPtr(after_second.substr(0, WordEnd(after_second))));
  const bool names_label = (second_kinds & kNamesLabel) != 0 ||
                           (first_column && ((second_kinds & kNamesLabelInColumn1) != 0 ||
                                             ((second_kinds & kSize) != 0 && !sized_operand)));
  if (names_label) {
    fields.label = fields.mnemonic;
    fields.mnemonic = second;
    fields.operands = after_second;
  }
  return fields;
}

void AppendCode(std::string_view code, bool first_column, const Layout& layout,
                LineWriter& writer) {
  if (code[0] == '#' || code[0] == '[' ||
      (code[0] == '%' && code.size() > 1 && IsAsciiLetter(code[1]))) {
    // Preprocessor and bracketed directives: first column, spelled as written.
    writer.Append(code);
    return;
  }
  const Fields fields = SplitFields(code, first_column);
  writer.Append(fields.label);
  if (fields.mnemonic.empty()) {
    return;
  }
  if (!fields.section) {
    writer.MoveTo(layout.mnemonic_column);
  }
  if (!fields.prefix.empty()) {
    writer.Append(fields.prefix);
    writer.Append(' ');
  }
  writer.Append(fields.mnemonic);
  if (fields.operands.empty()) {
    return;
  }
  if (fields.section) {
    writer.Append(' ');
  } else {
    writer.MoveTo(layout.operand_column);
  }
  AppendOperands(fields.operands, writer);
}

/// Appends the formatted form of LINE (one line, without its line end) to OUT.
void FormatLine(std::string_view line, const Layout& layout, std::string& out) {
  bool ends_in_quote = false;
  const std::size_t semicolon = FindComment(line, ends_in_quote);
  std::string_view code = TrimLeft(line.substr(0, semicolon));
  if (!ends_in_quote) {
    code = TrimRight(code);
  }
  const std::string_view comment =
      semicolon == std::string_view::npos ? std::string_view() : TrimRight(line.substr(semicolon));

  LineWriter writer(out, layout);
  if (!code.empty()) {
    AppendCode(code, !line.empty() && !IsBlank(line[0]), layout, writer);
    if (!comment.empty()) {
      writer.MoveTo(layout.comment_column);
    }
  } else if (semicolon > 0 && !comment.empty()) {
    writer.MoveTo(layout.mnemonic_column);  // an indented comment line follows the code
  }
  writer.Append(comment);
}

}  // namespace

Formatter::Formatter(const Layout& layout) : layout_(layout) {}

void Formatter::FormatLineTo(std::string_view line, std::string& out) {
  const bool crlf = !line.empty() && line.back() == '\r';
  if (crlf) {
    line.remove_suffix(1);
  }
  line_end_ = crlf ? "\r\n" : "\n";
  FormatLine(line, layout_, out);
  out.append(line_end_);
}

void Formatter::Feed(std::string_view input, std::string& out) {
  for (std::size_t newline; (newline = input.find('\n')) != std::string_view::npos;) {
    std::string_view line = input.substr(0, newline);
    if (!carry_.empty()) {
      carry_.append(line);
      line = carry_;
    }
    FormatLineTo(line, out);
    carry_.clear();
    input.remove_prefix(newline + 1);
  }
  carry_.append(input);
}

void Formatter::Finish(std::string& out) {
  if (!carry_.empty()) {
    // A last line without a line end gets the one before it.
    FormatLine(carry_, layout_, out);
    out.append(line_end_);
    carry_.clear();
  }
}

std::string FormatText(std::string_view text, const Layout& layout) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  Formatter formatter(layout);
  formatter.Feed(text, out);
  formatter.Finish(out);
  return out;
}

}  // namespace sasm
