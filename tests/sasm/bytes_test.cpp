#include "sasm/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/support.h"

namespace sasm {
namespace {

/// Texts of every length up to this are tried, from every offset: several vectors of the widest
/// set, and every way a text can end within one.
constexpr std::size_t kLongest = 200;

std::string NameOf(Isa isa) {
  switch (isa) {
    case Isa::kPlain:
      return "Plain";
    case Isa::kSse2:
      return "Sse2";
    case Isa::kAvx2:
      return "Avx2";
  }
  return "Unknown";
}

}  // namespace

// Instruction sets shown by name in the tests' listings.
inline namespace byte_layer {
void PrintTo(Isa isa, std::ostream* out) {
  *out << NameOf(isa);
}
}  // namespace byte_layer

namespace {

/// A byte that a routine stops at, or that a count looks at.
using BytePredicate = bool (*)(char c);

bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

bool IsSemicolonOrQuote(char c) {
  return c == ';' || c == '\'' || c == '"' || c == '`';
}

bool IsNotBlank(char c) {
  return c != ' ' && c != '\t';
}

bool IsTabOrHigh(char c) {
  return c == '\t' || static_cast<unsigned char>(c) >= 0x80;
}

/// SIZE random bytes, each of which SPECIAL holds with the chance DENSITY; each drawn evenly from
/// all the byte values that SPECIAL holds, or from all those it does not.
std::string Scattered(std::size_t size, double density, BytePredicate special,
                      std::mt19937& random) {
  std::array<std::vector<char>, 2> values;  // those that SPECIAL does not hold, those it holds
  for (int value = 0; value < 256; ++value) {
    const auto c = static_cast<char>(value);
    values[special(c) ? 1 : 0].push_back(c);
  }
  std::bernoulli_distribution is_special(density);
  std::string text(size, '\0');
  for (char& c : text) {
    const std::vector<char>& from = values[is_special(random) ? 1 : 0];
    c = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  }
  return text;
}

/// SIZE bytes in runs of 1 to 80 of one byte each, a byte that SPECIAL holds every other run.
std::string Runs(std::size_t size, BytePredicate special, std::mt19937& random) {
  std::string text;
  std::uniform_int_distribution<int> length(1, 80);
  for (bool held = false; text.size() < size; held = !held) {
    const std::string one = Scattered(1, held ? 1.0 : 0.0, special, random);
    text.append(static_cast<std::size_t>(length(random)), one[0]);
  }
  text.resize(size);
  return text;
}

/// Texts of kLongest bytes to try a routine on, where SPECIAL marks the bytes it looks for:
/// none of them, few, many, most, and in long runs.
std::vector<std::string> SamplesFor(BytePredicate special, std::mt19937& random) {
  std::vector<std::string> samples;
  for (const double density : {0.0, 1.0 / 64, 1.0 / 8, 0.5}) {
    samples.push_back(Scattered(kLongest, density, special, random));
  }
  samples.push_back(Runs(kLongest, special, random));
  return samples;
}

/// Text of kLongest bytes of UTF-8 from one to four bytes a character, tabs and ASCII among it.
std::string Utf8(std::mt19937& random) {
  const std::string_view pieces[] = {
      "a", " ", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::string text;
  while (text.size() < kLongest) {
    text += pieces[pick(random)];
  }
  text.resize(kLongest);  // perhaps cut inside a character, as a field can be
  return text;
}

/// MASKS, a line of 64 dots and crosses for each class, for messages that show where two differ.
std::string Picture(const ByteMasks& masks) {
  const std::pair<const char*, std::uint64_t> classes[] = {
      {"line_end", masks.line_end},   {"blank", masks.blank}, {"tab", masks.tab},
      {"semicolon", masks.semicolon}, {"quote", masks.quote}, {"comma", masks.comma},
      {"high", masks.high},           {"rare", masks.rare},
  };
  std::string picture;
  for (const auto& [name, bits] : classes) {
    picture += std::string(name) + std::string(10 - std::strlen(name), ' ');
    for (int i = 0; i < 64; ++i) {
      picture += ((bits >> i) & 1) != 0 ? 'x' : '.';
    }
    picture += '\n';
  }
  return picture;
}

/// Whether MASKS are those of PLAIN, with a picture of both when not.
testing::AssertionResult SameMasks(const ByteMasks& masks, const ByteMasks& plain) {
  const auto fields = [](const ByteMasks& m) {
    return std::array{m.line_end, m.blank, m.tab, m.semicolon, m.quote, m.comma, m.high, m.rare};
  };
  if (fields(masks) == fields(plain)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "masks:\n"
                                     << Picture(masks) << "plain:\n"
                                     << Picture(plain);
}

/// TEXT with the bytes that are not printable shown as \xNN.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto value = static_cast<unsigned char>(c);
    if (value >= 0x20 && value < 0x7F && c != '\\') {
      shown += c;
    } else {
      const char* const digits = "0123456789abcdef";
      shown += {'\\', 'x', digits[value >> 4], digits[value & 15]};
    }
  }
  return shown;
}

/// Each test runs once for each instruction set, against the plain forms; those that this build
/// or this CPU lacks are skipped.
class BytesTest : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    bytes_ = Bytes::For(GetParam());
    if (bytes_ == nullptr) {
      GTEST_SKIP() << NameOf(GetParam()) << " is not in this build or not run by this CPU";
    }
  }

