// Runs one byte routine of one instruction set over the lines of some files, as the engine would,
// so that scripts/bytes_cost.sh can count its instructions a call under callgrind. Not a test:
// what it measures depends on the machine.
//
// Usage: bytes_cost SET ROUTINE ROUNDS FILE...
//   SET      plain, sse2 or avx2
//   ROUTINE  masks (MasksAt at each line's start), line_end (FindLineEnd from each line's start),
//            semicolon (FindSemicolonOrQuote over each line), blanks (SkipBlanks at each line's
//            start), columns (AdvanceColumn over each line) or none (the same loop, no call)
//   ROUNDS   how many times over all the lines
// Prints the calls made and a sum of the answers, which keeps the calls from being left out.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "sasm/bytes.h"

namespace {

using sasm::Bytes;
using sasm::Isa;

/// Where each line of TEXT starts and ends (before its line end).
struct Line {
  std::size_t begin;
  std::size_t end;
};

std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = begin;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
      ++end;
    }
    lines.push_back({begin, end});
    begin = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

/// The sum of what CALL gives for each of LINES.
template <class Call>
std::uint64_t Sum(const std::vector<Line>& lines, Call call) {
  std::uint64_t sum = 0;
  for (const Line& line : lines) {
    sum += call(line);
  }
  return sum;
}

/// The sum of the answers of ROUTINE (or of nothing, "none") over LINES of TEXT.
std::uint64_t Run(const Bytes& bytes, std::string_view routine, std::string_view text,
                  const std::vector<Line>& lines) {
  const auto line_of = [text](const Line& line) {
    return text.substr(line.begin, line.end - line.begin);
  };
  if (routine == "masks") {
    return Sum(lines, [&](const Line& line) {
      const sasm::ByteMasks masks = bytes.MasksAt(text.data() + line.begin);
      return masks.line_end ^ masks.blank ^ masks.tab ^ masks.semicolon ^ masks.quote ^
             masks.comma ^ masks.high ^ masks.rare;
    });
  }
  if (routine == "line_end") {
    return Sum(lines, [&](const Line& line) { return bytes.FindLineEnd(text, line.begin); });
  }
  if (routine == "semicolon") {
    return Sum(lines,
               [&](const Line& line) { return bytes.FindSemicolonOrQuote(line_of(line), 0); });
  }
  if (routine == "blanks") {
    return Sum(lines, [&](const Line& line) { return bytes.SkipBlanks(text, line.begin); });
  }
  if (routine == "columns") {
    return Sum(lines, [&](const Line& line) {
      return static_cast<std::uint64_t>(bytes.AdvanceColumn(0, line_of(line), 8));
    });
  }
  return Sum(lines, [&](const Line& line) { return line_of(line).size(); });
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() < 4) {
    std::fputs(
        "usage: bytes_cost plain|sse2|avx2 masks|line_end|semicolon|blanks|columns ROUNDS "
        "FILE...\n",
        stderr);
    return 2;
  }
  const Isa isa = args[0] == "avx2" ? Isa::kAvx2 : args[0] == "sse2" ? Isa::kSse2 : Isa::kPlain;
  const Bytes* const bytes = Bytes::For(isa);
  if (bytes == nullptr) {
    std::fprintf(stderr, "bytes_cost: %s is not run here\n", argv[1]);
    return 1;
  }
  std::string text;
  for (std::size_t i = 3; i < args.size(); ++i) {
    std::ifstream file{std::string(args[i]), std::ios::binary};
    text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const std::vector<Line> lines = LinesOf(text);
  text.append(64, '\0');  // the padding MasksAt() reads into
  const std::string_view unpadded(text.data(), text.size() - 64);
  const int rounds = std::stoi(std::string(args[2]));
  std::uint64_t sum = 0;
  for (int round = 0; round < rounds; ++round) {
    sum += Run(*bytes, args[1], unpadded, lines);
  }
  const std::uint64_t calls = lines.size() * static_cast<std::uint64_t>(rounds);
  std::printf("calls %llu bytes %zu sum %llu\n", static_cast<unsigned long long>(calls),
              unpadded.size(), static_cast<unsigned long long>(sum));
  return 0;
}
