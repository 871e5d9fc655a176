// Inside the byte layer: the routines written once over a vector of bytes, for bytes_sse2.cpp and
// bytes_avx2.cpp alone. Each of those files is built for its own instruction set, so everything
// here sits in an anonymous namespace: each file gets a copy of its own, and code built for AVX2
// can never stand in, at link time, for code that a CPU without it runs.
//
// A vector type V has kSize bytes (8, 16 or 32) and kAll, a bit for each; Load() reads kSize bytes,
// Eq() marks the bytes equal to one, Continuations() the UTF-8 continuation bytes, Bits() gives
// the top bit of each byte (bit I for byte I: a bit for each byte marked), and Narrower names the
// next smaller vector type, if any.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "sasm/bytes.h"
#include "sasm/bytes_sets.h"

namespace sasm {
inline namespace byte_layer {
namespace {

/// Eight bytes in a 64-bit word (SWAR), the first lowest: for the texts shorter than a register.
struct V8 {
  static constexpr std::size_t kSize = 8;
  static constexpr std::uint32_t kAll = 0xFF;

  static V8 Load(const char* p) { return {LoadWord(p)}; }
  [[nodiscard]] V8 Eq(char c) const { return {BytesEqual(bytes, static_cast<unsigned char>(c))}; }
  [[nodiscard]] V8 Continuations() const { return {bytes & ~(bytes << 1) & kHighBits}; }
  [[nodiscard]] V8 operator|(V8 other) const { return {bytes | other.bytes}; }
  [[nodiscard]] std::uint32_t Bits() const {
    // The top bit of byte I, moved to bit 8 * I, is multiplied up to bit 56 + I, and no two
    // products meet below it.
    return static_cast<std::uint32_t>((((bytes >> 7) & kOnes) * 0x0102040810204080u) >> 56);
  }

  std::uint64_t bytes;
};

#if defined(__SSE2__)
/// Sixteen bytes in an SSE2 register.
struct V16 {
  static constexpr std::size_t kSize = 16;
  static constexpr std::uint32_t kAll = 0xFFFF;
  using Narrower = V8;

  static V16 Load(const char* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  [[nodiscard]] V16 Eq(char c) const { return {_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))}; }
  [[nodiscard]] V16 Continuations() const {
    // 0x80 to 0xBF are the signed bytes below -0x40.
    return {_mm_cmplt_epi8(bytes, _mm_set1_epi8(-0x40))};
  }
  [[nodiscard]] V16 operator|(V16 other) const { return {_mm_or_si128(bytes, other.bytes)}; }
  [[nodiscard]] std::uint32_t Bits() const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
  }

  __m128i bytes;
};
#endif

#if defined(__AVX2__)
/// Thirty-two bytes in an AVX2 register.
struct V32 {
  static constexpr std::size_t kSize = 32;
  static constexpr std::uint32_t kAll = 0xFFFFFFFF;
  using Narrower = V16;

  static V32 Load(const char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  [[nodiscard]] V32 Eq(char c) const { return {_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c))}; }
  [[nodiscard]] V32 Continuations() const {
    return {_mm256_cmpgt_epi8(_mm256_set1_epi8(-0x40), bytes)};
  }
  [[nodiscard]] V32 operator|(V32 other) const { return {_mm256_or_si256(bytes, other.bytes)}; }
  [[nodiscard]] std::uint32_t Bits() const {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
  }

  __m256i bytes;
};
#endif

/// The bits set in BITS.
inline int CountBits(std::uint64_t bits) {
#if defined(__POPCNT__)
  return std::popcount(bits);
#else
  // Without POPCNT, std::popcount() is a call: summed in pairs, fours and bytes instead.
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((bits * kOnes) >> 56);
#endif
}

/// The classes of ByteMasks among the bytes of a vector V, found with one compare for each byte a
/// class holds. Each member gives a bit for each byte of the vector.
template <class V>
class ComparedClasses {
 public:
  explicit ComparedClasses(V v) : v_(v) {}

  [[nodiscard]] std::uint32_t LineEnds() const { return (v_.Eq('\n') | v_.Eq('\r')).Bits(); }
  [[nodiscard]] std::uint32_t Blanks() const { return (v_.Eq(' ') | v_.Eq('\t')).Bits(); }
  [[nodiscard]] std::uint32_t Tabs() const { return v_.Eq('\t').Bits(); }
  [[nodiscard]] std::uint32_t Semicolons() const { return v_.Eq(';').Bits(); }
  [[nodiscard]] std::uint32_t Quotes() const {
    return (v_.Eq('\'') | v_.Eq('"') | v_.Eq('`')).Bits();
  }
  [[nodiscard]] std::uint32_t Commas() const { return v_.Eq(',').Bits(); }
  [[nodiscard]] std::uint32_t Highs() const { return v_.Bits(); }
  [[nodiscard]] std::uint32_t Rares() const {
    return (v_.Eq('<') | v_.Eq('\f') | v_.Eq('\v') | v_.Eq('\0') | v_.Eq('\x1a')).Bits();
  }
  /// The bytes that decide where a comment starts: one movemask for both.
  [[nodiscard]] std::uint32_t SemicolonsAndQuotes() const {
    return (v_.Eq(';') | v_.Eq('\'') | v_.Eq('"') | v_.Eq('`')).Bits();
  }
  [[nodiscard]] std::uint32_t NotBlanks() const { return ~Blanks() & V::kAll; }

 private:
  V v_;
};

/// The CLASSES of the vectors of V from P on, one for each of AT.
template <class V, class Classes, std::size_t... kAt>
std::array<Classes, sizeof...(kAt)> ClassesAt(const char* p, std::index_sequence<kAt...> /*at*/) {
  return {Classes(V::Load(p + kAt * V::kSize))...};
}

