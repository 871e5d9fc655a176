#include "format.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace sasm {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsQuote(char c) {
  return c == '\'' || c == '"' || c == '`';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsLabelChar(char c) {
  if (IsAsciiLetter(c) || (c >= '0' && c <= '9') || (static_cast<unsigned char>(c) & 0x80) != 0) {
    return true;
  }
  return std::string_view("_.$@?#~%").find(c) != std::string_view::npos;
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) {
      return false;
    }
  }
  return true;
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (const std::string_view candidate : words) {
    if (EqualsNoCase(word, candidate)) {
      return true;
    }
  }
  return false;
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

/// Splits TEXT (which starts with no blank) at its first blank outside a string: the word and
/// what follows it.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
  char quote = 0;
  std::size_t end = 0;
  for (; end < text.size() && (quote != 0 || !IsBlank(text[end])); ++end) {
    if (quote == 0 && IsQuote(text[end])) {
      quote = text[end];
    } else if (quote != 0 && text[end] == quote) {
      quote = 0;
    }
  }
  return {text.substr(0, end), TrimLeft(text.substr(end))};
}

/// True if WORD is a name: an instruction or directive, not a string or an expression.
bool IsName(std::string_view word) {
  for (const char c : word) {
    if (!IsLabelChar(c) && c != '=') {
      return false;
    }
  }
  return !word.empty();
}

/// Where the ';' that starts LINE's comment stands, or npos. ENDS_IN_QUOTE tells whether the line
/// ends inside an unclosed string, whose trailing blanks then belong to the string.
std::size_t FindComment(std::string_view line, bool& ends_in_quote) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (quote == '`' && c == '\\') {
        ++i;  // NASM backquote strings have C-style escapes
      } else if (c == quote) {
        quote = 0;
      }
    } else if (IsQuote(c)) {
      quote = c;
    } else if (c == ';') {
      ends_in_quote = false;
      return i;
    }
  }
  ends_in_quote = quote != 0;
  return std::string_view::npos;
}

/// Instruction prefixes, kept together with the instruction they modify.
bool IsPrefix(std::string_view word) {
  return IsOneOf(word, {"rep", "repe", "repz", "repne", "repnz", "lock"});
}

/// Directives that name what they define with the word before them, as in "msg db 'hi'".
bool NamesItsLabel(std::string_view word) {
  return IsOneOf(word,
                 {"db",  "dw",   "dd",      "df",     "dp",    "dq",      "dt",   "do",   "dy",
                  "dz",  "resb", "resw",    "resd",   "resq",  "rest",    "reso", "resy", "resz",
                  "equ", "=",    "textequ", "catstr", "macro", "segment", "ends", "struc"});
}

/// MASM words that name a label only on a line that starts in the first column, since they also
/// stand after instructions ("push word [bx]", "call label").
bool NamesItsLabelInFirstColumn(std::string_view word, std::string_view after) {
  if (IsOneOf(word, {"label", "proc", "endp", "struct", "union", "record", "typedef", "group"})) {
    return true;
  }
  const bool size = IsOneOf(word, {"byte", "sbyte", "word", "sword", "dword", "sdword", "fword",
                                   "qword", "tbyte", "oword", "real4", "real8", "real10"});
  return size && !(after.size() > 0 && after[0] == '[') &&
         !EqualsNoCase(SplitWord(after).first, "ptr");
}

/// Section and memory-model lines, which stand in the first column.
bool IsSectionLine(std::string_view word) {
  if (word.size() > 1 && word[0] == '.' && word[1] >= '0' && word[1] <= '9') {
    return true;  // processor selection: .386, .8086
  }
  return IsOneOf(word, {"section", "segment", ".model", ".code", ".data", ".data?", ".const",
                        ".stack", ".fardata", ".fardata?"});
}

/// Appends text to one output line and keeps track of the column it has reached.
class LineWriter {
 public:
  LineWriter(std::string& out, const Layout& layout) : out_(out), layout_(layout) {}

  void Append(std::string_view text) {
    out_.append(text);
    for (const char c : text) {
      Advance(c);
    }
  }

  void Append(char c) {
    out_.push_back(c);
    Advance(c);
  }

  /// Moves to COLUMN; when the line already reaches it, to one blank or tab further.
  void MoveTo(int column) {
    if (column_ >= column) {
      if (column_ > 0) {
        Append(layout_.tabs ? '\t' : ' ');
      }
      return;
    }
    while (column_ < column) {
      Append(layout_.tabs ? '\t' : ' ');
    }
  }

  [[nodiscard]] int Column() const { return column_; }

