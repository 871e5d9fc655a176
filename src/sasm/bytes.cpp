/*
 * Gives the plain, byte-by-byte forms of the byte routines and bundles them into the kPlain table.
 * Bytes::For() hands out a table only once Runs() has confirmed the CPU supports that instruction
 * set; the SSE2 and AVX2 tables come from Sse2Forms() and Avx2Forms(). Widest() picks the widest
 * table that passes, and Best() calls it once per process. OutputBuffer::Grow() is defined here
 * too.
 */
#include "sasm/bytes.h"

#include <algorithm>

#include "sasm/bytes_sets.h"

namespace sasm {
inline namespace byte_layer {
namespace plain {

ByteMasks MasksAt(const char* p) {
  ByteMasks masks{};
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == '\n' || c == '\r') {
      masks.line_end |= bit;
    }
    if (c == ' ' || c == '\t') {
      masks.blank |= bit;
    }
    if (c == '\t') {
      masks.tab |= bit;
    }
    if (c == ';') {
      masks.semicolon |= bit;
    }
    if (c == '\'' || c == '"' || c == '`') {
      masks.quote |= bit;
    }
    if (c == ',') {
      masks.comma |= bit;
    }
    if (c >= 0x80) {
      masks.high |= bit;
    }
    if (c == '<' || c == '\f' || c == '\v' || c == '\0' || c == '\x1a') {
      masks.rare |= bit;
    }
  }
  return masks;
}

std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '\n' && text[from] != '\r') {
    ++from;
  }
  return from;
}

std::size_t FindSemicolonOrQuote(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != ';' && text[from] != '\'' && text[from] != '"' &&
         text[from] != '`') {
    ++from;
  }
  return from;
}

std::size_t SkipBlanks(std::string_view text, std::size_t from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) {
    ++from;
  }
  return from;
}

// A tab rounds up to the next multiple: with tab_width 8, column 5 becomes (0+1)*8 = 8, and column
// 8 becomes 16. Bytes of the form 10xxxxxx are UTF-8 continuations and add no column.
Column AdvanceColumn(Column column, std::string_view text, int tab_width) {
  for (const char c : text) {
    if (c == '\t') {
      column = (column / tab_width + 1) * tab_width;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return column;
}

}  // namespace plain

namespace {

constexpr Bytes kPlain({
    .isa = Isa::kPlain,
    .masks_at = plain::MasksAt,
    .find_line_end = plain::FindLineEnd,
    .find_semicolon_or_quote = plain::FindSemicolonOrQuote,
    .skip_blanks = plain::SkipBlanks,
    .advance_column = plain::AdvanceColumn,
});

/// True if this CPU, and its OS, run ISA's instructions.
bool Runs(Isa isa) {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's runtime asks the CPU, and for AVX also the OS, whether it saves the registers.
  __builtin_cpu_init();
  switch (isa) {
    case Isa::kPlain:
      return true;
    case Isa::kSse2:
      return __builtin_cpu_supports("sse2") != 0;
    case Isa::kAvx2:
      // The AVX2 forms are offered only when POPCNT is present as well.
      return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }
  // Reached only for a value outside the three enumerators.
  return false;
#else
  return isa == Isa::kPlain;
#endif
}

}  // namespace

const Bytes* Bytes::For(Isa isa) {
  if (!Runs(isa)) {
    return nullptr;
  }
  switch (isa) {
    case Isa::kPlain:
      return &kPlain;
    case Isa::kSse2:
      return Sse2Forms();
    case Isa::kAvx2:
      return Avx2Forms();
  }
  return nullptr;
}

// Falls from AVX2 to SSE2 to plain, so it never fails.
const Bytes& Bytes::Widest() {
  const Bytes* widest = For(Isa::kAvx2);
  if (widest == nullptr) {
    widest = For(Isa::kSse2);
  }
  return widest != nullptr ? *widest : kPlain;
}

void OutputBuffer::Grow(std::size_t count) {
  constexpr std::size_t kAhead = 256;  // a line's worth, most often
  // Growing by at least 256 bytes past end_ lets the next short appends skip this call. data_ and
  // size_ are refreshed because resize() may move the string's storage.
  out_.resize(end_ + std::max(count, kAhead));
  data_ = out_.data();
  size_ = out_.size();
}

}  // namespace byte_layer
}  // namespace sasm