  const Bytes& plain_ = *Bytes::For(Isa::kPlain);
  const Bytes* bytes_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Sets, BytesTest, testing::Values(Isa::kPlain, Isa::kSse2, Isa::kAvx2),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return NameOf(info.param);
                         });

TEST_P(BytesTest, MasksMarkEachClass) {
  // The bytes of each class, then letters.
  const std::string bytes =
      std::string("\t ;,'\"`\n\r\x80\xFF<\f\v\0\x1a", 16) + std::string(48, 'a');
  const ByteMasks masks = bytes_->MasksAt(bytes.data());
  EXPECT_EQ(masks.tab, 0b1u);
  EXPECT_EQ(masks.blank, 0b11u);
  EXPECT_EQ(masks.semicolon, 0b1u << 2);
  EXPECT_EQ(masks.comma, 0b1u << 3);
  EXPECT_EQ(masks.quote, 0b111u << 4);
  EXPECT_EQ(masks.line_end, 0b11u << 7);
  EXPECT_EQ(masks.high, 0b11u << 9);
  EXPECT_EQ(masks.rare, 0b11111u << 11);
}

TEST_P(BytesTest, MasksAsThePlainFormEveryByteInEveryPlace) {
  // Every byte value in every place among 63 of one byte, the last of which touches a page that
  // cannot be read, and then the first of which follows one.
  support::GuardedMemory memory(64);
  for (char* const p : {memory.Back(64), memory.Front()}) {
    for (const char others : {'a', ' ', '\t', '\n', ';', '"', '\x80', '\xBF', '\0', '<'}) {
      for (int value = 0; value < 256; ++value) {
        for (int place = 0; place < 64; ++place) {
          std::memset(p, others, 64);
          p[place] = static_cast<char>(value);
          const std::string_view bytes(p, 64);
          ASSERT_TRUE(SameMasks(bytes_->MasksAt(p), plain_.MasksAt(p))) << Shown(bytes);
        }
      }
    }
  }
}

TEST_P(BytesTest, MasksAsThePlainFormAtEveryOffset) {
  // Random bytes, of the classes or not, read from every offset, the last reading up to a page
  // that cannot be read.
  std::mt19937 random(1);
  support::GuardedMemory memory(kLongest + 64);
  char* const p = memory.Back(kLongest + 64);
  const auto in_a_class = [](char c) {
    return IsLineEnd(c) || !IsNotBlank(c) || IsSemicolonOrQuote(c) || c == ',' || c == '<' ||
           c == '\f' || c == '\v' || c == '\0' || c == '\x1a' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (const std::string& sample : SamplesFor(in_a_class, random)) {
    const std::string padded = sample + Scattered(64, 0.5, in_a_class, random);
    std::memcpy(p, padded.data(), padded.size());
    for (std::size_t offset = 0; offset <= kLongest; ++offset) {
      ASSERT_TRUE(SameMasks(bytes_->MasksAt(p + offset), plain_.MasksAt(p + offset)))
          << Shown(std::string_view(p + offset, 64));
    }
  }
}

TEST_P(BytesTest, FindsWhatEachRoutineLooksFor) {
  struct Case {
    std::string_view text;
    std::size_t from;
    std::size_t line_end;
    std::size_t semicolon_or_quote;
    std::size_t not_blank;
  };
  const Case cases[] = {
      {.text = "", .from = 0, .line_end = 0, .semicolon_or_quote = 0, .not_blank = 0},
      {.text = "mov ax, 1 ; c\r\n",
       .from = 0,
       .line_end = 13,
       .semicolon_or_quote = 10,
       .not_blank = 0},
      {.text = "mov ax, 1 ; c\r\n",
       .from = 3,
       .line_end = 13,
       .semicolon_or_quote = 10,
       .not_blank = 4},
      {.text = "  \t  x", .from = 1, .line_end = 6, .semicolon_or_quote = 6, .not_blank = 5},
      {.text = "a'b\"c`d", .from = 2, .line_end = 7, .semicolon_or_quote = 3, .not_blank = 2},
      {.text = "db \"a;b\" ; done\n",
       .from = 4,
       .line_end = 15,
       .semicolon_or_quote = 5,
       .not_blank = 4},
      {.text = "x\n", .from = 2, .line_end = 2, .semicolon_or_quote = 2, .not_blank = 2},
      {.text = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t  \n",
       .from = 0,
       .line_end = 36,
       .semicolon_or_quote = 37,
       .not_blank = 36},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytes_->FindLineEnd(c.text, c.from), c.line_end) << Shown(c.text) << " " << c.from;
    EXPECT_EQ(bytes_->FindSemicolonOrQuote(c.text, c.from), c.semicolon_or_quote)
        << Shown(c.text) << " " << c.from;
    EXPECT_EQ(bytes_->SkipBlanks(c.text, c.from), c.not_blank) << Shown(c.text) << " " << c.from;
  }
}

