// The byte layer: every routine that looks at many bytes at once (SWAR on 64-bit words, SSE2,
// AVX2) behind plain names, so that the layout files read as the layout rules.
//
// The routines that come in several instruction sets are reached through a Bytes, which holds
// one set's forms: Bytes::Best() is the widest set this CPU and its OS run, chosen once per
// process (x86-64: AVX2, else SSE2, which x86-64 always has; 32-bit x86: SSE2 if the CPU has it;
// elsewhere: plain). Code that calls a routine once a line keeps `const Bytes& bytes =
// Bytes::Best();` and calls through it (one indirect call); the free functions of the same names
// do the same for code that runs seldom. Each set gives the same answers: the plain forms, byte by
// byte and obviously right, are the twins the tests hold the others to.
//
// What is read: MasksAt() reads the 64 bytes from P, which its caller guarantees readable (a
// buffer that holds a text keeps 64 bytes of padding after it). Every other routine reads only the
// bytes of the text it is given, never one before or after them; a FROM is at most the size of
// the text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sasm {

/// A display column, counted from 0; wide enough for any line, however long.
using Column = std::int64_t;

// An inline namespace keeps these names apart, at link time, from routines of the same names that
// other files of the engine may still define inline.
inline namespace byte_layer {

/// For each class of bytes, one bit for each of 64 bytes: bit I for byte I.
struct ByteMasks {
  std::uint64_t line_end;   // '\n', '\r'
  std::uint64_t blank;      // ' ', '\t'
  std::uint64_t tab;        // '\t'
  std::uint64_t semicolon;  // ';'
  std::uint64_t quote;      // '\'', '"', '`'
  std::uint64_t comma;      // ','
  std::uint64_t high;       // 0x80 and above: a byte of UTF-8
  std::uint64_t rare;       // '<', '\f', '\v', '\0', '\x1a': the bytes that need a closer look
};

/// The instruction sets the routines come in, narrowest first.
enum class Isa { kPlain, kSse2, kAvx2 };

/// The routines of one instruction set, behind plain names.
class Bytes {
 public:
  /// One set's forms of the routines; see the members of the same names below.
  struct Routines {
    Isa isa;
    ByteMasks (*masks_at)(const char* p);
    std::size_t (*find_line_end)(std::string_view text, std::size_t from);
    std::size_t (*find_semicolon_or_quote)(std::string_view text, std::size_t from);
    std::size_t (*skip_blanks)(std::string_view text, std::size_t from);
    Column (*advance_column)(Column column, std::string_view text, int tab_width);
  };

  constexpr explicit Bytes(const Routines& routines) : routines_(routines) {}

  /// The routines of the widest instruction set this CPU and its OS run, chosen on the first call.
  [[nodiscard]] static const Bytes& Best() {
    static const Bytes& best = Widest();
    return best;
  }

  /// The routines of ISA, or nullptr when this build or this CPU lacks it. Plain is always there.
  [[nodiscard]] static const Bytes* For(Isa isa);

  [[nodiscard]] Isa Set() const { return routines_.isa; }

  /// The masks of the 64 bytes from P, all of which the caller guarantees readable; bits for bytes
  /// past the end of a text tell what the padding holds, and are the caller's to ignore.
  [[nodiscard]] ByteMasks MasksAt(const char* p) const { return routines_.masks_at(p); }

  /// Where the first '\n' or '\r' of TEXT from FROM on stands, or the end of TEXT.
  [[nodiscard]] std::size_t FindLineEnd(std::string_view text, std::size_t from) const {
    return routines_.find_line_end(text, from);
  }

  /// Where the first ';', '\'', '"' or '`' of TEXT from FROM on stands, or the end of TEXT: the
  /// bytes that decide where a comment starts.
  [[nodiscard]] std::size_t FindSemicolonOrQuote(std::string_view text, std::size_t from) const {
    return routines_.find_semicolon_or_quote(text, from);
  }

  /// Where the first byte of TEXT from FROM on other than ' ' and '\t' stands, or the end of TEXT.
  [[nodiscard]] std::size_t SkipBlanks(std::string_view text, std::size_t from) const {
    return routines_.skip_blanks(text, from);
  }

  /// The display column reached after TEXT, written from COLUMN on: a tab moves to the next
  /// multiple of TAB_WIDTH (1 or more), a UTF-8 continuation byte (0x80 to 0xBF) takes no column,
  /// every other byte one.
  [[nodiscard]] Column AdvanceColumn(Column column, std::string_view text, int tab_width) const {
    return routines_.advance_column(column, text, tab_width);
  }

 private:
  static const Bytes& Widest();

  Routines routines_;
};

/// Bytes::Best()'s routines, for code that calls them seldom.
[[nodiscard]] inline ByteMasks MasksAt(const char* p) {
  return Bytes::Best().MasksAt(p);
}

[[nodiscard]] inline std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  return Bytes::Best().FindLineEnd(text, from);
}