/// The bits that BITS_OF gives for each of CLASSES, joined into one mask, the first lowest.
template <class V, class Classes, class BitsOf, std::size_t... kAt>
std::uint64_t Join(const std::array<Classes, sizeof...(kAt)>& classes, BitsOf bits_of,
                   std::index_sequence<kAt...> /*at*/) {
  return ((std::uint64_t{bits_of(classes[kAt])} << (kAt * V::kSize)) | ...);
}

/// The masks of the 64 bytes from P, from the CLASSES of each vector of V of them. A class at a
/// time, all vectors together: the bits of each are joined as soon as they are there.
template <class V, class Classes>
ByteMasks MasksOf(const char* p) {
  constexpr auto kAt = std::make_index_sequence<64 / V::kSize>();
  const auto classes = ClassesAt<V, Classes>(p, kAt);
  const auto join = [&classes, kAt](auto bits_of) { return Join<V>(classes, bits_of, kAt); };
  return {
      .line_end = join([](const Classes& c) { return c.LineEnds(); }),
      .blank = join([](const Classes& c) { return c.Blanks(); }),
      .tab = join([](const Classes& c) { return c.Tabs(); }),
      .semicolon = join([](const Classes& c) { return c.Semicolons(); }),
      .quote = join([](const Classes& c) { return c.Quotes(); }),
      .comma = join([](const Classes& c) { return c.Commas(); }),
      .high = join([](const Classes& c) { return c.Highs(); }),
      .rare = join([](const Classes& c) { return c.Rares(); }),
  };
}

/// Where the first byte of TEXT from FROM on that MATCH marks stands, or the end of TEXT. MATCH
/// gives the bits of a vector's bytes, from any vector type; PLAIN does the same for a text
/// shorter than the narrowest vector.
template <class V, class Match, class Plain>
std::size_t FindFirst(std::string_view text, std::size_t from, Match match, Plain plain) {
  const std::size_t size = text.size();
  if (size < V::kSize) {
    if constexpr (requires { typename V::Narrower; }) {
      return FindFirst<typename V::Narrower>(text, from, match, plain);
    } else {
      return plain(text, from);
    }
  }
  // One loop for whole vectors and the last, so that the constants of MATCH are made once.
  for (;; from += V::kSize) {
    if (size - from < V::kSize) {
      if (from == size) {
        return size;
      }
      // The last vector of the text, less its bytes before FROM, which were looked at above.
      const std::size_t last = size - V::kSize;
      const std::uint32_t bits = match(V::Load(text.data() + last)) >> (from - last);
      return bits != 0 ? from + static_cast<std::size_t>(std::countr_zero(bits)) : size;
    }
    if (const std::uint32_t bits = match(V::Load(text.data() + from)); bits != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(bits));
    }
  }
}

/// The column after COUNT bytes (below 64) written from COLUMN, of which TABS marks the tabs and
/// CONTINUATIONS the UTF-8 continuation bytes; neither marks a byte from COUNT on.
inline Column AdvanceOver(Column column, std::uint64_t tabs, std::uint64_t continuations,
                          unsigned count, int tab_width) {
  // The bytes that take a column each: all but the continuation bytes and the tabs, which take
  // what is left to their stop.
  std::uint64_t ones = ((std::uint64_t{1} << count) - 1) & ~continuations & ~tabs;
  while (tabs != 0) {
    const std::uint64_t before = tabs ^ (tabs - 1);  // the first tab and the bytes before it
    column += CountBits(ones & before);
    column = (column / tab_width + 1) * tab_width;
    ones &= ~before;
    tabs &= ~before;
  }
  return column + CountBits(ones);
}

/// The display column after TEXT, written from COLUMN on, as plain::AdvanceColumn() counts it.
template <class V>
Column AdvanceColumn(Column column, std::string_view text, int tab_width) {
  const std::size_t size = text.size();
  if (size < V::kSize) {
    if constexpr (requires { typename V::Narrower; }) {
      return AdvanceColumn<typename V::Narrower>(column, text, tab_width);
    } else {
      return plain::AdvanceColumn(column, text, tab_width);
    }
  }
  for (std::size_t from = 0; from < size;) {
    // The last vector of the text overlaps the one before, less its bytes before FROM, which were
    // counted there.
    const std::size_t at = std::min(from, size - V::kSize);
    const V v = V::Load(text.data() + at);
    column = AdvanceOver(column, v.Eq('\t').Bits() >> (from - at),
                         v.Continuations().Bits() >> (from - at),
                         static_cast<unsigned>(at + V::kSize - from), tab_width);
    from = at + V::kSize;
  }
  return column;
}

/// The routines over vectors of type V, with the masks of MASKS_AT.
template <class V>
constexpr Bytes::Routines RoutinesOver(Isa isa, ByteMasks (*masks_at)(const char* p)) {
  return {
      .isa = isa,
      .masks_at = masks_at,
      .find_line_end =
          [](std::string_view text, std::size_t from) {
            return FindFirst<V>(
                text, from, [](auto v) { return ComparedClasses(v).LineEnds(); },
                plain::FindLineEnd);
          },
      .find_semicolon_or_quote =
          [](std::string_view text, std::size_t from) {
            return FindFirst<V>(
                text, from, [](auto v) { return ComparedClasses(v).SemicolonsAndQuotes(); },
                plain::FindSemicolonOrQuote);
          },
      .skip_blanks =
          [](std::string_view text, std::size_t from) {
            return FindFirst<V>(
                text, from, [](auto v) { return ComparedClasses(v).NotBlanks(); },
                plain::SkipBlanks);
          },
      .advance_column = AdvanceColumn<V>,
  };
}

}  // namespace
}  // namespace byte_layer
}  // namespace sasm
