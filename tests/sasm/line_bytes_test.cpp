#include "sasm/line_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "sasm/style.h"
#include "sasm/writer.h"

namespace sasm {
namespace {

/// Lines of every length up to this are asked of: short ones, answered from masks, long ones, and
/// both sides of the boundary between them.
constexpr std::size_t kLongest = 150;

/// A line of SIZE bytes drawn from the bytes the questions tell apart, mostly, and any byte now and
/// then; followed by padding of other bytes, which no answer may take for the line's.
std::string LineOf(std::size_t size, std::mt19937& random) {
  static constexpr std::string_view kBytes =
      "  \t\t,,;'\"`<\x80\xC3\xA9"
      "ab:=";
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::uniform_int_distribution<int> any(0, 255);
  std::bernoulli_distribution now_and_then(0.05);
  std::string line(size, '\0');
  for (char& c : line) {
    c = now_and_then(random) ? static_cast<char>(any(random)) : kBytes[pick(random)];
  }
  // Padding that looks like the classes asked for: a mask that leaks past the line shows.
  return line + std::string(LineBytes::kPadding, ',') + std::string(LineBytes::kPadding, ' ');
}

/// A line in which only blanks, commas and words stand, spaced as the operand writer spaces them
/// or nearly so, for the one question that assumes no tab, quote or '<'.
std::string OperandsOf(std::size_t size, std::mt19937& random) {
  static constexpr std::string_view kBytes = "ab , ,,  x";
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::string line(size, '\0');
  for (char& c : line) {
    c = kBytes[pick(random)];
  }
  return line + std::string(LineBytes::kPadding, ' ');
}

TEST(SasmLineBytes, AnswersAsThePlainTwinsAtEveryLengthAndPlace) {
  std::mt19937 random(11);
  const unsigned class_sets[] = {kBlankBytes,
                                 kOddBytes,
                                 kSemicolonBytes,
                                 kCommaBytes,
                                 kCommaBytes | kOddBytes | kSemicolonBytes,
                                 kOddBytes | kSemicolonBytes};
  for (std::size_t size = 0; size <= kLongest; ++size) {
    for (int round = 0; round < 4; ++round) {
      const std::string padded = LineOf(size, random);
      const std::string_view line = std::string_view(padded).substr(0, size);
      const LineBytes bytes(line);
      for (std::size_t from = 0; from <= size; ++from) {
        ASSERT_EQ(bytes.SkipBlanks(from), plain_line::SkipBlanks(line, from))
            << size << " " << from;
        for (std::size_t to = from; to <= size; to += 1 + to / 16) {
          ASSERT_EQ(bytes.EndOfText(from, to), plain_line::EndOfText(line, from, to));
          // No tab stands in the range that BlanksTogether() is asked of.
          if (plain_line::Find(line, kOddBytes, from, to) == to) {
            ASSERT_EQ(bytes.BlanksTogether(from, to), plain_line::BlanksTogether(line, from, to));
          }
          for (const unsigned classes : class_sets) {
            std::size_t found = 0;
            switch (classes) {
              case kBlankBytes:
                found = bytes.Find<kBlankBytes>(from, to);
                break;
              case kOddBytes:
                found = bytes.Find<kOddBytes>(from, to);
                break;
              case kSemicolonBytes:
                found = bytes.Find<kSemicolonBytes>(from, to);
                break;
              case kCommaBytes:
                found = bytes.Find<kCommaBytes>(from, to);
                break;
              case kCommaBytes | kOddBytes | kSemicolonBytes:
                found = bytes.Find<kCommaBytes | kOddBytes | kSemicolonBytes>(from, to);
                break;
              default:
                found = bytes.Find<kOddBytes | kSemicolonBytes>(from, to);
                break;
            }
            ASSERT_EQ(found, plain_line::Find(line, classes, from, to))
                << size << " " << from << " " << to << " " << classes;
          }
        }
      }
    }
  }
}

TEST(SasmLineBytes, TellsEvenSpacingAsThePlainTwin) {
  std::mt19937 random(12);
  for (std::size_t size = 0; size <= kLongest; ++size) {
    for (int round = 0; round < 8; ++round) {
      const std::string padded = OperandsOf(size, random);
      const std::string_view line = std::string_view(padded).substr(0, size);
      const LineBytes bytes(line);
      for (std::size_t from = 0; from <= size; ++from) {
        for (std::size_t to = from; to <= size; to += 1 + to / 16) {
          ASSERT_EQ(bytes.EvenlySpaced(from, to), plain_line::EvenlySpaced(line, from, to))
              << "\"" << line.substr(from, to - from) << "\"";
        }
      }
    }
  }
}

TEST(SasmLineBytes, PlainTwinsKnowTheSpacingOfOperands) {
  struct Case {
    std::string_view operands;
    bool even;
  };
  const Case cases[] = {
      {"", true},      {"ax", true},       {"ax, bx", true},   {"ax,", true},
      {"ax,bx", true}, {"ax , bx", false}, {"ax,  bx", false}, {"a b", true},
      {"a  b", false}, {"a, b, c", true},  {"a, b,c", true},   {", a", true},
      {"a,,", true},   {"a, , b", false},
  };
  const Layout layout;
  for (const Case& c : cases) {
    EXPECT_EQ(plain_line::EvenlySpaced(c.operands, 0, c.operands.size()), c.even)
        << "\"" << c.operands << "\"";
    // Even operands are those that the operand writer writes as they stand.
    std::string out;
    {
      LineWriter writer(out, layout);
      OperandWriter operands;
      operands.Write(c.operands, writer);
      operands.Finish();
    }
    EXPECT_EQ(out == c.operands, c.even) << "\"" << c.operands << "\" written \"" << out << "\"";
  }
}

}  // namespace
}  // namespace sasm
