// The least that a column layout of assembly does, in one pass and without blocks: a yardstick
// for scripts/bench.sh, not a formatter. Each line: its comment (a ';' outside quotes, found
// sixteen bytes at a time), its label, its first word looked up in a hash table of known words,
// and the fields written padded to columns 8, 16 and 40 into a buffer written out in large pieces.
// Only the tab-free shape of a line is handled; no block is measured, no table or continuation is
// looked for.
// Usage: least_layout INPUT OUTPUT
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first words of a line that count as known. There are 44 of them in 1024 slots, so the table
// stays mostly empty.
constexpr std::array<std::string_view, 44> kWords = {
    "mov",  "add",  "sub",   "push", "pop",  "call",  "ret",     "jmp",    "db",
    "dd",   "dw",   "dq",    "equ",  "lea",  "cmp",   "je",      "jne",    "xor",
    "and",  "or",   "inc",   "dec",  "test", "times", "section", "global", "extern",
    "proc", "endp", "macro", "endm", "shl",  "shr",   "movzx",   "movsx",  "imul",
    "mul",  "div",  "nop",   "int",  "loop", "rep",   "lock",    "align"};

// A power of two, so masking with kSlots - 1 takes a hash modulo the table size.
constexpr std::size_t kSlots = 1024;

std::size_t Hash(std::string_view word) {
  std::size_t hash = 0;
  for (const char c : word) {
    // OR with 0x20 turns ASCII capitals into small letters, so "MOV" and "mov" hash alike, just as
    // strncasecmp in Has treats them alike.
    hash = hash * 31 + static_cast<unsigned char>(c | 0x20);
  }
  return hash & (kSlots - 1);
}

// Open addressing with linear probing: a word goes into the first empty slot from its hash on,
// wrapping at the end, and a look-up walks the same way until it meets the word or an empty slot.
class Words {
 public:
  Words() {
    for (const std::string_view word : kWords) {
      std::size_t slot = Hash(word);
      while (!slots_[slot].empty()) {
        slot = (slot + 1) & (kSlots - 1);
      }
      slots_[slot] = word;
    }
  }
  [[nodiscard]] bool Has(std::string_view word) const {
    // With only 44 of the 1024 slots taken, every walk meets an empty slot and stops.
    for (std::size_t slot = Hash(word); !slots_[slot].empty(); slot = (slot + 1) & (kSlots - 1)) {
      if (slots_[slot].size() == word.size() &&
          strncasecmp(slots_[slot].data(), word.data(), word.size()) == 0) {
        return true;
      }
    }
    return false;
  }

 private:
  std::array<std::string_view, kSlots> slots_{};
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

/// Where the first ';' or quote at or after FROM stands, or the end.
std::size_t FindSpecial(std::string_view line, std::size_t from) {
#if defined(__SSE2__)
  // Each compare marks the bytes equal to one of the three characters, and the ORed result is
  // reduced by movemask to one bit per byte. The lowest set bit is the first match: a ';' at byte
  // 5 of the block sets bit 5, and ctz gives from + 5.
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  for (; from + 16 <= line.size(); from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from));
    const int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(bytes, quote)),
                     _mm_cmpeq_epi8(bytes, apostrophe)));
    if (mask != 0) {
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  // Scans the bytes left after the last whole block of 16, or every byte when SSE2 is absent.
  for (; from < line.size(); ++from) {
    const char c = line[from];
    if (c == ';' || c == '"' || c == '\'') {
      return from;
    }
  }
  return line.size();
}

/// Where the comment of LINE starts, or its end.
std::size_t FindComment(std::string_view line, std::size_t from) {
  while (from < line.size()) {
    from = FindSpecial(line, from);
    if (from == line.size() || line[from] == ';') {
      return from;
    }
    // A quote is skipped up to its closing twin, so the ';' in db "a;b" ; c is passed over and the
    // second one is found. A quote with no closing twin means the line has no comment.
    const void* close = std::memchr(line.data() + from + 1, line[from], line.size() - from - 1);
    if (close == nullptr) {
      return line.size();
    }
    from = static_cast<std::size_t>(static_cast<const char*>(close) - line.data()) + 1;
  }
  return line.size();
}