TEST_P(BytesTest, FindsAsThePlainFormsAtEveryLengthAndOffset) {
  using Find = std::size_t (Bytes::*)(std::string_view text, std::size_t from) const;
  struct Routine {
    const char* name;
    Find find;
    BytePredicate stops;
  };
  const Routine routines[] = {
      {.name = "FindLineEnd", .find = &Bytes::FindLineEnd, .stops = IsLineEnd},
      {.name = "FindSemicolonOrQuote",
       .find = &Bytes::FindSemicolonOrQuote,
       .stops = IsSemicolonOrQuote},
      {.name = "SkipBlanks", .find = &Bytes::SkipBlanks, .stops = IsNotBlank},
  };
  std::mt19937 random(2);
  // Each text placed so that its last byte touches a page that cannot be read, and then so that
  // its first byte follows one.
  support::GuardedMemory memory(kLongest);
  for (const Routine& routine : routines) {
    for (const std::string& sample : SamplesFor(routine.stops, random)) {
      for (std::size_t size = 0; size <= kLongest; ++size) {
        for (char* const at : {memory.Back(size), memory.Front()}) {
          std::memcpy(at, sample.data(), size);
          const std::string_view text(at, size);
          for (std::size_t from = 0; from <= size; ++from) {
            ASSERT_EQ((bytes_->*routine.find)(text, from), (plain_.*routine.find)(text, from))
                << routine.name << " from " << from << " in " << Shown(text);
          }
        }
      }
    }
  }
}

TEST_P(BytesTest, CountsColumnsOfTabsAndUtf8) {
  struct Case {
    std::string_view text;
    Column from;
    int tab_width;
    Column column;
  };
  const Case cases[] = {
      {.text = "", .from = 3, .tab_width = 8, .column = 3},
      {.text = "mov", .from = 0, .tab_width = 8, .column = 3},
      {.text = "a\tb", .from = 0, .tab_width = 8, .column = 9},
      {.text = "\t", .from = 5, .tab_width = 4, .column = 8},
      {.text = "\t", .from = 8, .tab_width = 4, .column = 12},
      {.text = "\t\t", .from = 0, .tab_width = 1, .column = 2},
      {.text = "caf\xC3\xA9", .from = 0, .tab_width = 8, .column = 4},
      {.text = "\xE2\x82\xAC\t", .from = 0, .tab_width = 8, .column = 8},
      {.text = "\x80\xBF", .from = 3, .tab_width = 8, .column = 3},  // stray continuations
      {.text = "\xFF\xC0\x7F", .from = 0, .tab_width = 8, .column = 3},
      {.text = "; a comment of some length, \xC3\xA9 in it, and a\ttab",
       .from = 40,
       .tab_width = 8,
       .column = 91},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytes_->AdvanceColumn(c.from, c.text, c.tab_width), c.column)
        << Shown(c.text) << " from column " << c.from << ", tabs " << c.tab_width;
  }
}

