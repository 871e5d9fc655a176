// The byte routines over AVX2's thirty-two bytes at a time. Only this file is built for AVX2,
// and only on x86-64; its routines are chosen only where the CPU and its OS run them.
#include "sasm/bytes_vector.h"

namespace sasm {
inline namespace byte_layer {

#if defined(__AVX2__) && defined(__x86_64__)
namespace {

/// The classes of ByteMasks among the bytes of a vector, found by looking up each byte's low and
/// high four bits in a table each: the two give a byte whose bits are set together only for the
/// bytes below, each bit for a set of high halves by a set of low halves. ';' and ',' are
/// compared, as they cost no more so.
class LookedUpClasses {
 public:
  explicit LookedUpClasses(V32 v) : v_(v) {
    // bit 0: ' '       {2} x {0}       bit 4: '\n' '\r'        {0} x {A, D}
    // bit 1: '\t'      {0} x {9}       bit 5: '\0' '\v' '\f'   {0} x {0, B, C}
    // bit 2: '"' '\''  {2} x {2, 7}    bit 6: '<'             {3} x {C}
    // bit 3: '`'       {6} x {0}       bit 7: '\x1a'          {1} x {A}
    const __m256i by_low = _mm256_setr_epi8(                                      //
        0x29, 0, 0x04, 0, 0, 0, 0, 0x04, 0, 0x02, -0x70, 0x20, 0x60, 0x10, 0, 0,  //
        0x29, 0, 0x04, 0, 0, 0, 0, 0x04, 0, 0x02, -0x70, 0x20, 0x60, 0x10, 0, 0);
    const __m256i by_high = _mm256_setr_epi8(                            //
        0x32, -0x80, 0x05, 0x40, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0x32, -0x80, 0x05, 0x40, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // A byte from 0x80 on looks up 0 by its low half: it is in none of these classes.
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v.bytes, 4), _mm256_set1_epi8(0x0F));
    classes_ =
        _mm256_and_si256(_mm256_shuffle_epi8(by_low, v.bytes), _mm256_shuffle_epi8(by_high, high));
  }

  // Each class is brought to the top bit of the byte by a shift of sixteen bits, and one of two
  // or three bits by a saturating add: the bits below them, of other classes or of the byte
  // beside, add up to less than what is added.
  [[nodiscard]] std::uint32_t LineEnds() const { return Tops(_mm256_slli_epi16(classes_, 3)); }
  [[nodiscard]] std::uint32_t Blanks() const {
    return Tops(_mm256_adds_epu8(_mm256_slli_epi16(classes_, 6), _mm256_set1_epi8(0x40)));
  }
  [[nodiscard]] std::uint32_t Tabs() const { return Tops(_mm256_slli_epi16(classes_, 6)); }
  [[nodiscard]] std::uint32_t Semicolons() const { return v_.Eq(';').Bits(); }
  [[nodiscard]] std::uint32_t Quotes() const {
    return Tops(_mm256_adds_epu8(_mm256_slli_epi16(classes_, 4), _mm256_set1_epi8(0x40)));
  }
  [[nodiscard]] std::uint32_t Commas() const { return v_.Eq(',').Bits(); }
  [[nodiscard]] std::uint32_t Highs() const { return v_.Bits(); }
  [[nodiscard]] std::uint32_t Rares() const {
    return Tops(_mm256_adds_epu8(classes_, _mm256_set1_epi8(0x60)));
  }

 private:
  static std::uint32_t Tops(__m256i bytes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
  }

  V32 v_;
  __m256i classes_;
};

ByteMasks MasksAt(const char* p) {
  return MasksOf<V32, LookedUpClasses>(p);
}

constexpr Bytes kAvx2(RoutinesOver<V32>(Isa::kAvx2, MasksAt));

}  // namespace

const Bytes* Avx2Forms() {
  return &kAvx2;
}
#else
const Bytes* Avx2Forms() {
  return nullptr;
}
#endif

}  // namespace byte_layer
}  // namespace sasm
