#include "sasm/keywords.h"

#include <array>
#include <cstdint>

#include "common/paths.h"

namespace sasm {
namespace {

struct KnownWord {
  std::string_view name;  // in lower case
  unsigned kinds;
};

constexpr KnownWord kKnownWords[] = {
    {"rep", kPrefix},
    {"repe", kPrefix},
    {"repz", kPrefix},
    {"repne", kPrefix},
    {"repnz", kPrefix},
    {"lock", kPrefix},
    {"db", kNamesLabel},
    {"dw", kNamesLabel},
    {"dd", kNamesLabel},
    {"df", kNamesLabel},
    {"dp", kNamesLabel},
    {"dq", kNamesLabel},
    {"dt", kNamesLabel},
    {"do", kNamesLabel},
    {"dy", kNamesLabel},
    {"dz", kNamesLabel},
    {"resb", kNamesLabel},
    {"resw", kNamesLabel},
    {"resd", kNamesLabel},
    {"resq", kNamesLabel},
    {"rest", kNamesLabel},
    {"reso", kNamesLabel},
    {"resy", kNamesLabel},
    {"resz", kNamesLabel},
    {"equ", kNamesLabel},
    {"=", kNamesLabel},
    {"textequ", kNamesLabel},
    {"catstr", kNamesLabel},
    {"macro", kNamesLabel},
    {"ends", kNamesLabel},
    {"struc", kNamesLabel},
    {"segment", kNamesLabel | kSection},
    {"label", kNamesLabelInColumn1},
    {"proc", kNamesLabelInColumn1},
    {"endp", kNamesLabelInColumn1},
    {"struct", kNamesLabelInColumn1},
    {"union", kNamesLabelInColumn1},
    {"record", kNamesLabelInColumn1},
    {"typedef", kNamesLabelInColumn1},
    {"group", kNamesLabelInColumn1},
    {"byte", kSize},
    {"sbyte", kSize},
    {"word", kSize},
    {"sword", kSize},
    {"dword", kSize},
    {"sdword", kSize},
    {"fword", kSize},
    {"qword", kSize},
    {"tbyte", kSize},
    {"oword", kSize},
    {"real4", kSize},
    {"real8", kSize},
    {"real10", kSize},
    {"section", kSection},
    {".model", kSection},
    {".code", kSection},
    {".data", kSection},
    {".data?", kSection},
    {".const", kSection},
    {".stack", kSection},
    {".fardata", kSection},
    {".fardata?", kSection},
};

constexpr std::size_t kLongestKnownWord = 9;
constexpr std::size_t kWordSlots = 256;  // a power of two, well above the number of words

constexpr std::uint32_t HashWord(std::string_view word) {
  std::uint32_t hash = 2166136261u;
  for (const char c : word) {
    // std::accumulate is not constexpr before C++20.
    // cppcheck-suppress useStlAlgorithm
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

/// The known words in an open-addressing table, so that a word is looked up in one or two steps.
constexpr std::array<KnownWord, kWordSlots> MakeWordTable() {
  std::array<KnownWord, kWordSlots> table{};
  for (const KnownWord& word : kKnownWords) {
    std::size_t slot = HashWord(word.name) & (kWordSlots - 1);
    while (!table[slot].name.empty()) {
      slot = (slot + 1) & (kWordSlots - 1);
    }
    table[slot] = word;
  }
  return table;
}

constexpr std::array<KnownWord, kWordSlots> kWordTable = MakeWordTable();

/// For each length, a bit for each first character (its low six bits) that a known word of that
/// length starts with: most words are ruled out by their first character alone.
constexpr std::array<std::uint64_t, kLongestKnownWord + 1> MakeFirstCharacters() {
  std::array<std::uint64_t, kLongestKnownWord + 1> first{};
  for (const KnownWord& word : kKnownWords) {
    first[word.name.size()] |= std::uint64_t{1} << (word.name[0] & 63);
  }
  return first;
}

constexpr std::array<std::uint64_t, kLongestKnownWord + 1> kFirstCharacters = MakeFirstCharacters();

}  // namespace

unsigned Classify(std::string_view word) {
  if (word.size() > 1 && word[0] == '.' && word[1] >= '0' && word[1] <= '9') {
    return kSection;  // processor selection: .386, .8086
  }
  // The table has an entry for every length up to kLongestKnownWord, that one included.
  if (word.empty() || word.size() > kLongestKnownWord ||
      // cppcheck-suppress containerOutOfBounds
      ((kFirstCharacters[word.size()] >> (common::AsciiLower(word[0]) & 63)) & 1) == 0) {
    return 0;
  }
  char lower[kLongestKnownWord];
  for (std::size_t i = 0; i < word.size(); ++i) {
    lower[i] = common::AsciiLower(word[i]);
  }
  const std::string_view folded(lower, word.size());
  for (std::size_t slot = HashWord(folded) & (kWordSlots - 1); !kWordTable[slot].name.empty();
       slot = (slot + 1) & (kWordSlots - 1)) {
    if (kWordTable[slot].name == folded) {
      return kWordTable[slot].kinds;
    }
  }
  return 0;
}

}  // namespace sasm