[[nodiscard]] inline std::size_t FindSemicolonOrQuote(std::string_view text, std::size_t from) {
  return Bytes::Best().FindSemicolonOrQuote(text, from);
}

[[nodiscard]] inline std::size_t SkipBlanks(std::string_view text, std::size_t from) {
  return Bytes::Best().SkipBlanks(text, from);
}

[[nodiscard]] inline Column AdvanceColumn(Column column, std::string_view text, int tab_width) {
  return Bytes::Best().AdvanceColumn(column, text, tab_width);
}

// Eight bytes in a 64-bit word (SWAR), the first byte lowest: plain C++ that every target runs.

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

/// The eight bytes from BYTES on, as one word.
[[nodiscard]] inline std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

/// The bytes of TEXT from AT (below TEXT's size) on, as one word: eight of them, or those left
/// with zero bytes after them; COUNT tells how many. Reads no byte outside TEXT.
[[nodiscard]] inline std::uint64_t LoadAt(std::string_view text, std::size_t at,
                                          std::size_t& count) {
  count = text.size() - at;
  if (count >= 8) {
    count = 8;
    return LoadWord(text.data() + at);
  }
  if (text.size() >= 8) {
    // The last eight bytes of TEXT, shifted down past those before AT.
    return LoadWord(text.data() + text.size() - 8) >> ((8 - count) * 8);
  }
  std::uint64_t word = 0;
  for (std::size_t i = count; i > 0; --i) {
    word = (word << 8) | static_cast<unsigned char>(text[at + i - 1]);
  }
  return word;
}

/// Nonzero if one of the eight bytes of WORD is BYTE. The lowest bit set marks the first such byte;
/// bits above it may be set wrongly.
[[nodiscard]] constexpr std::uint64_t HasByte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighBits;
}

/// 0x80 in each byte of WORD that is BYTE, and in no other: unlike HasByte(), exact in every byte.
[[nodiscard]] constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

/// The index of the first byte that a nonzero MATCH from HasByte() or BytesEqual() marks.
[[nodiscard]] constexpr std::size_t FirstMarked(std::uint64_t match) {
  return static_cast<std::size_t>(std::countr_zero(match)) / 8;
}

/// The first COUNT bytes of WORD (all eight from eight on), the bytes after them zero.
[[nodiscard]] constexpr std::uint64_t FirstBytes(std::uint64_t word, std::size_t count) {
  return count >= 8 ? word : word & ((std::uint64_t{1} << (count * 8)) - 1);
}

/// How many of the eight bytes of WORD are UTF-8 continuation bytes (0x80 to 0xBF), which take no
/// column.
[[nodiscard]] constexpr int ContinuationBytes(std::uint64_t word) {
  // A one in each such byte, summed into the top byte by the multiplication: std::popcount() is a
  // call where the target lacks POPCNT.
  const std::uint64_t continuation = (word & ~(word << 1) & kHighBits) >> 7;
  return static_cast<int>((continuation * kOnes) >> 56);
}

