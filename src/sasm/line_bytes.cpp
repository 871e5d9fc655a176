/*
 * Answers, for lines too long for masks, the same questions that LineBytes answers for short
 * lines: where blanks end, where a byte of given classes first stands, and how blanks are spaced.
 * The plain_line functions do it byte by byte. The Long methods take kStep bytes at a time and
 * make a mask with ClassesAt, one bit per byte with the first byte lowest. Upto then clears the
 * bits at and past the range's end. Each chunk loads a full kStep bytes even near the end, which
 * relies on the line's buffer being readable kPadding bytes past it.
 */
#include "sasm/line_bytes.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sasm {
inline namespace byte_layer {
namespace plain_line {
namespace {

bool IsBlankByte(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool InClasses(char c, unsigned classes) {
  const auto byte = static_cast<unsigned char>(c);
  // A tab belongs to both kBlankBytes and kOddBytes. The cast makes 0x80 and above compare as
  // unsigned, so UTF-8 bytes count as odd.
  return ((classes & kBlankBytes) != 0 && IsBlankByte(c)) ||
         ((classes & kOddBytes) != 0 && (c == '\t' || c == '<' || byte >= 0x80)) ||
         ((classes & kSemicolonBytes) != 0 && (c == ';' || c == '\'' || c == '"' || c == '`')) ||
         ((classes & kCommaBytes) != 0 && c == ',');
}

std::size_t SkipBlanks(std::string_view line, std::size_t from) {
  while (from < line.size() && IsBlankByte(line[from])) {
    ++from;
  }
  return from;
}

std::size_t Find(std::string_view line, unsigned classes, std::size_t from, std::size_t to) {
  while (from < to && !InClasses(line[from], classes)) {
    ++from;
  }
  return from;
}

std::size_t EndOfText(std::string_view line, std::size_t from, std::size_t to) {
  while (to > from && IsBlankByte(line[to - 1])) {
    --to;
  }
  return to;
}

bool BlanksTogether(std::string_view line, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i + 1 < to; ++i) {
    if (line[i] == ' ' && line[i + 1] == ' ') {
      return true;
    }
  }
  return false;
}

bool EvenlySpaced(std::string_view line, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const bool last = i + 1 == to;
    // A blank followed by another blank or by a comma fails, so "a ,b" and "a  b" give false. The
    // last byte of the range is never paired with the byte after TO.
    if (line[i] == ' ' && !last && (line[i + 1] == ' ' || line[i + 1] == ',')) {
      return false;
    }
  }
  return true;
}

}  // namespace plain_line

namespace {

#if defined(__SSE2__)
constexpr std::size_t kStep = 16;

/// The bits of the bytes of CLASSES among the sixteen from P.
std::uint32_t ClassesAt(const char* p, unsigned classes) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto eq = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  __m128i found = _mm_setzero_si128();
  if ((classes & kBlankBytes) != 0) {
    found = _mm_or_si128(found, _mm_or_si128(eq(' '), eq('\t')));
  }
  if ((classes & kOddBytes) != 0) {
    // ORing in the bytes themselves sets each byte's top bit wherever the byte is 0x80 or above,
    // and movemask reads only those top bits.
    found = _mm_or_si128(found, _mm_or_si128(_mm_or_si128(eq('\t'), eq('<')), bytes));
  }
  if ((classes & kSemicolonBytes) != 0) {
    found = _mm_or_si128(
        found, _mm_or_si128(_mm_or_si128(eq(';'), eq('\'')), _mm_or_si128(eq('"'), eq('`'))));
  }
  if ((classes & kCommaBytes) != 0) {
    found = _mm_or_si128(found, eq(','));
  }
  return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
}
#else
constexpr std::size_t kStep = 8;

std::uint32_t ClassesAt(const char* p, unsigned classes) {
  std::uint32_t found = 0;
  for (std::size_t i = 0; i < kStep; ++i) {
    found |= plain_line::InClasses(p[i], classes) ? 1U << i : 0U;
  }
  return found;
}
#endif

/// The bits of a chunk's first COUNT bytes (all of them from kStep on).
std::uint32_t Upto(std::size_t count) {
  // For example, a count of 5 gives 0b11111. A count of kStep or more gives all kStep bits, which
  // is the case for every chunk before the last one.
  return count >= kStep ? (1U << kStep) - 1 : (1U << count) - 1;
}

}  // namespace

std::size_t LineBytes::LongSkipBlanks(std::size_t from) const {
  for (std::size_t at = from; at < line_.size(); at += kStep) {
    // Inverting also sets the bits above kStep and the bits of bytes past the line's end, and Upto
    // clears both.
    if (const std::uint32_t other =
            ~ClassesAt(line_.data() + at, kBlankBytes) & Upto(line_.size() - at);
        other != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(other));
    }
  }
  return line_.size();
}

std::size_t LineBytes::LongFind(unsigned classes, std::size_t from, std::size_t to) const {
  for (std::size_t at = from; at < to; at += kStep) {
    if (const std::uint32_t found = ClassesAt(line_.data() + at, classes) & Upto(to - at);
        found != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
  return to;
}

bool LineBytes::LongBlanksTogether(std::size_t from, std::size_t to) const {
  bool blank_before = false;  // the last byte of the chunk before was a blank
  for (std::size_t at = from; at < to; at += kStep) {
    const std::uint32_t blanks = ClassesAt(line_.data() + at, kBlankBytes) & Upto(to - at);
    // The expression blanks & (blanks >> 1) has bit i set when bytes i and i+1 are both blanks.
    // blank_before catches a pair that straddles two chunks.
    if ((blanks & (blanks >> 1)) != 0 || (blank_before && (blanks & 1) != 0)) {
      return true;
    }
    blank_before = ((blanks >> (kStep - 1)) & 1) != 0;
  }
  return false;
}

bool LineBytes::LongEvenlySpaced(std::size_t from, std::size_t to) const {
  // Each chunk is looked at with the byte after it.
  for (std::size_t at = from; at < to; at += kStep) {
    const std::uint32_t in_range = Upto(to - at);
    const std::uint32_t blanks = ClassesAt(line_.data() + at, kBlankBytes) & in_range;
    const std::uint32_t commas = ClassesAt(line_.data() + at, kCommaBytes) & in_range;
    const std::size_t next = at + kStep;
    // The beyond bit, at position kStep, stands for the first byte of the next chunk. After the
    // shift by one, it pairs with this chunk's last byte. For example, a blank at byte 15 and a
    // ',' at byte 16 sets bit 15 of both terms and gives false. The pair is only checked while the
    // next byte is still inside TO.
    const std::uint32_t beyond = next < to ? 1U << kStep : 0U;
    const std::uint32_t blanks_on = blanks | (next < to && line_[next] == ' ' ? beyond : 0U);
    const std::uint32_t commas_on = commas | (next < to && line_[next] == ',' ? beyond : 0U);
    if (((blanks & (blanks_on >> 1)) | (blanks & (commas_on >> 1))) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace byte_layer
}  // namespace sasm
