#include "sasm/keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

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
    {"du", kNamesLabel},
    {"resb", kNamesLabel},
    {"resw", kNamesLabel},
    {"resd", kNamesLabel},
    {"resq", kNamesLabel},
    {"rest", kNamesLabel},
    {"reso", kNamesLabel},
    {"resy", kNamesLabel},
    {"resz", kNamesLabel},
    {"times", kNamesLabel | kRepeat},
    {"equ", kNamesLabel},
    {"=", kNamesLabel},
    {"textequ", kNamesLabel},
    {"catstr", kNamesLabel},
    {"proto", kNamesLabel | kStructure},
    {"macro", kNamesLabel | kSection | kAfterEnd | kStructure},
    {"ends", kNamesLabel | kIdealEnd | kStructure},
    {"struc", kNamesLabel | kSection | kAfterEnd | kStructure},
    {"endstruc", kSection},
    {"segment", kNamesLabel | kSection | kStructure},
    {"label", kNamesLabelInColumn1},
    {"proc", kNamesLabelInColumn1 | kSection | kStructure},
    {"endp", kNamesLabelInColumn1 | kIdealEnd | kStructure},
    {"struct", kNamesLabelInColumn1 | kStructure},
    {"union", kNamesLabelInColumn1 | kSection | kStructure},
    {"record", kNamesLabelInColumn1 | kStructure},
    {"typedef", kNamesLabelInColumn1 | kStructure},
    {"group", kNamesLabelInColumn1 | kStructure},
    // FASM's reservations: a variable may be called "rd" or "file", so only in the first column.
    {"rb", kNamesLabelInColumn1},
    {"rw", kNamesLabelInColumn1},
    {"rd", kNamesLabelInColumn1},
    {"rp", kNamesLabelInColumn1},
    {"rf", kNamesLabelInColumn1},
    {"rq", kNamesLabelInColumn1},
    {"rt", kNamesLabelInColumn1},
    {"file", kNamesLabelInColumn1},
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
    // The listing's own lines, titles and page breaks, which their authors put where they want
    // them: in the first column, or with the code of a macro.
    {"title", kCondition},
    {"subttl", kCondition},
    {"subtitle", kCondition},
    {"page", kCondition},
    {".list", kCondition},
    {".xlist", kCondition},
    // TASM's IDEAL mode.
    {"ideal", kSection},
    {"masm", kSection},
    {"model", kSection},
    {"codeseg", kSection},
    {"dataseg", kSection},
    {"udataseg", kSection},
    // x86inc's macros, which its users write in the first column.
    {"cglobal", kSection},
    {"cextern", kSection},
    {"cvisible", kSection},
    {"init_mmx", kSection},
    {"init_xmm", kSection},
    {"init_ymm", kSection},
    {"init_zmm", kSection},
    {"section_rodata", kSection},
    {"section_text", kSection},
    // Conditional assembly and inclusion, MASM's, TASM's and FASM's preprocessor lines.
    {"if", kCondition | kAfterEnd},
    {"ife", kCondition},
    {"if1", kCondition},
    {"if2", kCondition},
    {"ifdef", kCondition},
    {"ifndef", kCondition},
    {"ifb", kCondition},
    {"ifnb", kCondition},
    {"ifidn", kCondition},
    {"ifidni", kCondition},
    {"ifdif", kCondition},
    {"ifdifi", kCondition},
    {"else", kCondition},
    {"elseif", kCondition},
    {"elseife", kCondition},
    {"elseif1", kCondition},
    {"elseif2", kCondition},
    {"elseifdef", kCondition},
    {"elseifndef", kCondition},
    {"elseifb", kCondition},
    {"elseifnb", kCondition},
    {"elseifidn", kCondition},
    {"elseifidni", kCondition},
    {"elseifdif", kCondition},
    {"elseifdifi", kCondition},
    {"endif", kCondition},
    {"include", kCondition},
    {"includelib", kCondition},
    // FASM's blocks, closed by "end" and their own name.
    {"virtual", kAfterEnd},
    {"repeat", kAfterEnd},
    {"while", kAfterEnd},
    {"rept", kAfterEnd},
    {"irp", kAfterEnd},
    {"irps", kAfterEnd},
    {"irpv", kAfterEnd},
    {"match", kAfterEnd},
    {"namespace", kAfterEnd},
    {"postpone", kAfterEnd},
    {"iterate", kAfterEnd},
    {"calminstruction", kAfterEnd},
};

constexpr std::size_t LongestKnownWord() {
  std::size_t longest = 0;
  for (const KnownWord& word : kKnownWords) {
    longest = std::max(longest, word.name.size());
  }
  return longest;
}

constexpr std::size_t kLongestKnownWord = LongestKnownWord();
constexpr std::size_t kWordSlots = 512;  // a power of two, well above the number of words
static_assert(std::size(kKnownWords) * 2 < kWordSlots);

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
