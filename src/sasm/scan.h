// The lexical pieces of an assembly line that the layout looks at: character classes, strings,
// words and the comment. Inline: the formatter runs them over every byte; the byte tricks they
// lean on are in the byte layer (bytes.h).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "sasm/bytes.h"

namespace sasm {

/// Character classes, looked up in a table.
enum : unsigned char {
  kBlank = 1,  // ' ' and '\t', the only bytes the formatter may change
  kQuote = 2,
  kSemicolon = 4,
  kComma = 8,
  kAngle = 16,  // '<', which opens a MASM text literal
  kLabel = 32,  // may stand in a label or a name
  kHigh = 64,   // not ASCII: a byte of UTF-8, whose column depends on the bytes around it
  kName = 128,  // may stand in a word that may be a known word: a label character or '='
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  classes[' '] = kBlank;
  classes['\t'] = kBlank;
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
    if (c >= 0x80) {
      classes[static_cast<std::size_t>(c)] |= kHigh;
    }
    if ((classes[static_cast<std::size_t>(c)] & kLabel) != 0 || c == '=') {
      classes[static_cast<std::size_t>(c)] |= kName;
    }
  }
  return classes;
}

inline constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

/// True if C is in one of CLASSES.
inline bool Is(char c, unsigned char classes) {
  return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

inline bool IsQuote(char c) {
  return Is(c, kQuote);
}

inline bool IsLabelChar(char c) {
  return Is(c, kLabel);
}

inline bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// TEXT from BEGIN to END, which lie within it: a substr() without its checks, for the hot path.
inline std::string_view Slice(std::string_view text, std::size_t begin, std::size_t end) {
  return {text.data() + begin, end - begin};
}

/// True if CODE starts with BRACE, escaped ("\{") in a FASM macro or not.
inline bool StartsWithBrace(std::string_view code, char brace) {
  return (!code.empty() && code[0] == brace) ||
         (code.size() > 1 && code[0] == '\\' && code[1] == brace);
}

/// TEXT without its leading blanks and tabs.
inline std::string_view TrimLeft(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) {
    ++start;
  }
  return Slice(text, start, text.size());
}

/// TEXT without its trailing blanks and tabs.
inline std::string_view TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) {
    --end;
  }
  return Slice(text, 0, end);
}

/// The string open at a point of a text: its quote, 0 when none, and whether a backslash of a
/// NASM backquote string escapes the next byte.
struct QuoteState {
  char quote = 0;
  bool escaped = false;
};

/// Where the string that STATE holds open ends in TEXT from FROM on: one past its closing quote,
/// or npos when TEXT ends first (STATE then tells how it stands at the end).
inline std::size_t CloseString(std::string_view text, std::size_t from, QuoteState& state) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (state.escaped) {
      state.escaped = false;
    } else if (state.quote == '`' && text[i] == '\\') {
      state.escaped = true;
    } else if (text[i] == state.quote) {
      state.quote = 0;
      return i + 1;
    }
  }
  return std::string_view::npos;
}

/// One past the end of the string that opens at TEXT[START], or the end of TEXT when it is not
/// closed. NASM backquote strings have C-style escapes.
inline std::size_t SkipString(std::string_view text, std::size_t start) {
  QuoteState state{text[start], false};
  const std::size_t end = CloseString(text, start + 1, state);
  return end == std::string_view::npos ? text.size() : end;
}

/// One past the end of the MASM text literal that opens at TEXT[START] (its '>', with nested
/// literals and strings inside it), or the end of TEXT when it is not closed.
inline std::size_t SkipTextLiteral(std::string_view text, std::size_t start) {
  int depth = 0;
  for (std::size_t i = start; i < text.size();) {
    const char c = text[i];
    if (IsQuote(c)) {
      i = SkipString(text, i);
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

/// Where the first word of TEXT ends: at its first blank outside a string.
inline std::size_t WordEnd(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    const char c = text[end];
    if (!Is(c, kBlank | kQuote)) {
      ++end;
    } else if (IsBlank(c)) {
      break;
    } else {
      end = SkipString(text, end);
    }
  }
  return end;
}

/// Where the ';' that starts a comment stands in TEXT, or npos. STATE is the string open at the
/// start of TEXT and becomes the one open at its end, so that a line can be searched in pieces.
/// A ';' outside quotes always starts a comment, inside a MASM <...> literal too.
inline std::size_t FindComment(std::string_view text, QuoteState& state) {
  std::size_t i = 0;
  if (state.quote != 0 && (i = CloseString(text, 0, state)) == std::string_view::npos) {
    return std::string_view::npos;
  }
  while ((i = FindSemicolonOrQuote(text, i)) < text.size()) {
    if (text[i] == ';') {
      return i;
    }
    state.quote = text[i];
    if ((i = CloseString(text, i + 1, state)) == std::string_view::npos) {
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

/// True if C is a UTF-8 continuation byte, which takes no column of its own.
inline bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace sasm
