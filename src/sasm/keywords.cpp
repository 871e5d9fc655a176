#include "sasm/keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "common/paths.h"
#include "sasm/word_set.h"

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
    // FASM's "struct NAME" stands in the first column as "struc NAME" does.
    {"struct", kNamesLabelInColumn1 | kSection | kStructure},
    {"union", kNamesLabelInColumn1 | kSection | kStructure},
    {"record", kNamesLabelInColumn1 | kStructure},
    {"typedef", kNamesLabelInColumn1 | kStructure},
    {"group", kNamesLabelInColumn1 | kStructure | kColumn1Directive},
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
    // NASM's directives, which authors write in the first column or with the code; in the first
    // column they stay as written, their own columns too.
    {"bits", kColumn1Directive},
    {"use16", kColumn1Directive},
    {"use32", kColumn1Directive},
    {"use64", kColumn1Directive},
    {"default", kColumn1Directive},
    {"absolute", kColumn1Directive},
    {"extern", kColumn1Directive},
    {"global", kColumn1Directive},
    {"common", kColumn1Directive},
    {"cpu", kColumn1Directive},
    {"float", kColumn1Directive},
    {"org", kColumn1Directive},
    {".model", kSection},
    {".code", kSection},
    {".data", kSection},
    {".data?", kSection},
    {".const", kSection},
    {".stack", kSection},
    {".fardata", kSection},
    {".fardata?", kSection},
    // MASM's processor selections beside ".386": in the first column as those are.
    {".mmx", kSection},
    {".xmm", kSection},
    {".k3d", kSection},
    {".no87", kSection},
    {".x64", kSection},
    // The listing's own lines, titles and page breaks, which their authors put where they want
    // them: in the first column, or with the code of a macro.
    {"title", kCondition},
    {"subttl", kCondition},
    {"subtitle", kCondition},
    {"page", kCondition},
    {".list", kCondition},
    {".xlist", kCondition},
    {".nolist", kCondition},
    {".cref", kCondition},
    {".xcref", kCondition},
    {".nocref", kCondition},
    {".lall", kCondition},
    {".sall", kCondition},
    {".xall", kCondition},
    {".lfcond", kCondition},
    {".sfcond", kCondition},
    {".tfcond", kCondition},
    {".listall", kCondition},
    {".listif", kCondition},
    {".nolistif", kCondition},
    {".listmacro", kCondition},
    {".listmacroall", kCondition},
    {".nolistmacro", kCondition},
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

using KnownWordSet = WordSet<512, kLongestLookedUp>;

constexpr KnownWordSet MakeKnownWordSet() {
  KnownWordSet set;
  for (const KnownWord& word : kKnownWords) {
    set.Add(word.name, word.kinds);
  }
  return set;
}

constexpr KnownWordSet kKnownWordSet = MakeKnownWordSet();
static_assert(kKnownWordSet.Count() == std::size(kKnownWords) && kKnownWordSet.Sparse());

}  // namespace

const FirstCharacters<kLongestLookedUp> kKnownFirstCharacters = kKnownWordSet.Firsts();

unsigned ClassifyKnown(std::string_view text, std::size_t begin, std::size_t end) {
  return kKnownWordSet.Find(text, begin, end);
}

}  // namespace sasm
