#include "sasm/keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "common/paths.h"
#include "sasm/scan.h"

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
// A known word is held as two words of eight bytes, the bytes after it zero.
static_assert(kLongestKnownWord <= 16);

constexpr std::size_t kWordSlots = 512;  // a power of two, well above the number of words
static_assert(std::size(kKnownWords) * 2 < kWordSlots);

/// A known word as its bytes, the first eight in LOW (the first byte lowest), the others in HIGH.
struct WordKey {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::size_t size = 0;  // 0 for an empty slot
  unsigned kinds = 0;
};

constexpr WordKey KeyOf(std::string_view word) {
  WordKey key;
  for (std::size_t i = word.size(); i > 0; --i) {
    std::uint64_t& half = i > 8 ? key.high : key.low;
    half = (half << 8) | static_cast<unsigned char>(word[i - 1]);
  }
  key.size = word.size();
  return key;
}

constexpr std::size_t SlotOf(std::uint64_t low, std::uint64_t high) {
  return static_cast<std::size_t>(((low ^ (high * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u) >>
                                  55) &
         (kWordSlots - 1);
}

/// The known words in an open-addressing table, so that a word is looked up in one or two steps.
constexpr std::array<WordKey, kWordSlots> MakeWordTable() {
  std::array<WordKey, kWordSlots> table{};
  for (const KnownWord& word : kKnownWords) {
    WordKey key = KeyOf(word.name);
    key.kinds = word.kinds;
    std::size_t slot = SlotOf(key.low, key.high);
    while (table[slot].size != 0) {
      slot = (slot + 1) & (kWordSlots - 1);
    }
    table[slot] = key;
  }
  return table;
}

constexpr std::array<WordKey, kWordSlots> kWordTable = MakeWordTable();

/// WORD, eight ASCII bytes, with its capital letters made small.
constexpr std::uint64_t FoldCase(std::uint64_t word) {
  // The high bit of a byte is set in the first sum from 'A' on, in the second from after 'Z' on;
  // bytes below 0x80 carry into no other byte.
  const std::uint64_t capital =
      (word + kOnes * (0x80 - 'A')) & ~(word + kOnes * (0x80 - 'Z' - 1)) & kHighBits;
  return word | (capital >> 2);
}

static_assert(FoldCase(KeyOf("Az@[_`z?").low) == KeyOf("az@[_`z?").low);
static_assert(FoldCase(KeyOf("ZYX09.=a").low) == KeyOf("zyx09.=a").low);

constexpr std::array<std::uint64_t, 17> MakeFirstCharacters() {
  std::array<std::uint64_t, 17> first{};
  for (const KnownWord& word : kKnownWords) {
    first[word.name.size()] |= std::uint64_t{1} << (word.name[0] & 63);
  }
  return first;
}

}  // namespace

const std::array<std::uint64_t, 17> kKnownFirstCharacters = MakeFirstCharacters();

unsigned ClassifyKnown(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t size = end - begin;
  std::size_t count;
  std::uint64_t low = LoadAt(text, begin, count);
  std::uint64_t high = 0;
  if (size < 8) {
    low &= (std::uint64_t{1} << (size * 8)) - 1;
  } else if (size > 8) {
    high = LoadAt(text, begin + 8, count);
    if (size < 16) {
      high &= (std::uint64_t{1} << ((size - 8) * 8)) - 1;
    }
  }
  if (((low | high) & kHighBits) != 0) {
    return 0;  // the known words are ASCII
  }
  low = FoldCase(low);
  high = FoldCase(high);
  for (std::size_t slot = SlotOf(low, high); kWordTable[slot].size != 0;
       slot = (slot + 1) & (kWordSlots - 1)) {
    const WordKey& known = kWordTable[slot];
    if (known.low == low && known.high == high && known.size == size) {
      return known.kinds;
    }
  }
  return 0;
}

}  // namespace sasm
