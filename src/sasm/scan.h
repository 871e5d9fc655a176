// The lexical pieces of an assembly line that the layout looks at: character classes, strings,
// words, the comment and display columns. Inline: the formatter runs them over every byte.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sasm {

/// A display column, counted from 0; wide enough for any line, however long.
using Column = std::int64_t;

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

/// Eight bytes from BYTES on, as one word, for looking at them all at once.
inline std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

/// The bytes of TEXT from AT on, as one word: eight of them, or those left padded with zero bytes;
/// COUNT tells how many.
inline std::uint64_t LoadAt(std::string_view text, std::size_t at, std::size_t& count) {
  count = text.size() - at;
  if (count >= 8) {
    count = 8;
    return LoadWord(text.data() + at);
  }
  if (text.size() >= 8) {
    // The last eight bytes of TEXT, shifted down past those before AT.
    return LoadWord(text.data() + text.size() - 8) >> ((8 - count) * 8);
  }
  std::uint64_t word = 0;
  for (std::size_t i = count; i > 0; --i) {
    word = (word << 8) | static_cast<unsigned char>(text[at + i - 1]);
  }
  return word;
}

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

/// Nonzero if one of the eight bytes of WORD is BYTE. The lowest bit set marks the first such byte;
/// bits above it may be set wrongly.
constexpr std::uint64_t HasByte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighBits;
}

/// The index of the first byte that a nonzero MATCH from HasByte() marks in its word.
inline std::size_t FirstMarked(std::uint64_t match) {
  return static_cast<std::size_t>(std::countr_zero(match)) / 8;
}

/// 0x80 in each byte of WORD that is BYTE, and in no other: unlike HasByte(), exact in every byte.
constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

/// The first COUNT bytes of WORD (all eight from eight on), the bytes after them zero.
constexpr std::uint64_t FirstBytes(std::uint64_t word, std::size_t count) {
  return count >= 8 ? word : word & ((std::uint64_t{1} << (count * 8)) - 1);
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

/// Where the first ';' or quote of TEXT from FROM on stands, or the end of TEXT: the bytes that
/// decide where a comment starts. Sixteen bytes at a time where the target has SSE2.
inline std::size_t FindSemicolonOrQuote(std::string_view text, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backquote = _mm_set1_epi8('`');
  // A bit for each of the sixteen bytes from AT on that is one of them.
  const auto matches = [&](std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i match = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(bytes, apostrophe)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backquote)));
    return static_cast<unsigned>(_mm_movemask_epi8(match));
  };
  for (; i + 16 <= text.size(); i += 16) {
    if (const unsigned mask = matches(i); mask != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
  if (i < text.size() && text.size() >= 16) {
    // The last sixteen bytes, less those before I, which were looked at above.
    const std::size_t last = text.size() - 16;
    const unsigned mask = matches(last) & (~0u << (i - last));
    return mask != 0 ? last + static_cast<std::size_t>(std::countr_zero(mask)) : text.size();
  }
#endif
  while (i < text.size()) {
    std::size_t count;
    const std::uint64_t word = LoadAt(text, i, count);
    const std::uint64_t match =
        HasByte(word, ';') | HasByte(word, '\'') | HasByte(word, '"') | HasByte(word, '`');
    if (match != 0) {
      return i + FirstMarked(match);
    }
    i += count;
  }
  return text.size();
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

/// The display column reached after TEXT, written from COLUMN on, with tabs TAB_WIDTH apart.
inline Column AdvanceColumn(Column column, std::string_view text, int tab_width) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs without tabs and without UTF-8 take one column a byte.
    std::size_t count;
    const std::uint64_t word = LoadAt(text, i, count);
    const std::uint64_t marked = (word & kHighBits) | HasByte(word, '\t');
    if (marked == 0) {
      i += count;
      column += static_cast<Column>(count);
      continue;
    }
    // The bytes before the first tab or UTF-8 byte take a column each, the same.
    const std::size_t plain = FirstMarked(marked);
    i += plain;
    column += static_cast<Column>(plain);
    const char c = text[i++];
    if (c == '\t') {
      column = (column / tab_width + 1) * tab_width;
    } else if (!IsContinuationByte(c)) {
      ++column;
    }
  }
  return column;
}

}  // namespace sasm