TEST_P(BytesTest, CountsColumnsAsThePlainFormAtEveryLengthAndOffset) {
  std::mt19937 random(3);
  std::vector<std::string> samples = SamplesFor(IsTabOrHigh, random);
  samples.push_back(Utf8(random));
  const int tab_widths[] = {1, 2, 3, 4, 8};
  const Column columns[] = {0, 1, 7, 8, 1000003};
  std::size_t turn = 0;
  support::GuardedMemory memory(kLongest);
  for (const std::string& sample : samples) {
    for (std::size_t size = 0; size <= kLongest; ++size) {
      for (std::size_t from = 0; from <= size; ++from) {
        for (char* const at : {memory.Back(size - from), memory.Front()}) {
          std::memcpy(at, sample.data() + from, size - from);
          const std::string_view text(at, size - from);
          const int tab_width = tab_widths[turn % std::size(tab_widths)];
          const Column column = columns[turn / std::size(tab_widths) % std::size(columns)];
          ++turn;
          ASSERT_EQ(bytes_->AdvanceColumn(column, text, tab_width),
                    plain_.AdvanceColumn(column, text, tab_width))
              << Shown(text) << " from column " << column << ", tabs " << tab_width;
        }
      }
    }
  }
}

TEST(BytesChoice, BestIsTheWidestSetThisCpuRuns) {
  ASSERT_NE(Bytes::For(Isa::kPlain), nullptr);
#if defined(__x86_64__)
  EXPECT_NE(Bytes::For(Isa::kSse2), nullptr);  // every x86-64 CPU has SSE2
#endif
  Isa widest = Isa::kPlain;
  for (const Isa isa : {Isa::kSse2, Isa::kAvx2}) {
    if (Bytes::For(isa) != nullptr) {
      widest = isa;
    }
  }
  EXPECT_EQ(NameOf(Bytes::Best().Set()), NameOf(widest));
  EXPECT_EQ(&Bytes::Best(), Bytes::For(widest));
  // The free functions go to the same routines.
  const std::string_view line = "\tnop ; \xC3\xA9\n";
  EXPECT_EQ(SkipBlanks(line, 0), 1u);
  EXPECT_EQ(FindSemicolonOrQuote(line, 0), 5u);
  EXPECT_EQ(FindLineEnd(line, 0), 9u);
  EXPECT_EQ(AdvanceColumn(0, line.substr(0, 9), 8), 15);
  const std::string padded = std::string(line) + std::string(64, ' ');
  EXPECT_EQ(MasksAt(padded.data()).semicolon, 1u << 5);
}

// The SWAR words: each checked against the same done a byte at a time.

/// The bytes of WORD, the first lowest.
std::array<unsigned char, 8> BytesOf(std::uint64_t word) {
  std::array<unsigned char, 8> bytes{};
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[i] = static_cast<unsigned char>(word >> (8 * i));
  }
  return bytes;
}

/// Random words, and for each place and each byte value a random word with that byte there.
std::vector<std::uint64_t> Words() {
  std::mt19937_64 random(4);
  std::vector<std::uint64_t> words;
  for (int i = 0; i < 4096; ++i) {
    words.push_back(random());
  }
  for (int place = 0; place < 8; ++place) {
    for (std::uint64_t value = 0; value < 256; ++value) {
      const std::uint64_t others = random() & ~(std::uint64_t{0xFF} << (8 * place));
      words.push_back(others | (value << (8 * place)));
      // And among bytes that are all the same, high or not.
      const std::uint64_t same = kOnes * (random() & 0xFF);
      words.push_back((same & ~(std::uint64_t{0xFF} << (8 * place))) | (value << (8 * place)));
    }
  }
  return words;
}

TEST(BytesSwar, FoldsCaseAsByteByByte) {
  for (const std::uint64_t word : Words()) {
    std::array<unsigned char, 8> expected = BytesOf(word);
    for (unsigned char& c : expected) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<unsigned char>(c - 'A' + 'a');
      }
    }
    ASSERT_EQ(BytesOf(FoldCase(word)), expected) << std::hex << word;
  }
  static_assert(FoldCase(0x3F7A605F5B407A41u) == 0x3F7A605F5B407A61u);  // "Az@[_`z?"
}

