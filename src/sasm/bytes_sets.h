// Inside the byte layer: the forms of its routines in each instruction set, from which bytes.cpp
// chooses. Each vector form gives the same answers as the plain one, reads no more than its
// contract in bytes.h allows, and hands a text shorter than one vector to the plain form.
#pragma once

#include <cstddef>
#include <string_view>

#include "sasm/bytes.h"

namespace sasm {
inline namespace byte_layer {

/// The plain forms: byte by byte, obviously right, for every target.
namespace plain {
[[nodiscard]] ByteMasks MasksAt(const char* p);
[[nodiscard]] std::size_t FindLineEnd(std::string_view text, std::size_t from);
[[nodiscard]] std::size_t FindSemicolonOrQuote(std::string_view text, std::size_t from);
[[nodiscard]] std::size_t SkipBlanks(std::string_view text, std::size_t from);
[[nodiscard]] Column AdvanceColumn(Column column, std::string_view text, int tab_width);
}  // namespace plain

/// The SSE2 forms (bytes_sse2.cpp), or nullptr when this build has none. Whether the CPU runs them
/// is the caller's to ask.
[[nodiscard]] const Bytes* Sse2Forms();

/// The AVX2 forms (bytes_avx2.cpp), or nullptr when this build has none. Whether the CPU and its
/// OS run them is the caller's to ask.
[[nodiscard]] const Bytes* Avx2Forms();

}  // namespace byte_layer
}  // namespace sasm
