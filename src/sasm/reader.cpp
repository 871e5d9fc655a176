#include "sasm/reader.h"

#include <algorithm>
#include <cstring>

namespace sasm {

void LineReader::Append(std::string_view piece) {
  // What is released goes once it is half the buffer: each byte is moved down a bounded number
  // of times however many pieces a block of held lines spans.
  const auto dead = static_cast<std::size_t>(released_ - base_);
  if (dead > 0 && dead >= used_ / 2) {
    std::memmove(buffer_.data(), buffer_.data() + dead, used_ - dead);
    used_ -= dead;
    base_ = released_;
  }
  // Grown by half again at least, so that appending stays cheap; the padding stays zero.
  if (buffer_.size() < used_ + piece.size() + kPadding) {
    buffer_.resize(std::max(used_ + piece.size(), buffer_.size() + buffer_.size() / 2) + kPadding);
  }
  std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
  used_ += piece.size();
  std::memset(buffer_.data() + used_, 0, kPadding);
}

bool LineReader::Next(CutLine& line, Finality finality) {
  const std::string_view text(buffer_.data(), used_);
  const auto from = static_cast<std::size_t>(searched_ - base_);
  const std::size_t end = bytes_.FindLineEnd(text, from);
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
