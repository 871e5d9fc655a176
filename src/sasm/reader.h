// Cutting the input into lines as it arrives. One buffer holds all that is not written yet: the
// lines held for a block, then the unfinished line. Lines are known by their place in the whole
// input, not by pointers, so they stay found however the buffer moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sasm/bytes.h"

namespace sasm {

/// A place in the whole input, counted from its first byte.
using Position = std::uint64_t;

/// How a line ends.
enum class LineEnd : unsigned char {
  kLf,
  kCrLf,
  kCr,
  kNone,  // the last line of the input, which ended without one
};

/// The bytes of END.
[[nodiscard]] constexpr std::string_view BytesOf(LineEnd end) {
  switch (end) {
    case LineEnd::kLf:
      return "\n";
    case LineEnd::kCrLf:
      return "\r\n";
    case LineEnd::kCr:
      return "\r";
    case LineEnd::kNone:
      break;
  }
  return "";
}

/// A line that has ended, without its line end.
struct CutLine {
  Position begin = 0;
  std::size_t size = 0;
  LineEnd end = LineEnd::kLf;
};

/// Calling sequence: Append() each piece of the input, then take the lines that have ended with
/// Next() until it answers false; at the end of the input, Next(kLast) also ends a CR that ends
/// the input. Release() tells what the caller no longer needs; the buffer drops it in time.
///
/// The buffer keeps kPadding bytes after what it holds, so that the bytes from any place in it on
/// can be read kPadding at a time (see LineBytes).
class LineReader {
 public:
  static constexpr std::size_t kPadding = 64;

  /// Finds line ends with BYTES.
  explicit LineReader(const Bytes& bytes) : bytes_(bytes) {}

  /// Whether more input may follow: a CR that ends what is there may yet start a CR LF.
  enum Finality { kMore, kLast };

  /// Appends PIECE to what is held.
  void Append(std::string_view piece);

  /// The next line that has ended after the ones given before, in LINE; false when none has.
  [[nodiscard]] bool Next(CutLine& line, Finality finality = kMore);

  /// Where the unfinished line begins.
  [[nodiscard]] Position LineStart() const { return line_start_; }

  /// How far the unfinished line is known to hold no line end.
  [[nodiscard]] Position Searched() const { return searched_; }

  /// True when what is held ends in a CR that the next piece may turn into a CR LF.
  [[nodiscard]] bool CrPending() const { return searched_ < End(); }

  /// Where the input held so far ends.
  [[nodiscard]] Position End() const { return base_ + used_; }

  /// The held text from AT to the end of what is held.
  [[nodiscard]] std::string_view From(Position at) const {
    const auto offset = static_cast<std::size_t>(at - base_);
    return {buffer_.data() + offset, used_ - offset};
  }

  /// The held text of SIZE bytes from AT.
  [[nodiscard]] std::string_view Text(Position at, std::size_t size) const {
    return {buffer_.data() + (at - base_), size};
  }

  /// The same, to be changed in place (the letter case rule).
  [[nodiscard]] char* Mutable(Position at) { return buffer_.data() + (at - base_); }

  /// Skips the unfinished line to TO, a place in it or at the end of what is held: those bytes
  /// were taken elsewhere (a line too long to hold is written as it arrives).
  void SkipTo(Position to);

  /// Nothing before AT is needed any more.
  void Release(Position at) { released_ = at; }

 private:
  const Bytes& bytes_;
  std::string buffer_;       // the input from base_ on, then the padding
  std::size_t used_ = 0;     // of buffer_, what the input fills
  Position base_ = 0;        // the place of buffer_[0]
  Position line_start_ = 0;  // where the unfinished line begins
  Position searched_ = 0;    // how far the unfinished line is known to hold no line end
  Position released_ = 0;    // what lies before is no longer needed
};

}  // namespace sasm