 private:
  void Advance(char c) {
    if (c == '\t') {
      column_ = (column_ / layout_.tab_width + 1) * layout_.tab_width;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column_;  // a UTF-8 continuation byte does not take a column of its own
    }
  }

  std::string& out_;
  const Layout& layout_;
  int column_ = 0;
};

/// Appends OPERANDS with blanks evened out: one blank where there were several, none before a
/// comma and one after it. Strings and MASM <text literals> are copied as they stand.
void AppendOperands(std::string_view operands, LineWriter& writer) {
  char quote = 0;
  int angle_depth = 0;
  bool blank_pending = false;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const char c = operands[i];
    if (quote != 0) {
      writer.Append(c);
      if (quote == '`' && c == '\\' && i + 1 < operands.size()) {
        writer.Append(operands[++i]);
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (angle_depth > 0) {
      writer.Append(c);
      if (IsQuote(c)) {
        quote = c;
      } else if (c == '<') {
        ++angle_depth;
      } else if (c == '>') {
        --angle_depth;
      }
      continue;
    }
    if (IsBlank(c)) {
      blank_pending = true;
      continue;
    }
    if (c == ',') {
      writer.Append(c);
      blank_pending = true;
      continue;
    }
    if (blank_pending) {
      writer.Append(' ');
      blank_pending = false;
    }
    writer.Append(c);
    if (IsQuote(c)) {
      quote = c;
    } else if (c == '<') {
      angle_depth = 1;
    }
  }
}

/// The parts of a line of code.
struct Fields {
  std::string_view label;     // with its colon, if it had one
  std::string_view prefix;    // rep, lock, ...
  std::string_view mnemonic;  // instruction or directive
  std::string_view operands;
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
  std::tie(fields.mnemonic, fields.operands) = SplitWord(rest);
  if (fields.operands.empty()) {
    return fields;
  }
  const auto [second, after_second] = SplitWord(fields.operands);
  if (!IsName(second)) {
    return fields;
  }
  if (IsPrefix(fields.mnemonic)) {
    fields.prefix = fields.mnemonic;
    fields.mnemonic = second;
    fields.operands = after_second;
  } else if (fields.label.empty() && !IsSectionLine(fields.mnemonic) &&
             (NamesItsLabel(second) ||
              (first_column && NamesItsLabelInFirstColumn(second, after_second)))) {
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
  const bool section =
      fields.label.empty() && fields.prefix.empty() && IsSectionLine(fields.mnemonic);
  if (!section) {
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
  if (section) {
    writer.Append(' ');
  } else {
    writer.MoveTo(layout.operand_column);
  }
  AppendOperands(fields.operands, writer);
}

}  // namespace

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

bool FormatStream(const Layout& layout, const std::function<std::size_t(char*, std::size_t)>& read,
                  const std::function<bool(std::string_view)>& write) {
  constexpr std::size_t kChunk = 256 * 1024;
  std::vector<char> buffer(kChunk);
  std::string out;
  out.reserve(kChunk + 1024);
  std::string carry;  // the start of a line that the last chunk cut off
  std::string_view line_end = "\n";

  const auto format = [&](std::string_view line) {
    FormatLine(line, layout, out);
    out.append(line_end);
    if (out.size() < kChunk) {
      return true;
    }
    const bool written = write(out);
    out.clear();
    return written;
  };

  for (std::size_t got; (got = read(buffer.data(), buffer.size())) > 0;) {
    std::string_view chunk(buffer.data(), got);
    for (std::size_t newline; (newline = chunk.find('\n')) != std::string_view::npos;) {
      std::string_view line = chunk.substr(0, newline);
      if (!carry.empty()) {
        carry.append(line);
        line = carry;
      }
      const bool crlf = !line.empty() && line.back() == '\r';
      if (crlf) {
        line.remove_suffix(1);
      }
      line_end = crlf ? "\r\n" : "\n";
      if (!format(line)) {
        return false;
      }
      carry.clear();
      chunk.remove_prefix(newline + 1);
    }
    carry.append(chunk);
  }
  if (!carry.empty() && !format(carry)) {
    return false;
  }
  return out.empty() || write(out);
}

std::string FormatText(std::string_view text, const Layout& layout) {
  std::string result;
  const bool done = FormatStream(
      layout,
      [&text](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, text.size());
        text.copy(buffer, n);
        text.remove_prefix(n);
        return n;
      },
      [&result](std::string_view piece) {
        result.append(piece);
        return true;
      });
  (void)done;  // writing to a string cannot fail
  return result;
}

}  // namespace sasm