/// WORD, eight bytes, with its ASCII capital letters made small and every other byte as it was.
[[nodiscard]] constexpr std::uint64_t FoldCase(std::uint64_t word) {
  // Of each byte's low seven bits, the high bit is set in the first sum from 'A' on, in the
  // second from after 'Z' on, and no sum carries into the next byte; bytes from 0x80 on are left
  // out.
  const std::uint64_t low = word & ~kHighBits;
  const std::uint64_t capital =
      (low + kOnes * (0x80 - 'A')) & ~(low + kOnes * (0x80 - 'Z' - 1)) & ~word & kHighBits;
  return word | (capital >> 2);
}

/// Appends bytes at the end of a string through a pointer. The string is grown ahead of what is
/// written, so that the many short pieces of a line are copied without a call each; meanwhile the
/// string is the buffer's alone, and its size tells nothing: Size() does. A piece appended never
/// lies in that string, which growing may move.
class OutputBuffer {
 public:
  /// Appends at the end of OUT, and cuts OUT back to what is written when it goes.
  explicit OutputBuffer(std::string& out)
      : out_(out), data_(out.data()), size_(out.size()), end_(out.size()) {}

  enum Scratch { kScratch };

  /// Writes SCRATCH over from its start: what it holds is room, and it keeps its size when the
  /// buffer goes, so that the next buffer over it finds that room made.
  OutputBuffer(std::string& scratch, Scratch /*tag*/)
      : out_(scratch), data_(scratch.data()), size_(scratch.size()), end_(0), keep_room_(true) {}

  ~OutputBuffer() {
    if (!keep_room_) {
      out_.resize(end_);
    }
  }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  /// The size of the string with what is written.
  [[nodiscard]] std::size_t Size() const { return end_; }

  /// The string as far as it is written.
  [[nodiscard]] std::string_view Written() const { return {data_, end_}; }

  void Append(std::string_view piece) {
    const std::size_t count = piece.size();
    char* const to = Room(count);
    const char* const from = piece.data();
    // Pieces of a line are short: two copies that overlap cost less than a call to copy.
    if (count > 16 && count <= 32) {
      CopyEnds<Sixteen>(to, from, count);
    } else if (count >= 8 && count <= 16) {
      CopyEnds<std::uint64_t>(to, from, count);
    } else if (count >= 4 && count < 8) {
      CopyEnds<std::uint32_t>(to, from, count);
    } else if (count > 0 && count < 4) {
      to[0] = from[0];
      to[count / 2] = from[count / 2];
      to[count - 1] = from[count - 1];
    } else if (count > 32) {
      std::memcpy(to, from, count);
    }
    end_ += count;
  }

  void Append(char c) {
    *Room(1) = c;
    ++end_;
  }

  /// Appends COUNT copies of C: blanks or tabs.
  void Fill(std::size_t count, char c) {
    // A short run is written whole, the surplus left to be overwritten: a store of a size known
    // beforehand costs less than a call.
    if (count <= kRun) {
      std::memset(Room(kRun), c, kRun);
    } else {
      std::memset(Room(count), c, count);
    }
    end_ += count;
  }

  /// Where COUNT more bytes can be written; Advance() then takes those written.
  [[nodiscard]] char* Room(std::size_t count) {
    if (size_ - end_ < count) {
      Grow(count);
    }
    return data_ + end_;
  }

  /// Takes the COUNT bytes written where Room() said, COUNT at most what it was asked for.
  void Advance(std::size_t count) { end_ += count; }

 private:
  static constexpr std::size_t kRun = 16;

  struct Sixteen {
    char bytes[16];
  };

  /// Copies COUNT bytes, from sizeof(Word) to twice that many, as a word from each end.
  template <typename Word>
  static void CopyEnds(char* to, const char* from, std::size_t count) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
  }

  /// Makes room for COUNT more bytes, and more ahead.
  void Grow(std::size_t count);

  std::string& out_;
  char* data_;        // out_'s, kept at hand: the string changes only when it grows
  std::size_t size_;  // out_'s
  std::size_t end_;   // of what is written in out_; what follows is room
  bool keep_room_ = false;
};

}  // namespace byte_layer
}  // namespace sasm
