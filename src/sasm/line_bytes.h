// Part of the byte layer: the questions the layout asks of a line's bytes (where the blanks end,
// where a comment or a string may start, whether a tab stands in a field). Most lines are shorter
// than 64 bytes: for them a mask a class of bytes, a bit a byte, is made once, sixteen bytes at a
// time where the target has SSE2 (every x86-64) and eight elsewhere, and each question costs a few
// instructions. A longer line is answered byte by byte, by the plain twins (namespace plain_line)
// that the test of the masks holds them to. Inline: the masks are made for every line, where a call
// through the byte layer's table of routines would cost more than they do.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sasm/bytes.h"

namespace sasm {
inline namespace byte_layer {

/// Classes of bytes, to be asked of a LineBytes together.
enum ByteClass : unsigned {
  kBlankBytes = 1,      // ' ', '\t'
  kOddBytes = 2,        // '\t', '<' and 0x80 and above: a tab, a MASM text literal, UTF-8
  kSemicolonBytes = 4,  // ';', '\'', '"', '`': where a comment or a string starts
  kCommaBytes = 8,      // ','
};

/// The plain twins of LineBytes' questions, byte by byte.
namespace plain_line {
[[nodiscard]] bool InClasses(char c, unsigned classes);
[[nodiscard]] std::size_t SkipBlanks(std::string_view line, std::size_t from);
[[nodiscard]] std::size_t Find(std::string_view line, unsigned classes, std::size_t from,
                               std::size_t to);
[[nodiscard]] std::size_t EndOfText(std::string_view line, std::size_t from, std::size_t to);
[[nodiscard]] bool BlanksTogether(std::string_view line, std::size_t from, std::size_t to);
[[nodiscard]] bool EvenlySpaced(std::string_view line, std::size_t from, std::size_t to);
}  // namespace plain_line

/// The bytes of a line, which lies in a buffer that can be read kPadding bytes past any place in
/// it (see LineReader). The questions take places in the line, FROM <= TO <= its size.
class LineBytes {
 public:
  /// How far past its end a line's buffer must be readable.
  static constexpr std::size_t kPadding = 64;
  /// A line shorter than this has its masks.
  static constexpr std::size_t kShort = 64;

  explicit LineBytes(std::string_view line) : line_(line), short_(line.size() < kShort) {
    if (short_) {
      MakeMasks();
    }
  }

  [[nodiscard]] std::string_view Line() const { return line_; }

  /// Where the first byte other than a blank or tab from FROM on stands, or the line's size.
  [[nodiscard]] std::size_t SkipBlanks(std::size_t from) const {
    if (short_) {
      const std::uint64_t other = ~blank_ & From(from) & Below(line_.size());
      return other != 0 ? First(other) : line_.size();
    }
    return LongSkipBlanks(from);
  }

  /// Where the first byte of CLASSES in [FROM, TO) stands, or TO.
  template <unsigned kClasses>
  [[nodiscard]] std::size_t Find(std::size_t from, std::size_t to) const {
    if (short_) {
      const std::uint64_t found = Of<kClasses>() & From(from) & Below(to);
      return found != 0 ? First(found) : to;
    }
    return LongFind(kClasses, from, to);
  }

  /// True if a byte of CLASSES stands in [FROM, TO).
  template <unsigned kClasses>
  [[nodiscard]] bool Any(std::size_t from, std::size_t to) const {
    if (short_) {
      return (Of<kClasses>() & From(from) & Below(to)) != 0;
    }
    return LongFind(kClasses, from, to) != to;
  }

  /// One past the last byte other than a blank or tab in [FROM, TO), or FROM when there is none.
  [[nodiscard]] std::size_t EndOfText(std::size_t from, std::size_t to) const {
    if (short_) {
      const std::uint64_t text = ~blank_ & From(from) & Below(to);
      return text != 0 ? Last(text) + 1 : from;
    }
    return plain_line::EndOfText(line_, from, to);  // mostly not a blank at all
  }

  /// True if two blanks (' ') stand side by side in [FROM, TO), where no tab stands.
  [[nodiscard]] bool BlanksTogether(std::size_t from, std::size_t to) const {
    if (short_) {
      const std::uint64_t blanks = blank_ & From(from) & Below(to);
      return (blanks & (blanks >> 1)) != 0;
    }
    return LongBlanksTogether(from, to);
  }

  /// True if [FROM, TO), which holds no quote, tab or '<', is spaced as evened out: one blank
  /// between words and none before a comma.
  [[nodiscard]] bool EvenlySpaced(std::size_t from, std::size_t to) const {
    if (short_) {
      const std::uint64_t range = From(from) & Below(to);
      const std::uint64_t blanks = blank_ & range;
      const std::uint64_t commas = comma_ & range;
      return ((blanks & (blanks >> 1)) | (blanks & (commas >> 1))) == 0;
    }
    return LongEvenlySpaced(from, to);
  }

 private:
  /// The bits of the places from AT on, and below AT, for AT below 64.
  static std::uint64_t From(std::size_t at) { return ~std::uint64_t{0} << at; }
  static std::uint64_t Below(std::size_t at) { return ~From(at); }
  static std::size_t First(std::uint64_t bits) {
    return static_cast<std::size_t>(std::countr_zero(bits));
  }
  static std::size_t Last(std::uint64_t bits) {
    return static_cast<std::size_t>(63 - std::countl_zero(bits));
  }

  template <unsigned kClasses>
  [[nodiscard]] std::uint64_t Of() const {
    return ((kClasses & kBlankBytes) != 0 ? blank_ : 0) | ((kClasses & kOddBytes) != 0 ? odd_ : 0) |
           ((kClasses & kSemicolonBytes) != 0 ? semicolon_ : 0) |
           ((kClasses & kCommaBytes) != 0 ? comma_ : 0);
  }

  // The same questions of a long line, a chunk of bytes at a time (line_bytes.cpp).
  [[nodiscard]] std::size_t LongSkipBlanks(std::size_t from) const;
  [[nodiscard]] std::size_t LongFind(unsigned classes, std::size_t from, std::size_t to) const;
  [[nodiscard]] bool LongBlanksTogether(std::size_t from, std::size_t to) const;
  [[nodiscard]] bool LongEvenlySpaced(std::size_t from, std::size_t to) const;

  /// Makes the masks of a short line, from as many chunks of its bytes as it takes.
  void MakeMasks() {
#if defined(__SSE2__)
    const auto bits = [](__m128i found) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)));
    };
    for (std::size_t at = 0; at == 0 || at < line_.size(); at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line_.data() + at));
      const auto eq = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
      const __m128i tab = eq('\t');
      blank_ |= bits(_mm_or_si128(eq(' '), tab)) << at;
      odd_ |= bits(_mm_or_si128(_mm_or_si128(tab, eq('<')), bytes)) << at;
      semicolon_ |=
          bits(_mm_or_si128(_mm_or_si128(eq(';'), eq('\'')), _mm_or_si128(eq('"'), eq('`')))) << at;
      comma_ |= bits(eq(',')) << at;
    }
#else
    // The top bit of each byte of a word to a bit each.
    const auto bits = [](std::uint64_t found) {
      return (((found >> 7) & kOnes) * 0x0102040810204080U) >> 56;
    };
    for (std::size_t at = 0; at == 0 || at < line_.size(); at += 8) {
      const std::uint64_t bytes = LoadWord(line_.data() + at);
      const auto eq = [bytes](char c) { return BytesEqual(bytes, static_cast<unsigned char>(c)); };
      blank_ |= bits(eq(' ') | eq('\t')) << at;
      odd_ |= bits(eq('\t') | eq('<') | (bytes & kHighBits)) << at;
      semicolon_ |= bits(eq(';') | eq('\'') | eq('"') | eq('`')) << at;
      comma_ |= bits(eq(',')) << at;
    }
#endif
  }

  std::string_view line_;
  bool short_;
  // Of a short line: a bit a byte, the first lowest; the bits past its end tell of other bytes.
  std::uint64_t blank_ = 0;
  std::uint64_t odd_ = 0;
  std::uint64_t semicolon_ = 0;
  std::uint64_t comma_ = 0;
};

}  // namespace byte_layer
}  // namespace sasm
