// The byte routines over SSE2's sixteen bytes at a time. Built with SSE2 where the target lacks
// it by default (32-bit x86), and chosen there only on a CPU that has it.
#include "sasm/bytes_vector.h"

namespace sasm {
inline namespace byte_layer {

#if defined(__SSE2__)
namespace {

ByteMasks MasksAt(const char* p) {
  return MasksOf<V16, ComparedClasses<V16>>(p);
}

constexpr Bytes kSse2(RoutinesOver<V16>(Isa::kSse2, MasksAt));

}  // namespace

const Bytes* Sse2Forms() {
  return &kSse2;
}
#else
const Bytes* Sse2Forms() {
  return nullptr;
}
#endif

}  // namespace byte_layer
}  // namespace sasm