// Gathers output in a 256 KiB buffer and writes it to the descriptor in one call when a line might
// not fit, and again on destruction. Put and PadTo never check room; they rely on Reserve.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) { buffer_.resize(1 << 18); }
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Reserve(std::size_t size) {
    if (end_ + size > buffer_.size()) {
      Flush();
      if (size > buffer_.size()) {
        buffer_.resize(size);
      }
    }
  }
  void Put(std::string_view text) {
    std::memcpy(buffer_.data() + end_, text.data(), text.size());
    end_ += text.size();
  }
  // Pads to COLUMN counted from the line's start, or adds one blank when the line is already
  // there. After "start:" (6 bytes), PadTo(start, 8) adds 2 blanks; after a 10-byte label it adds
  // 1.
  void PadTo(std::size_t line_start, std::size_t column) {
    const std::size_t now = end_ - line_start;
    const std::size_t count = now < column ? column - now : 1;
    std::memset(buffer_.data() + end_, ' ', count);
    end_ += count;
  }
  void Put(char c) { buffer_[end_++] = c; }
  [[nodiscard]] std::size_t End() const { return end_; }

 private:
  void Flush() {
    if (end_ > 0 && write(fd_, buffer_.data(), end_) < 0) {
      std::perror("write");
    }
    end_ = 0;
  }
  int fd_;
  std::vector<char> buffer_;
  std::size_t end_ = 0;
};

std::size_t SkipBlanks(std::string_view text, std::size_t from) {
  while (from < text.size() && IsBlank(text[from])) {
    ++from;
  }
  return from;
}

std::size_t WordEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !IsBlank(text[from])) {
    ++from;
  }
  return from;
}

std::size_t LayOut(std::string_view line, const Words& words, Output& out) {
  // Reserve runs before start is taken: a flush empties the buffer, so start must come after it to
  // stay a valid offset for every PadTo of this line.
  out.Reserve(line.size() + 64);
  const std::size_t start = out.End();
  const std::size_t begin = SkipBlanks(line, 0);
  const std::size_t comment = FindComment(line, begin);
  std::size_t end = comment;
  while (end > begin && IsBlank(line[end - 1])) {
    --end;
  }
  const std::string_view code = line.substr(begin, end - begin);
  std::size_t known = 0;
  if (!code.empty()) {
    std::size_t word_end = WordEnd(code, 0);
    std::size_t word_begin = 0;
    // code starts with a non-blank, so word_end is at least 1. A first word ending in ':' is a
    // label: it is copied as it stands, and the word after it becomes the one padded to column 8.
    if (code[word_end - 1] == ':') {
      out.Put(code.substr(0, word_end));
      word_begin = SkipBlanks(code, word_end);
      word_end = WordEnd(code, word_begin);
    }
    const std::string_view word = code.substr(word_begin, word_end - word_begin);
    known = words.Has(word) ? 1 : 0;
    out.PadTo(start, 8);
    out.Put(word);
    const std::size_t operands = SkipBlanks(code, word_end);
    if (operands < code.size()) {
      out.PadTo(start, 16);
      out.Put(code.substr(operands));
    }
  }
  if (comment < line.size()) {
    // A line holding only a comment has no code to pad past, so the comment starts at column 0.
    if (!code.empty()) {
      out.PadTo(start, 40);
    }
    out.Put(line.substr(comment));
  }
  out.Put('\n');
  return known;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: least_layout INPUT OUTPUT\n");
    return 2;
  }
  const int input = open(argv[1], O_RDONLY);
  const int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0) {
    std::perror("open");
    return 1;
  }
  const Words words;
  std::size_t known = 0;
  {
    Output out(output);
    std::string text;
    std::vector<char> chunk(1 << 16);
    // text keeps the cut-off start of a line from one read to the next. Each complete line is laid
    // out, then erased with the bytes before it.
    for (ssize_t got; (got = read(input, chunk.data(), chunk.size())) > 0;) {
      text.append(chunk.data(), static_cast<std::size_t>(got));
      std::size_t start = 0;
      for (const void* end; (end = std::memchr(text.data() + start, '\n', text.size() - start));) {
        const auto stop = static_cast<std::size_t>(static_cast<const char*>(end) - text.data());
        known += LayOut(std::string_view(text).substr(start, stop - start), words, out);
        start = stop + 1;
      }
      text.erase(0, start);
    }
    // A last line with no newline is still laid out, and LayOut ends it with one.
    if (!text.empty()) {
      known += LayOut(text, words, out);
    }
  }
  // The block above has ended, so Output's destructor has flushed the last bytes before fsync.
  fsync(output);
  close(output);
  close(input);
  return known > 0 ? 0 : 1;  // the look-ups must not be optimized away
}