TEST(BytesSwar, MarksBytesAsByteByByte) {
  const unsigned char sought[] = {0, ' ', '\t', ';', 0x7F, 0x80, 0xFF};
  for (const std::uint64_t word : Words()) {
    const std::array<unsigned char, 8> bytes = BytesOf(word);
    int continuations = 0;
    for (const unsigned char c : bytes) {
      continuations += (c & 0xC0) == 0x80 ? 1 : 0;
    }
    ASSERT_EQ(ContinuationBytes(word), continuations) << std::hex << word;
    for (const unsigned char byte : sought) {
      std::uint64_t equal = 0;
      for (std::size_t i = 0; i < 8; ++i) {
        equal |= bytes[i] == byte ? std::uint64_t{0x80} << (8 * i) : 0;
      }
      ASSERT_EQ(BytesEqual(word, byte), equal) << std::hex << word << " " << int{byte};
      const std::uint64_t has = HasByte(word, byte);
      ASSERT_EQ(has != 0, equal != 0) << std::hex << word << " " << int{byte};
      if (has != 0) {
        ASSERT_EQ(FirstMarked(has), FirstMarked(equal)) << std::hex << word << " " << int{byte};
      }
    }
    for (std::size_t count = 0; count <= 9; ++count) {
      std::array<unsigned char, 8> first = bytes;
      std::fill(first.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, 8)),
                first.end(), 0);
      ASSERT_EQ(BytesOf(FirstBytes(word, count)), first) << std::hex << word << " " << count;
    }
  }
}

TEST(BytesSwar, LoadsTheBytesOfATextWithoutReadingPastIt) {
  std::mt19937 random(5);
  const std::string sample = Scattered(kLongest, 0.5, IsTabOrHigh, random);
  support::GuardedMemory memory(kLongest);
  for (std::size_t size = 0; size <= 20; ++size) {
    for (char* const at : {memory.Back(size), memory.Front()}) {
      std::memcpy(at, sample.data(), size);
      const std::string_view text(at, size);
      for (std::size_t from = 0; from < size; ++from) {
        std::size_t count = 99;
        const std::uint64_t word = LoadAt(text, from, count);
        const std::size_t expected_count = std::min<std::size_t>(8, size - from);
        ASSERT_EQ(count, expected_count) << size << " " << from;
        std::array<unsigned char, 8> expected{};
        std::memcpy(expected.data(), text.data() + from, expected_count);
        ASSERT_EQ(BytesOf(word), expected) << Shown(text) << " from " << from;
      }
    }
  }
}

// The output buffer.

TEST(BytesOutputBuffer, AppendsPiecesAndFillsOfEveryLength) {
  std::mt19937 random(6);
  std::vector<std::string> pieces;
  for (std::size_t size = 0; size <= 100; ++size) {
    pieces.push_back(Scattered(size, 0.5, IsTabOrHigh, random));
  }
  // Strings that hold something already, with room or not; fills of every length up to past the
  // run written whole.
  for (const std::size_t prefix : {0, 1, 255, 256, 257, 1000}) {
    for (const std::size_t fill : {0, 1, 15, 16, 17, 40, 300}) {
      for (const char c : {' ', '\t'}) {
        std::string expected(prefix, 'p');
        for (const std::string& piece : pieces) {
          expected += piece + std::string(fill, c) + '|';
        }
        std::string out(prefix, 'p');
        {
          OutputBuffer buffer(out);
          for (const std::string& piece : pieces) {
            buffer.Append(piece);
            buffer.Fill(fill, c);
            buffer.Append('|');
          }
          ASSERT_EQ(buffer.Written(), expected) << prefix << " " << fill;
        }
        // Cut back to what was written when the buffer went.
        ASSERT_EQ(out, expected) << prefix << " " << fill;
      }
    }
  }
}

TEST(BytesOutputBuffer, TakesWhatIsWrittenInItsRoom) {
  std::string out = "mov";
  {
    OutputBuffer buffer(out);
    char* const room = buffer.Room(2);
    room[0] = '\n';
    room[1] = '\n';
    buffer.Advance(1);  // an LF, not a CR LF: the second byte is left to be overwritten
    buffer.Append("ret");
  }
  EXPECT_EQ(out, "mov\nret");
}

TEST(BytesOutputBuffer, ScratchKeepsItsRoomForTheNext) {
  std::string scratch;
  const std::string first(300, 'a');
  {
    OutputBuffer buffer(scratch, OutputBuffer::kScratch);
    buffer.Append(first);
    EXPECT_EQ(buffer.Written(), first);
  }
  ASSERT_GE(scratch.size(), first.size());
  EXPECT_EQ(scratch.substr(0, first.size()), first);
  // The next writes over it from its start, in the room already made.
  const std::size_t size = scratch.size();
  const char* const data = scratch.data();
  {
    OutputBuffer buffer(scratch, OutputBuffer::kScratch);
    buffer.Append("short");
    buffer.Fill(3, '\t');
    EXPECT_EQ(buffer.Written(), "short\t\t\t");
    EXPECT_EQ(buffer.Size(), 8u);
  }
  EXPECT_EQ(scratch.size(), size);
  EXPECT_EQ(scratch.data(), data);
}

}  // namespace
}  // namespace sasm
