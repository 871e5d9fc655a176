#include "sasm/reader.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sasm {
namespace {

/// Where the first LF or CR of TEXT from FROM on stands, or the end of TEXT.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; from + 16 <= text.size(); from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
    if (found != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
#endif
  for (; from < text.size(); ++from) {
    if (text[from] == '\n' || text[from] == '\r') {
      return from;
    }
  }
  return text.size();
}

}  // namespace

void LineReader::Append(std::string_view piece) {
  // What is released goes once it is half the buffer: each byte is moved down a bounded number
  // of times however many pieces a block of held lines spans.
  const auto dead = static_cast<std::size_t>(released_ - base_);
  if (dead > 0 && dead >= buffer_.size() / 2) {
    buffer_.erase(0, dead);
    base_ = released_;
  }
  buffer_.append(piece);
}

bool LineReader::Next(CutLine& line, Finality finality) {
  const std::string_view text = buffer_;
  const auto from = static_cast<std::size_t>(searched_ - base_);
  const std::size_t end = FindLineEnd(text, from);
  if (end == text.size()) {
    searched_ = End();
    return false;
  }
  LineEnd line_end = LineEnd::kLf;
  if (text[end] == '\r') {
    if (end + 1 == text.size() && finality == kMore) {
      searched_ = base_ + end;  // the next piece tells whether an LF follows
      return false;
    }
    line_end = end + 1 < text.size() && text[end + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
  }
  line.begin = line_start_;
  line.size = static_cast<std::size_t>(base_ + end - line_start_);
  line.end = line_end;
  line_start_ = searched_ = base_ + end + BytesOf(line_end).size();
  return true;
}

void LineReader::SkipTo(Position to) {
  line_start_ = to;
  if (searched_ < to) {
    searched_ = to;
  }
  released_ = to;
}

}  // namespace sasm
