/*
 * Builds, at compile time, one table of assembler words (directives, instruction mnemonics and
 * register names), each mapped to a WordFacts that holds its layout kinds, how it moves the
 * nesting, where that step applies and where its letter case may change. ForEachWord is the single
 * walk over the source lists. WellFormed uses it to check the words, MakeTable uses it to fill the
 * WordSet, and MakeEndCharacters uses it to fill one EndCharacters set per Ask, so all three see
 * exactly the same words. Static asserts stop the build on unsorted lists, upper-case or non-ASCII
 * words, a wrong kLongestWord, a repeated word or a table that is not sparse. At run time FindWord
 * and AsWrittenFacts look words up, and AsWrittenFacts falls back to the rows whose step also
 * covers longer words that start with them. KnownWords reads the whole table back out.
 */
#include "sasm/dialect.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <span>

#include "sasm/word_set.h"

namespace sasm {
namespace {

/// A step and where a word takes it.
struct Nest {
  // With both defaults a Nest is kNoStep: the word leaves the nesting as it is, and Answers
  // reports it for no Ask::kNesting.
  Step step = Step::kNone;
  // Where the step applies; it is only read when the step is not kNone, so kNowhere pairs only
  // with Step::kNone here.
  StepAt at = StepAt::kNowhere;
};

// The steps of the rows below.
constexpr Nest kNoStep{};
// Each row names one of these constants instead of spelling out a step and a StepAt pair, so rows
// of one kind share exactly the same Nest.
constexpr Nest kOpens{Step::kOpen, StepAt::kCode};
constexpr Nest kMiddle{Step::kMiddle, StepAt::kCode};
constexpr Nest kCloses{Step::kClose, StepAt::kCode};
// The structure variants let a structure's opening and closing words be told apart from code
// blocks by their StepAt alone, with the same Step values.
constexpr Nest kOpensStructure{Step::kOpen, StepAt::kStructure};
constexpr Nest kClosesStructure{Step::kClose, StepAt::kStructure};
// Used only by "locals", whose body opens inside a proc body; it is closed by "endl" with
// kClosesStructure.
constexpr Nest kOpensStructureInBody{Step::kOpen, StepAt::kStructureInBody};
constexpr Nest kOpensAsWritten{Step::kOpen, StepAt::kAsWritten};
constexpr Nest kMiddleAsWritten{Step::kMiddle, StepAt::kAsWritten};
constexpr Nest kClosesAsWritten{Step::kClose, StepAt::kAsWritten};
// kOpensStart and kMiddleStart are the only Nests with StepAt::kAsWrittenStart; MakeStartRows
// gathers the rows that carry them, so that AsWrittenFacts can give their step to longer words
// that begin with them.
constexpr Nest kOpensStart{Step::kOpen, StepAt::kAsWrittenStart};
constexpr Nest kMiddleStart{Step::kMiddle, StepAt::kAsWrittenStart};
// Used only by "end", which closes a block whose name follows the word.
constexpr Nest kClosesNamed{Step::kClose, StepAt::kBeforeName};

// The letter cases of the rows below.
constexpr unsigned char kKeep = 0;
// kMnemonic lets the case change only where the word stands as the mnemonic. Most directives and
// every entry of kMnemonics carry it.
constexpr unsigned char kMnemonic = kRecaseMnemonic;
// kAnywhere adds operand position, for words such as "dword" and "ptr" that also appear inside
// operands ("dword ptr [eax]").
constexpr unsigned char kAnywhere = kRecaseMnemonic | kRecaseOperand;

/// A word of the table, in lower case, and what it is.
struct Row {
  // Must be non-empty, lower-case ASCII and no longer than kLongestWord; WellFormed fails the
  // build otherwise.
  std::string_view word;
  // May be 0, as for "dqword" or "endm". Such a row answers no Ask::kLayout, yet its facts still
  // differ from WordFacts{} through its recase or step, so WellFormed accepts it.
  unsigned kinds;  // WordKind mask
  // Split into step and at by Facts().
  Nest nest;
  // Some rows also set kKeepOperands besides kMnemonic, and Answers treats that bit as an answer
  // to Ask::kMnemonicCase.
  unsigned char recase;  // Recase mask

  // Flattens the row into the field order WordFacts takes: kinds, step, at, recase.
  [[nodiscard]] constexpr WordFacts Facts() const { return {kinds, nest.step, nest.at, recase}; }
};

// The words that more is known of than their letter case, a row each: the word, what it is to the
// layout (WordKind), how it moves the nesting (Nest) and where its letter case may change (Recase).
constexpr Row kDirectives[] = {
    // Prefixes, kept with the instruction after them.
    {"rep", kPrefix, kNoStep, kMnemonic},
    {"repe", kPrefix, kNoStep, kMnemonic},
    {"repz", kPrefix, kNoStep, kMnemonic},
    {"repne", kPrefix, kNoStep, kMnemonic},
    {"repnz", kPrefix, kNoStep, kMnemonic},
    {"lock", kPrefix, kNoStep, kMnemonic},
    // Data and the names it defines.
    {"db", kNamesLabel, kNoStep, kMnemonic},
    {"dw", kNamesLabel, kNoStep, kMnemonic},
    {"dd", kNamesLabel, kNoStep, kMnemonic},
    {"df", kNamesLabel, kNoStep, kMnemonic},
    {"dp", kNamesLabel, kNoStep, kMnemonic},
    {"dq", kNamesLabel, kNoStep, kMnemonic},
    {"dt", kNamesLabel, kNoStep, kMnemonic},
    {"do", kNamesLabel, kNoStep, kMnemonic},
    {"dy", kNamesLabel, kNoStep, kMnemonic},
    {"dz", kNamesLabel, kNoStep, kMnemonic},
    {"du", kNamesLabel, kNoStep, kMnemonic},
    {"resb", kNamesLabel, kNoStep, kMnemonic},
    {"resw", kNamesLabel, kNoStep, kMnemonic},
    {"resd", kNamesLabel, kNoStep, kMnemonic},
    {"resq", kNamesLabel, kNoStep, kMnemonic},
    {"rest", kNamesLabel, kNoStep, kMnemonic},
    {"reso", kNamesLabel, kNoStep, kMnemonic},
    {"resy", kNamesLabel, kNoStep, kMnemonic},
    {"resz", kNamesLabel, kNoStep, kMnemonic},
    {"times", kNamesLabel | kRepeat, kNoStep, kMnemonic},
    {"equ", kNamesLabel, kNoStep, kMnemonic},
    {"=", kNamesLabel, kNoStep, kKeep},
    {"textequ", kNamesLabel, kNoStep, kMnemonic},
    {"catstr", kNamesLabel, kNoStep, kMnemonic},
    // Sizes, which also stand in operands ("dword ptr").
    {"byte", kSize, kNoStep, kAnywhere},
    {"dqword", 0, kNoStep, kAnywhere},
    {"dword", kSize, kNoStep, kAnywhere},
    {"fword", kSize, kNoStep, kAnywhere},
    {"oword", kSize, kNoStep, kAnywhere},
    {"ptr", kPointer, kNoStep, kAnywhere},
    {"pword", 0, kNoStep, kAnywhere},
    {"qword", kSize, kNoStep, kAnywhere},
    {"real10", kSize, kNoStep, kAnywhere},
    {"real4", kSize, kNoStep, kAnywhere},
    {"real8", kSize, kNoStep, kAnywhere},
    {"sbyte", kSize, kNoStep, kAnywhere},
    {"sdword", kSize, kNoStep, kAnywhere},
    {"sword", kSize, kNoStep, kAnywhere},
    {"tbyte", kSize, kNoStep, kAnywhere},
    {"tword", 0, kNoStep, kAnywhere},
    {"word", kSize, kNoStep, kAnywhere},
    {"xmmword", 0, kNoStep, kAnywhere},
    {"xword", 0, kNoStep, kAnywhere},
    {"ymmword", 0, kNoStep, kAnywhere},
    {"yword", 0, kNoStep, kAnywhere},
    {"zmmword", 0, kNoStep, kAnywhere},
    {"zword", 0, kNoStep, kAnywhere},
    // The definitions of the program's structure, and the words that open and close their bodies.
    {"proto", kNamesLabel | kStructure, kNoStep, kMnemonic},
    {"macro", kNamesLabel | kSection | kAfterEnd | kStructure | kMacro, kOpens,
     kMnemonic | kKeepOperands},
    {"endm", 0, kCloses, kMnemonic},
    {"struc", kNamesLabel | kSection | kAfterEnd | kStructure | kMacro, kOpensStructure,
     kMnemonic | kKeepOperands},
    {"ends", kNamesLabel | kIdealEnd | kStructure, kClosesStructure, kMnemonic},
    {"endstruc", kSection, kCloses, kMnemonic},
    {"segment", kNamesLabel | kSection | kStructure, kNoStep, kMnemonic},
    {"label", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"proc", kNamesLabelInColumn1 | kSection | kStructure, kOpens, kMnemonic},
    {"endp", kNamesLabelInColumn1 | kIdealEnd | kStructure, kCloses, kMnemonic},
    // FASM's "struct NAME" stands in the first column as "struc NAME" does.
    {"struct", kNamesLabelInColumn1 | kSection | kStructure, kOpensStructure, kMnemonic},
    {"union", kNamesLabelInColumn1 | kSection | kStructure, kOpensStructure, kMnemonic},
    // FASM's local variables of a proc, declared as a structure's fields are.
    {"locals", kStructure, kOpensStructureInBody, kMnemonic},
    {"endl", kStructure, kClosesStructure, kMnemonic},
    {"record", kNamesLabelInColumn1 | kStructure, kNoStep, kMnemonic},
    {"typedef", kNamesLabelInColumn1 | kStructure, kNoStep, kMnemonic},
    {"group", kNamesLabelInColumn1 | kStructure | kFirstColumn, kNoStep, kMnemonic},
    // FASM's reservations: a variable may be called "rd" or "file", so only in the first column.
    {"rb", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"rw", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"rd", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"rp", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"rf", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"rq", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"rt", kNamesLabelInColumn1, kNoStep, kMnemonic},
    {"file", kNamesLabelInColumn1, kNoStep, kMnemonic},
    // NASM's directives, which authors write in the first column or with the code; in the first
    // column they stay as written, their own columns too.
    {"bits", kFirstColumn, kNoStep, kMnemonic},
    {"use16", kFirstColumn, kNoStep, kMnemonic},
    {"use32", kFirstColumn, kNoStep, kMnemonic},
    {"use64", kFirstColumn, kNoStep, kMnemonic},
    {"default", kFirstColumn, kNoStep, kMnemonic},
    {"absolute", kFirstColumn, kNoStep, kMnemonic},
    {"extern", kFirstColumn, kNoStep, kMnemonic},
    {"global", kFirstColumn, kNoStep, kMnemonic},
    {"common", kFirstColumn, kNoStep, kMnemonic},
    {"cpu", kFirstColumn, kNoStep, kMnemonic},
    {"float", kFirstColumn, kNoStep, kMnemonic},
    {"org", kFirstColumn, kNoStep, kMnemonic},
    // Their kin in MASM, TASM and FASM, which authors write in the first column as well.
    {"align", kFirstColumn, kNoStep, kMnemonic},
    {"assume", kFirstColumn, kNoStep, kMnemonic},
    {"even", kFirstColumn, kNoStep, kMnemonic},
    {"externdef", kFirstColumn, kNoStep, kMnemonic},
    {"extrn", kFirstColumn, kNoStep, kMnemonic},
    {"option", kFirstColumn, kNoStep, kMnemonic},
    {"public", kFirstColumn, kNoStep, kMnemonic},
    // Sections and memory models.
    {"section", kSection, kNoStep, kMnemonic},
    {".model", kSection, kNoStep, kMnemonic},
    {".code", kSection, kNoStep, kMnemonic},
    {".data", kSection, kNoStep, kMnemonic},
    {".data?", kSection, kNoStep, kMnemonic},
    {".const", kSection, kNoStep, kMnemonic},
    {".stack", kSection, kNoStep, kMnemonic},
    {".fardata", kSection, kNoStep, kMnemonic},
    {".fardata?", kSection, kNoStep, kMnemonic},
    // MASM's processor selections beside ".386": in the first column as those are.
    {".mmx", kSection, kNoStep, kMnemonic},
    {".xmm", kSection, kNoStep, kMnemonic},
    {".k3d", kSection, kNoStep, kMnemonic},
    {".no87", kSection, kNoStep, kMnemonic},
    {".x64", kSection, kNoStep, kMnemonic},
    // The listing's own lines, titles and page breaks, which their authors put where they want
    // them: in the first column, or with the code of a macro.
    {"title", kCondition, kNoStep, kMnemonic},
    {"subttl", kCondition, kNoStep, kMnemonic},
    {"subtitle", kCondition, kNoStep, kMnemonic},
    {"page", kCondition, kNoStep, kMnemonic},
    {".list", kCondition, kNoStep, kMnemonic},
    {".xlist", kCondition, kNoStep, kMnemonic},
    {".nolist", kCondition, kNoStep, kMnemonic},
    {".cref", kCondition, kNoStep, kMnemonic},
    {".xcref", kCondition, kNoStep, kMnemonic},
    {".nocref", kCondition, kNoStep, kMnemonic},
    {".lall", kCondition, kNoStep, kMnemonic},
    {".sall", kCondition, kNoStep, kMnemonic},
    {".xall", kCondition, kNoStep, kMnemonic},
    {".lfcond", kCondition, kNoStep, kMnemonic},
    {".sfcond", kCondition, kNoStep, kMnemonic},
    {".tfcond", kCondition, kNoStep, kMnemonic},
    {".listall", kCondition, kNoStep, kMnemonic},
    {".listif", kCondition, kNoStep, kMnemonic},
    {".nolistif", kCondition, kNoStep, kMnemonic},
    {".listmacro", kCondition, kNoStep, kMnemonic},
    {".listmacroall", kCondition, kNoStep, kMnemonic},
    {".nolistmacro", kCondition, kNoStep, kMnemonic},
    // MASM's comment block.
    {kCommentWord, kCommentBlock, kNoStep, kKeep},
    // TASM's IDEAL mode.
    {"ideal", kSection | kIdealMode, kNoStep, kMnemonic},
    {"masm", kSection | kMasmMode, kNoStep, kMnemonic},
    {"model", kSection, kNoStep, kMnemonic},
    {"codeseg", kSection, kNoStep, kMnemonic},
    {"dataseg", kSection, kNoStep, kMnemonic},
    {"udataseg", kSection, kNoStep, kMnemonic},
    // x86inc's macros, which its users write in the first column.
    {"cglobal", kSection, kNoStep, kKeep},
    {"cextern", kSection, kNoStep, kKeep},
    {"cvisible", kSection, kNoStep, kKeep},
    {"init_mmx", kSection, kNoStep, kKeep},
    {"init_xmm", kSection, kNoStep, kKeep},
    {"init_ymm", kSection, kNoStep, kKeep},
    {"init_zmm", kSection, kNoStep, kKeep},
    {"section_rodata", kSection, kNoStep, kKeep},
    {"section_text", kSection, kNoStep, kKeep},
    {"const", kConstant, kNoStep, kKeep},
    // Conditional assembly and inclusion, MASM's, TASM's and FASM's preprocessor lines.
    {"if", kCondition | kAfterEnd | kFalseIf, kOpensAsWritten, kMnemonic},
    {"ife", kCondition, kOpensAsWritten, kMnemonic},
    {"if1", kCondition, kOpensAsWritten, kMnemonic},
    {"if2", kCondition, kOpensAsWritten, kMnemonic},
    {"ifdef", kCondition, kOpensAsWritten, kMnemonic},
    {"ifndef", kCondition, kOpensAsWritten, kMnemonic},
    {"ifb", kCondition, kOpensAsWritten, kMnemonic},
    {"ifnb", kCondition, kOpensAsWritten, kMnemonic},
    {"ifidn", kCondition, kOpensAsWritten, kMnemonic},
    {"ifidni", kCondition, kOpensAsWritten, kMnemonic},
    {"ifdif", kCondition, kOpensAsWritten, kMnemonic},
    {"ifdifi", kCondition, kOpensAsWritten, kMnemonic},
    {"else", kCondition | kElse, kMiddleAsWritten, kMnemonic},
    {"elseif", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseife", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseif1", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseif2", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifdef", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifndef", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifb", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifnb", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifidn", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifidni", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifdif", kCondition, kMiddleAsWritten, kMnemonic},
    {"elseifdifi", kCondition, kMiddleAsWritten, kMnemonic},
    {"endif", kCondition, kClosesAsWritten, kMnemonic},
    {"include", kCondition, kNoStep, kMnemonic},
    {"includelib", kCondition, kNoStep, kMnemonic},
    // NASM's preprocessor, whose conditionals take any word after %if and %elif.
    {"%if", kFalseIf | kNasmIf, kOpensStart, kKeep},
    {"%elif", kNasmIf, kMiddleStart, kKeep},
    {"%else", kNasmIf, kMiddleAsWritten, kKeep},
    {"%endif", kNasmIf, kClosesAsWritten, kKeep},
    {"%rep", 0, kOpensAsWritten, kKeep},
    {"%macro", 0, kOpensAsWritten, kKeep},
    {"%imacro", 0, kOpensAsWritten, kKeep},
    {"%rmacro", 0, kOpensAsWritten, kKeep},
    {"%irmacro", 0, kOpensAsWritten, kKeep},
    {"%while", 0, kOpensAsWritten, kKeep},
    {"%endrep", 0, kClosesAsWritten, kKeep},
    {"%endmacro", 0, kClosesAsWritten, kKeep},
    {"%endm", 0, kClosesAsWritten, kKeep},
    {"%endwhile", 0, kClosesAsWritten, kKeep},
    // Repeated and conditional bodies of MASM, TASM and FASM, which FASM closes by "end" and
    // their name; FASM's macros take a body in braces, on their line or the next one.
    {"end", kEnd, kClosesNamed, kMnemonic},
    {"rept", kAfterEnd, kOpens, kMnemonic},
    {"repeat", kAfterEnd, kOpens, kMnemonic},
    {"irp", kAfterEnd, kOpens, kMnemonic},
    {"irpc", 0, kOpens, kMnemonic},
    {"irps", kAfterEnd, kOpens, kMnemonic},
    {"irpv", kAfterEnd, kOpens, kMnemonic},
    {"for", 0, kOpens, kMnemonic},
    {"forc", 0, kOpens, kMnemonic},
    {"while", kAfterEnd, kOpens, kMnemonic},
    {"match", kAfterEnd, kOpens, kMnemonic},
    {"virtual", kAfterEnd, kNoStep, kMnemonic},
    {"namespace", kAfterEnd, kNoStep, kKeep},
    {"postpone", kAfterEnd, kNoStep, kKeep},
    {"iterate", kAfterEnd, kNoStep, kKeep},
    {"calminstruction", kAfterEnd, kNoStep, kKeep},
    // MASM's high-level conditionals and loops.
    {".if", 0, kOpens, kMnemonic},
    {".while", 0, kOpens, kMnemonic},
    {".repeat", 0, kOpens, kMnemonic},
    {".else", 0, kMiddle, kMnemonic},
    {".elseif", 0, kMiddle, kMnemonic},
    {".endif", 0, kCloses, kMnemonic},
    {".endw", 0, kCloses, kMnemonic},
    {".until", 0, kCloses, kMnemonic},
    {".untilcxz", 0, kCloses, kMnemonic},
};

// The tables are packed many words to a line, which clang-format would not do.
// clang-format off
// Instruction mnemonics (general, x87, MMX, SSE to AVX-512, system) and the directives of NASM,
// MASM, TASM and FASM that only their letter case is known of, in lower case and sorted: it may
// change where they stand first.
constexpr std::string_view kMnemonics[] = {
    ".186", ".286", ".286p", ".287", ".386", ".386p", ".387", ".486", ".486p", ".586", ".586p",
    ".686", ".686p", ".8086", ".8087", ".allocstack", ".alpha", ".break", ".continue",
    ".dosseg", ".endprolog", ".err", ".errb", ".errdef", ".errdif", ".errdifi", ".erre", ".erridn",
    ".erridni", ".errnb", ".errndef", ".errnz", ".exit",
    ".pushframe", ".pushreg", ".radix", ".savereg", ".savexmm128", ".seq",
    ".setframe", ".startup", "aaa", "aad",
    "aam", "aas", "adc", "adcx", "add", "addpd", "addps", "addsd", "addss", "addsubpd",
    "addsubps", "adox", "aesdec", "aesdeclast", "aesenc", "aesenclast", "aesimc", "aeskeygenassist",
    "alias", "alignb", "and", "andn", "andnpd", "andnps", "andpd", "andps", "arpl",
    "at", "bextr", "blendpd", "blendps", "blendvpd", "blendvps", "blsi", "blsmsk",
    "blsr", "bound", "bsf", "bsr", "bswap", "bt", "btc", "btr", "bts", "bzhi", "call", "cbw", "cdq",
    "cdqe", "clac", "clc", "cld", "cldemote", "clflush", "clflushopt", "cli", "clts", "clwb",
    "clzero", "cmc", "cmova", "cmovae", "cmovb", "cmovbe", "cmovc", "cmove", "cmovg", "cmovge",
    "cmovl", "cmovle", "cmovna", "cmovnae", "cmovnb", "cmovnbe", "cmovnc", "cmovne", "cmovng",
    "cmovnge", "cmovnl", "cmovnle", "cmovno", "cmovnp", "cmovns", "cmovnz", "cmovo", "cmovp",
    "cmovpe", "cmovpo", "cmovs", "cmovz", "cmp", "cmpeqpd", "cmpeqps", "cmpeqsd", "cmpeqss",
    "cmplepd", "cmpleps", "cmplesd", "cmpless", "cmpltpd", "cmpltps", "cmpltsd", "cmpltss",
    "cmpneqpd", "cmpneqps", "cmpneqsd", "cmpneqss", "cmpnlepd", "cmpnleps", "cmpnlesd", "cmpnless",
    "cmpnltpd", "cmpnltps", "cmpnltsd", "cmpnltss", "cmpordpd", "cmpordps", "cmpordsd", "cmpordss",
    "cmppd", "cmpps", "cmps", "cmpsb", "cmpsd", "cmpsq", "cmpss", "cmpsw", "cmpunordpd",
    "cmpunordps", "cmpunordsd", "cmpunordss", "cmpxchg", "cmpxchg16b", "cmpxchg8b", "comisd",
    "comiss", "comm", "cpuid", "cqo", "crc32", "cvtdq2pd", "cvtdq2ps", "cvtpd2dq",
    "cvtpd2pi", "cvtpd2ps", "cvtpi2pd", "cvtpi2ps", "cvtps2dq", "cvtps2pd", "cvtps2pi", "cvtsd2si",
    "cvtsd2ss", "cvtsi2sd", "cvtsi2ss", "cvtss2sd", "cvtss2si", "cvttpd2dq", "cvttpd2pi",
    "cvttps2dq", "cvttps2pi", "cvttsd2si", "cvttss2si", "cwd", "cwde", "daa", "das", "dec",
    "div", "divpd", "divps", "divsd", "divss", "dppd", "dpps", "echo", "emms", "encls",
    "enclu", "endbr32", "endbr64", "enter", "entry", "exitm",
    "extractps", "extrq", "f2xm1", "fabs", "fadd", "faddp", "fbld", "fbstp", "fchs",
    "fclex", "fcmovb", "fcmovbe", "fcmove", "fcmovnb", "fcmovnbe", "fcmovne", "fcmovnu", "fcmovu",
    "fcom", "fcomi", "fcomip", "fcomp", "fcompp", "fcos", "fdecstp", "fdisi", "fdiv", "fdivp",
    "fdivr", "fdivrp", "femms", "feni", "ffree", "ffreep", "fiadd", "ficom", "ficomp", "fidiv",
    "fidivr", "fild", "fimul", "fincstp", "finit", "fist", "fistp", "fisttp", "fisub", "fisubr",
    "fix", "fld", "fld1", "fldcw", "fldenv", "fldl2e", "fldl2t", "fldlg2", "fldln2", "fldpi",
    "fldz", "fmul", "fmulp", "fnclex", "fndisi", "fneni", "fninit", "fnop", "fnsave",
    "fnstcw", "fnstenv", "fnstsw", "format", "forward", "fpatan", "fprem", "fprem1", "fptan",
    "frndint", "frstor", "fsave", "fscale", "fsetpm", "fsin", "fsincos", "fsqrt", "fst", "fstcw",
    "fstenv", "fstp", "fstsw", "fsub", "fsubp", "fsubr", "fsubrp", "ftst", "fucom", "fucomi",
    "fucomip", "fucomp", "fucompp", "fwait", "fxam", "fxch", "fxrstor", "fxrstor64", "fxsave",
    "fxsave64", "fxtract", "fyl2x", "fyl2xp1", "getsec", "gf2p8affineinvqb", "gf2p8affineqb",
    "gf2p8mulb", "goto", "haddpd", "haddps", "hlt", "hsubpd", "hsubps", "icebp", "idiv",
    "iend", "imul", "in", "inc", "incbin", "ins", "insb", "insd", "insertps", "insertq", "instr",
    "insw", "int", "int1", "int3", "into", "invd", "invept", "invlpg", "invlpga", "invoke",
    "invpcid", "invvpid", "iret", "iretd", "iretq", "iretw", "istruc", "ja", "jae", "jb", "jbe",
    "jc", "jcxz", "je", "jecxz", "jg", "jge", "jl", "jle", "jmp", "jmpe", "jna", "jnae", "jnb",
    "jnbe", "jnc", "jne", "jng", "jnge", "jnl", "jnle", "jno", "jnp", "jns", "jnz", "jo", "jp",
    "jpe", "jpo", "jrcxz", "js", "jumps", "jz", "kaddb", "kaddd", "kaddq", "kaddw", "kandb",
    "kandd", "kandnb", "kandnd", "kandnq", "kandnw", "kandq", "kandw", "kmovb", "kmovd", "kmovq",
    "kmovw", "knotb", "knotd", "knotq", "knotw", "korb", "kord", "korq", "kortestb", "kortestd",
    "kortestq", "kortestw", "korw", "kshiftlb", "kshiftld", "kshiftlq", "kshiftlw", "kshiftrb",
    "kshiftrd", "kshiftrq", "kshiftrw", "ktestb", "ktestd", "ktestq", "ktestw", "kunpckbw",
    "kunpckdq", "kunpckwd", "kxnorb", "kxnord", "kxnorq", "kxnorw", "kxorb", "kxord", "kxorq",
    "kxorw", "lahf", "lar", "lddqu", "ldmxcsr", "lds", "lea", "leave", "les", "lfence", "lfs",
    "lgdt", "lgs", "lidt", "lldt", "lmsw", "load", "loadall", "local", "lods", "lodsb",
    "lodsd", "lodsq", "lodsw", "loop", "loope", "loopne", "loopnz", "loopz", "lsl", "lss", "ltr",
    "lzcnt", "maskmovdqu", "maskmovq", "maxpd", "maxps", "maxsd", "maxss", "mfence", "minpd",
    "minps", "minsd", "minss", "monitor", "monitorx", "mov", "movapd", "movaps", "movbe", "movd",
    "movddup", "movdir64b", "movdiri", "movdq2q", "movdqa", "movdqu", "movhlps", "movhpd", "movhps",
    "movlhps", "movlpd", "movlps", "movmskpd", "movmskps", "movntdq", "movntdqa", "movnti",
    "movntpd", "movntps", "movntq", "movntsd", "movntss", "movq", "movq2dq", "movs", "movsb",
    "movsd", "movshdup", "movsldup", "movsq", "movss", "movsw", "movsx", "movsxd", "movupd",
    "movups", "movzx", "mpsadbw", "mul", "mulpd", "mulps", "mulsd", "mulss", "mulx", "mwait",
    "mwaitx", "name", "neg", "nojumps", "nolocals", "nop", "not", "or", "orpd",
    "orps", "out", "outs", "outsb", "outsd", "outsw", "pabsb", "pabsd", "pabsw", "packssdw",
    "packsswb", "packusdw", "packuswb", "paddb", "paddd", "paddq", "paddsb", "paddsw", "paddusb",
    "paddusw", "paddw", "palignr", "pand", "pandn", "pause", "pavgb", "pavgw", "pblendvb",
    "pblendw", "pclmulqdq", "pcmpeqb", "pcmpeqd", "pcmpeqq", "pcmpeqw", "pcmpestri", "pcmpestrm",
    "pcmpgtb", "pcmpgtd", "pcmpgtq", "pcmpgtw", "pcmpistri", "pcmpistrm", "pdep", "pext", "pextrb",
    "pextrd", "pextrq", "pextrw", "phaddd", "phaddsw", "phaddw", "phminposuw", "phsubd", "phsubsw",
    "phsubw", "pinsrb", "pinsrd", "pinsrq", "pinsrw", "pmaddubsw", "pmaddwd", "pmaxsb", "pmaxsd",
    "pmaxsw", "pmaxub", "pmaxud", "pmaxuw", "pminsb", "pminsd", "pminsw", "pminub", "pminud",
    "pminuw", "pmovmskb", "pmovsxbd", "pmovsxbq", "pmovsxbw", "pmovsxdq", "pmovsxwd", "pmovsxwq",
    "pmovzxbd", "pmovzxbq", "pmovzxbw", "pmovzxdq", "pmovzxwd", "pmovzxwq", "pmuldq", "pmulhrsw",
    "pmulhuw", "pmulhw", "pmulld", "pmullw", "pmuludq", "pop", "popa", "popad", "popcnt", "popf",
    "popfd", "popfq", "por", "prefetch", "prefetchnta", "prefetcht0", "prefetcht1", "prefetcht2",
    "prefetchw", "prefetchwt1", "psadbw", "pshufb", "pshufd", "pshufhw", "pshuflw", "pshufw",
    "psignb", "psignd", "psignw", "pslld", "pslldq", "psllq", "psllw", "psrad", "psraw", "psrld",
    "psrldq", "psrlq", "psrlw", "psubb", "psubd", "psubq", "psubsb", "psubsw", "psubusb", "psubusw",
    "psubw", "ptest", "ptwrite", "punpckhbw", "punpckhdq", "punpckhqdq", "punpckhwd",
    "punpcklbw", "punpckldq", "punpcklqdq", "punpcklwd", "purge", "push", "pusha", "pushad",
    "pushf", "pushfd", "pushfq", "pxor", "rcl", "rcpps", "rcpss", "rcr", "rdfsbase", "rdgsbase",
    "rdmsr", "rdpid", "rdpkru", "rdpmc", "rdrand", "rdseed", "rdtsc", "rdtscp", "restore", "ret",
    "retf", "retn", "reverse", "rol", "ror", "rorx", "roundpd", "roundps", "roundsd", "roundss",
    "rsm", "rsqrtps", "rsqrtss", "sahf", "sal", "salc", "sar", "sarx", "sbb", "scas", "scasb",
    "scasd", "scasq", "scasw", "serialize", "seta", "setae", "setb", "setbe", "setc", "sete",
    "setg", "setge", "setl", "setle", "setna", "setnae", "setnb", "setnbe", "setnc", "setne",
    "setng", "setnge", "setnl", "setnle", "setno", "setnp", "setns", "setnz", "seto", "setp",
    "setpe", "setpo", "sets", "setz", "sfence", "sgdt", "sha1msg1", "sha1msg2", "sha1nexte",
    "sha1rnds4", "sha256msg1", "sha256msg2", "sha256rnds2", "shl", "shld", "shlx", "shr", "shrd",
    "shrx", "shufpd", "shufps", "sidt", "sizestr", "sldt", "smsw", "sqrtpd", "sqrtps", "sqrtsd",
    "sqrtss", "stac", "stc", "std", "sti", "stmxcsr", "store", "stos", "stosb", "stosd", "stosq",
    "stosw", "str", "sub", "subpd", "subps", "subsd", "subss", "substr", "swapgs", "syscall",
    "sysenter", "sysexit", "sysret", "test", "tpause", "tzcnt", "ucomisd", "ucomiss", "ud0", "ud1",
    "ud2", "ud2a", "ud2b", "umonitor", "umwait", "unpckhpd", "unpckhps", "unpcklpd", "unpcklps",
    "vaddpd", "vaddps", "vaddsd", "vaddss", "vaddsubpd", "vaddsubps",
    "vaesdec", "vaesdeclast", "vaesenc", "vaesenclast", "vaesimc", "vaeskeygenassist", "valignd",
    "valignq", "vandnpd", "vandnps", "vandpd", "vandps", "vblendmpd", "vblendmps", "vblendpd",
    "vblendps", "vblendvpd", "vblendvps", "vbroadcastf128", "vbroadcastf32x2", "vbroadcastf32x4",
    "vbroadcastf32x8", "vbroadcastf64x2", "vbroadcastf64x4", "vbroadcasti128", "vbroadcasti32x2",
    "vbroadcasti32x4", "vbroadcasti32x8", "vbroadcasti64x2", "vbroadcasti64x4", "vbroadcastsd",
    "vbroadcastss", "vcmpeqpd", "vcmpeqps", "vcmpeqsd", "vcmpeqss", "vcmplepd", "vcmpleps",
    "vcmplesd", "vcmpless", "vcmpltpd", "vcmpltps", "vcmpltsd", "vcmpltss", "vcmpneqpd",
    "vcmpneqps", "vcmpneqsd", "vcmpneqss", "vcmpnlepd", "vcmpnleps", "vcmpnlesd", "vcmpnless",
    "vcmpnltpd", "vcmpnltps", "vcmpnltsd", "vcmpnltss", "vcmpordpd", "vcmpordps", "vcmpordsd",
    "vcmpordss", "vcmppd", "vcmpps", "vcmpss", "vcmpunordpd", "vcmpunordps", "vcmpunordsd",
    "vcmpunordss", "vcomisd", "vcomiss", "vcompresspd", "vcompressps", "vcvtdq2pd", "vcvtdq2ps",
    "vcvtpd2dq", "vcvtpd2ps", "vcvtpd2qq", "vcvtpd2udq", "vcvtpd2uqq", "vcvtph2ps", "vcvtps2dq",
    "vcvtps2pd", "vcvtps2ph", "vcvtps2qq", "vcvtps2udq", "vcvtps2uqq", "vcvtqq2pd", "vcvtqq2ps",
    "vcvtsd2si", "vcvtsd2ss", "vcvtsd2usi", "vcvtsi2sd", "vcvtsi2ss", "vcvtss2sd", "vcvtss2si",
    "vcvtss2usi", "vcvttpd2dq", "vcvttpd2qq", "vcvttpd2udq", "vcvttpd2uqq", "vcvttps2dq",
    "vcvttps2qq", "vcvttps2udq", "vcvttps2uqq", "vcvttsd2si", "vcvttsd2usi", "vcvttss2si",
    "vcvttss2usi", "vcvtudq2pd", "vcvtudq2ps", "vcvtuqq2pd", "vcvtuqq2ps", "vcvtusi2sd",
    "vcvtusi2ss", "vdbpsadbw", "vdivpd", "vdivps", "vdivsd", "vdivss", "vdppd", "vdpps", "verr",
    "verw", "vexpandpd", "vexpandps", "vextractf128", "vextractf32x4", "vextractf32x8",
    "vextractf64x2", "vextractf64x4", "vextracti128", "vextracti32x4", "vextracti32x8",
    "vextracti64x2", "vextracti64x4", "vextractps", "vfixupimmpd", "vfixupimmps", "vfixupimmsd",
    "vfixupimmss", "vfmadd132pd", "vfmadd132ps", "vfmadd132sd", "vfmadd132ss", "vfmadd213pd",
    "vfmadd213ps", "vfmadd213sd", "vfmadd213ss", "vfmadd231pd", "vfmadd231ps", "vfmadd231sd",
    "vfmadd231ss", "vfmaddsub132pd", "vfmaddsub132ps", "vfmaddsub213pd", "vfmaddsub213ps",
    "vfmaddsub231pd", "vfmaddsub231ps", "vfmsub132pd", "vfmsub132ps", "vfmsub132sd", "vfmsub132ss",
    "vfmsub213pd", "vfmsub213ps", "vfmsub213sd", "vfmsub213ss", "vfmsub231pd", "vfmsub231ps",
    "vfmsub231sd", "vfmsub231ss", "vfmsubadd132pd", "vfmsubadd132ps", "vfmsubadd213pd",
    "vfmsubadd213ps", "vfmsubadd231pd", "vfmsubadd231ps", "vfnmadd132pd", "vfnmadd132ps",
    "vfnmadd132sd", "vfnmadd132ss", "vfnmadd213pd", "vfnmadd213ps", "vfnmadd213sd", "vfnmadd213ss",
    "vfnmadd231pd", "vfnmadd231ps", "vfnmadd231sd", "vfnmadd231ss", "vfnmsub132pd", "vfnmsub132ps",
    "vfnmsub132sd", "vfnmsub132ss", "vfnmsub213pd", "vfnmsub213ps", "vfnmsub213sd", "vfnmsub213ss",
    "vfnmsub231pd", "vfnmsub231ps", "vfnmsub231sd", "vfnmsub231ss", "vfpclasspd", "vfpclassps",
    "vfpclasssd", "vfpclassss", "vgatherdpd", "vgatherdps", "vgatherqpd", "vgatherqps", "vgetexppd",
    "vgetexpps", "vgetexpsd", "vgetexpss", "vgetmantpd", "vgetmantps", "vgetmantsd", "vgetmantss",
    "vgf2p8affineinvqb", "vgf2p8affineqb", "vgf2p8mulb", "vhaddpd", "vhaddps", "vhsubpd", "vhsubps",
    "vinsertf128", "vinsertf32x4", "vinsertf32x8", "vinsertf64x2", "vinsertf64x4", "vinserti128",
    "vinserti32x4", "vinserti32x8", "vinserti64x2", "vinserti64x4", "vinsertps", "vldmxcsr",
    "vmaskmovdqu", "vmaskmovpd", "vmaskmovps", "vmaxpd", "vmaxps", "vmaxsd", "vmaxss", "vmcall",
    "vmclear", "vmfunc", "vminpd", "vminps", "vminsd", "vminss", "vmlaunch", "vmload", "vmmcall",
    "vmovapd", "vmovaps", "vmovd", "vmovddup", "vmovdqa", "vmovdqa32", "vmovdqa64", "vmovdqu",
    "vmovdqu16", "vmovdqu32", "vmovdqu64", "vmovdqu8", "vmovhlps", "vmovhpd", "vmovhps", "vmovlhps",
    "vmovlpd", "vmovlps", "vmovmskpd", "vmovmskps", "vmovntdq", "vmovntdqa", "vmovntpd", "vmovntps",
    "vmovq", "vmovshdup", "vmovsldup", "vmovss", "vmovupd", "vmovups", "vmpsadbw", "vmptrld",
    "vmptrst", "vmread", "vmresume", "vmrun", "vmsave", "vmulpd", "vmulps", "vmulsd", "vmulss",
    "vmwrite", "vmxoff", "vmxon", "vorpd", "vorps", "vpabsb", "vpabsd", "vpabsq", "vpabsw",
    "vpackssdw", "vpacksswb", "vpackusdw", "vpackuswb", "vpaddb", "vpaddd", "vpaddq", "vpaddsb",
    "vpaddsw", "vpaddusb", "vpaddusw", "vpaddw", "vpalignr", "vpand", "vpandd", "vpandn", "vpandnd",
    "vpandnq", "vpandq", "vpavgb", "vpavgw", "vpblendd", "vpblendmb", "vpblendmd", "vpblendmq",
    "vpblendmw", "vpblendvb", "vpblendw", "vpbroadcastb", "vpbroadcastd", "vpbroadcastmb2q",
    "vpbroadcastmw2d", "vpbroadcastq", "vpbroadcastw", "vpclmulqdq", "vpcmpb", "vpcmpd", "vpcmpeqb",
    "vpcmpeqd", "vpcmpeqq", "vpcmpeqw", "vpcmpestri", "vpcmpestrm", "vpcmpgtb", "vpcmpgtd",
    "vpcmpgtq", "vpcmpgtw", "vpcmpistri", "vpcmpistrm", "vpcmpq", "vpcmpub", "vpcmpud", "vpcmpuq",
    "vpcmpuw", "vpcmpw", "vpcompressd", "vpcompressq", "vpconflictd", "vpconflictq", "vpdpbusd",
    "vpdpbusds", "vpdpwssd", "vpdpwssds", "vperm2f128", "vperm2i128", "vpermb", "vpermd",
    "vpermi2b", "vpermi2d", "vpermi2pd", "vpermi2ps", "vpermi2q", "vpermi2w", "vpermilpd",
    "vpermilps", "vpermpd", "vpermps", "vpermq", "vpermt2b", "vpermt2d", "vpermt2pd", "vpermt2ps",
    "vpermt2q", "vpermt2w", "vpermw", "vpexpandd", "vpexpandq", "vpextrb", "vpextrd", "vpextrq",
    "vpextrw", "vpgatherdd", "vpgatherdq", "vpgatherqd", "vpgatherqq", "vphaddd", "vphaddsw",
    "vphaddw", "vphminposuw", "vphsubd", "vphsubsw", "vphsubw", "vpinsrb", "vpinsrd", "vpinsrq",
    "vpinsrw", "vplzcntd", "vplzcntq", "vpmaddubsw", "vpmaddwd", "vpmaskmovd", "vpmaskmovq",
    "vpmaxsb", "vpmaxsd", "vpmaxsq", "vpmaxsw", "vpmaxub", "vpmaxud", "vpmaxuq", "vpmaxuw",
    "vpminsb", "vpminsd", "vpminsq", "vpminsw", "vpminub", "vpminud", "vpminuq", "vpminuw",
    "vpmovb2m", "vpmovd2m", "vpmovdb", "vpmovdw", "vpmovm2b", "vpmovm2d", "vpmovm2q", "vpmovm2w",
    "vpmovmskb", "vpmovq2m", "vpmovqb", "vpmovqd", "vpmovqw", "vpmovsdb", "vpmovsdw", "vpmovsqb",
    "vpmovsqd", "vpmovsqw", "vpmovswb", "vpmovsxbd", "vpmovsxbq", "vpmovsxbw", "vpmovsxdq",
    "vpmovsxwd", "vpmovsxwq", "vpmovusdb", "vpmovusdw", "vpmovusqb", "vpmovusqd", "vpmovusqw",
    "vpmovuswb", "vpmovw2m", "vpmovwb", "vpmovzxbd", "vpmovzxbq", "vpmovzxbw", "vpmovzxdq",
    "vpmovzxwd", "vpmovzxwq", "vpmuldq", "vpmulhrsw", "vpmulhuw", "vpmulhw", "vpmulld", "vpmullq",
    "vpmullw", "vpmultishiftqb", "vpmuludq", "vpopcntb", "vpopcntd", "vpopcntq", "vpopcntw", "vpor",
    "vpord", "vporq", "vpsadbw", "vpscatterdd", "vpscatterdq", "vpscatterqd", "vpscatterqq",
    "vpshldd", "vpshldq", "vpshldvd", "vpshldvq", "vpshldvw", "vpshldw", "vpshrdd", "vpshrdq",
    "vpshrdvd", "vpshrdvq", "vpshrdvw", "vpshrdw", "vpshufb", "vpshufbitqmb", "vpshufd", "vpshufhw",
    "vpshuflw", "vpsignb", "vpsignd", "vpsignw", "vpslld", "vpslldq", "vpsllq", "vpsllvd",
    "vpsllvq", "vpsllvw", "vpsllw", "vpsrad", "vpsraq", "vpsravd", "vpsravq", "vpsravw", "vpsraw",
    "vpsrld", "vpsrldq", "vpsrlq", "vpsrlvd", "vpsrlvq", "vpsrlvw", "vpsrlw", "vpsubb", "vpsubd",
    "vpsubq", "vpsubsb", "vpsubsw", "vpsubusb", "vpsubusw", "vpsubw", "vpternlogd", "vpternlogq",
    "vptest", "vptestmb", "vptestmd", "vptestmq", "vptestmw", "vptestnmb", "vptestnmd", "vptestnmq",
    "vptestnmw", "vpunpckhbw", "vpunpckhdq", "vpunpckhqdq", "vpunpckhwd", "vpunpcklbw",
    "vpunpckldq", "vpunpcklqdq", "vpunpcklwd", "vpxor", "vpxord", "vpxorq", "vrangepd", "vrangeps",
    "vrangesd", "vrangess", "vrcp14pd", "vrcp14ps", "vrcp14sd", "vrcp14ss", "vrcpps", "vrcpss",
    "vreducepd", "vreduceps", "vreducesd", "vreducess", "vrndscalepd", "vrndscaleps", "vrndscalesd",
    "vrndscaless", "vroundpd", "vroundps", "vroundsd", "vroundss", "vrsqrt14pd", "vrsqrt14ps",
    "vrsqrt14sd", "vrsqrt14ss", "vrsqrtps", "vrsqrtss", "vscalefpd", "vscalefps", "vscalefsd",
    "vscalefss", "vscatterdpd", "vscatterdps", "vscatterqpd", "vscatterqps", "vshuff32x4",
    "vshuff64x2", "vshufi32x4", "vshufi64x2", "vshufpd", "vshufps", "vsqrtpd", "vsqrtps", "vsqrtsd",
    "vsqrtss", "vstmxcsr", "vsubpd", "vsubps", "vsubsd", "vsubss", "vtestpd", "vtestps", "vucomisd",
    "vucomiss", "vunpckhpd", "vunpckhps", "vunpcklpd", "vunpcklps", "vxorpd", "vxorps", "vzeroall",
    "vzeroupper", "wait", "wbinvd", "wbnoinvd", "wrfsbase", "wrgsbase", "wrmsr", "wrpkru", "xabort",
    "xacquire", "xadd", "xbegin", "xchg", "xend", "xgetbv", "xlat", "xlatb", "xor", "xorpd",
    "xorps", "xrelease", "xrstor", "xrstor64", "xrstors", "xsave", "xsave64", "xsavec", "xsaveopt",
    "xsaves", "xsetbv", "xtest",
};

// The registers without a number, whose letter case may change among the operands; those with
// one are told by RegisterFamily.
constexpr std::string_view kRegisters[] = {
    "ah", "al", "ax", "bh", "bl", "bp", "bpl", "bx", "ch", "cl", "cs", "cx", "dh", "di", "dil",
    "dl", "ds", "dx", "eax", "ebp", "ebx", "ecx", "edi", "edx", "eip", "es", "esi", "esp", "fs",
    "gs", "ip", "rax", "rbp", "rbx", "rcx", "rdi", "rdx", "rip", "rsi", "rsp", "si", "sil", "sp",
    "spl", "ss", "st",
};
// clang-format on

constexpr bool Sorted(std::span<const std::string_view> words) {
  // adjacent_find with greater_equal stops at the first pair where the earlier word is not
  // strictly smaller, so both an out-of-order pair and a repeated word fail. For example, {"aaa",
  // "aad"} passes, and {"add", "add"} or {"and", "add"} fail.
  return std::adjacent_find(words.begin(), words.end(), std::greater_equal<>()) == words.end();
}
// Only these two lists are checked for order; kDirectives is grouped by meaning and need not be
// sorted, though a repeat there still fails in MakeTable.
static_assert(Sorted(kMnemonics) && Sorted(kRegisters));

/// The registers named by a stem and a number: "xmm" 0 to 31, "r" 8 to 15 with a size suffix.
struct RegisterFamily {
  // Lower-case prefix written before the number.
  std::string_view stem;
  // first and last bound the numbers inclusively; ForEachWord writes at most two digits, so last
  // must stay below 100.
  unsigned first;
  unsigned last;
  // Each suffix yields one extra name per number, in addition to the bare one.
  std::string_view suffixes;  // letters that may follow the number
};

// For example {"r", 8, 15, "bwdl"} gives r8, r8b, r8w, r8d, r8l and so on up to r15l, five names
// per number, 40 in all. {"xmm", 0, 31, ""} gives xmm0 to xmm31.
constexpr RegisterFamily kFamilies[] = {
    {"bnd", 0, 3, ""},  {"cr", 0, 15, ""},    {"dr", 0, 15, ""},  {"k", 0, 7, ""},
    {"mm", 0, 7, ""},   {"r", 8, 15, "bwdl"}, {"st", 0, 7, ""},   {"tr", 0, 7, ""},
    {"xmm", 0, 31, ""}, {"ymm", 0, 31, ""},   {"zmm", 0, 31, ""},
};

// kinds 0 and no step, so in Answers a mnemonic answers only Ask::kMnemonicCase.
constexpr WordFacts kMnemonicFacts{0, Step::kNone, StepAt::kNowhere, kMnemonic};
// Registers answer only Ask::kOperandCase, since their only recase bit is kRecaseOperand.
constexpr WordFacts kRegisterFacts{0, Step::kNone, StepAt::kNowhere, kRecaseOperand};

/// Calls ADD with each word of the table and its facts; each register of a family by its name:
/// the number without a leading zero, and each suffix.
template <typename Add>
constexpr void ForEachWord(Add add) {
  // Every consumer walks the words in this order: directive rows, mnemonics, plain registers, then
  // the generated register names. A word that appears in two lists reaches Add twice and stops the
  // build.
  for (const Row& row : kDirectives) {
    add(row.word, row.Facts());
  }
  for (const std::string_view word : kMnemonics) {
    add(word, kMnemonicFacts);
  }
  for (const std::string_view word : kRegisters) {
    add(word, kRegisterFacts);
  }
  for (const RegisterFamily& family : kFamilies) {
    // Inclusive of last, so {"bnd", 0, 3} yields four numbers.
    for (unsigned number = family.first; number <= family.last; ++number) {
      // Zero-filled eight bytes are enough: the longest stem has three letters, the number at most
      // two digits, plus one suffix, which makes six.
      std::array<char, 8> name{};
      // size starts as the stem's length, and the digits are written right after it.
      std::size_t size =
          std::copy(family.stem.begin(), family.stem.end(), name.begin()) - name.begin();
      // Two digits only from 10 up, which gives names without a leading zero. Example xmm31: size
      // 3, then '3' (31/10) at index 3 and '1' (31%10) at index 4, so size becomes 5 and the name
      // is "xmm31". For xmm7 only '7' is written.
      if (number >= 10) {
        name[size++] = static_cast<char>('0' + number / 10);
      }
      name[size++] = static_cast<char>('0' + number % 10);
      // The view points into name, which the next suffix or number overwrites, so add must not
      // keep the view itself past the call.
      add(std::string_view(name.data(), size), kRegisterFacts);
      // Every suffix is written at the same index size, replacing the one before; each suffixed
      // name is therefore the bare name plus one letter (r8b, then r8w, and so on).
      for (const char suffix : family.suffixes) {
        name[size] = suffix;
        add(std::string_view(name.data(), size + 1), kRegisterFacts);
      }
    }
  }
}

/// True if each word of the table is in lower case, as lookups fold the text to it, and not
/// longer than kLongestWord, of which one is as long; and if something is known of each.
constexpr bool WellFormed() {
  // Stays true only while every word passes; one failing word turns the whole result false.
  bool well_formed = true;
  // The largest word length seen, compared with kLongestWord at the end.
  std::size_t longest = 0;
  ForEachWord([&](std::string_view word, const WordFacts& facts) {
    longest = std::max(longest, word.size());
    // Rejects an empty word and facts equal to WordFacts{}, that is, a word of which nothing would
    // be known.
    well_formed = well_formed && !word.empty() && facts != WordFacts{} &&
                  std::none_of(word.begin(), word.end(), [](char c) {
                    // AsciiLower folds only ASCII letters, so a byte at or above 0x80 is rejected
                    // explicitly rather than passing as already lower case.
                    return common::AsciiLower(c) != c || static_cast<unsigned char>(c) >= 0x80;
                  });
  });
  // Requires equality, not just "at most", so kLongestWord cannot be set larger than the longest
  // word either; both the table and EndCharacters are sized by it.
  return well_formed && longest == kLongestWord;
}
// Checked while compiling, so an upper-case or overlong word never reaches a build.
static_assert(WellFormed());

// The table is kept under half full, so that a lookup takes a step or two.
using Table = WordSet<WordFacts, 4096, kLongestWord>;

// Runs during constant evaluation, because kTable is constexpr.
constexpr Table MakeTable() {
  Table table;
  // Add() stops the compiler at a word that stands twice.
  ForEachWord([&table](std::string_view word, const WordFacts& facts) { table.Add(word, facts); });
  // Returned by value into the constexpr kTable; the source lists are used only during this
  // evaluation.
  return table;
}

// Built during compilation, so lookups need no start-up work and the table is already filled
// before any code runs.
constexpr Table kTable = MakeTable();
// Fails the build if the table is not sparse, as the comment above the Table alias requires for
// short lookups.
static_assert(kTable.Sparse());

/// True if FACTS answer ASK.
constexpr bool Answers(Ask ask, const WordFacts& facts) {
  // Each Ask tests its own part of the facts. A word can answer several asks, for example "macro"
  // answers layout, mnemonic case and nesting.
  switch (ask) {
    case Ask::kLayout:
      return facts.kinds != 0;
    case Ask::kMnemonicCase:
      // kKeepOperands counts here as well, so a row with that bit answers this ask even without
      // kRecaseMnemonic.
      return (facts.recase & (kRecaseMnemonic | kKeepOperands)) != 0;
    case Ask::kOperandCase:
      return (facts.recase & kRecaseOperand) != 0;
    case Ask::kNesting:
      return facts.step != Step::kNone;
  }
  // Reached only for a value outside the named Ask enumerators, which then answers nothing.
  return false;
}

// Builds one EndCharacters per Ask and adds each word only to the sets of the asks it answers. A
// mnemonic, for example, goes only into the kMnemonicCase set.
constexpr std::array<EndCharacters<kLongestWord>, kAsks> MakeEndCharacters() {
  // Ties kAsks to the last enumerator, so the loop below covers every Ask; an Ask added after
  // kNesting breaks the build until kAsks and Answers follow.
  static_assert(static_cast<std::size_t>(Ask::kNesting) + 1 == kAsks);
  std::array<EndCharacters<kLongestWord>, kAsks> ends{};
  ForEachWord([&ends](std::string_view word, const WordFacts& facts) {
    // ask indexes ends and is also cast back to Ask, so the enumerators must run from 0 without
    // gaps, which the assert above assumes.
    for (std::size_t ask = 0; ask < kAsks; ++ask) {
      if (Answers(static_cast<Ask>(ask), facts)) {
        // Sized by kLongestWord, which WellFormed proves no word exceeds.
        ends[ask].Add(word);
      }
    }
  });
  return ends;
}

/// The rows whose step every word that starts with them takes, on a conditional line.
constexpr std::size_t kStartRowCount =
    std::count_if(std::begin(kDirectives), std::end(kDirectives),
                  [](const Row& row) { return row.nest.at == StepAt::kAsWrittenStart; });

// Copies the kAsWrittenStart rows in table order; there are two, "%if" and "%elif", and the array
// has exactly kStartRowCount slots, so copy_if fills it completely.
constexpr std::array<Row, kStartRowCount> MakeStartRows() {
  // Value-initialized first, because constexpr arrays need every element set before copy_if
  // overwrites them.
  std::array<Row, kStartRowCount> rows{};
  std::copy_if(std::begin(kDirectives), std::end(kDirectives), rows.begin(),
               [](const Row& row) { return row.nest.at == StepAt::kAsWrittenStart; });
  return rows;
}

// Searched by AsWrittenFacts only when the main table gives a word no step.
constexpr std::array<Row, kStartRowCount> kStartRows = MakeStartRows();

}  // namespace

// constinit makes the sets be computed at compile time, so other translation units can read them
// at any time without depending on initialization order.
constinit const std::array<EndCharacters<kLongestWord>, kAsks> kEndCharacters = MakeEndCharacters();

// Looks up the characters of text from begin to end. A returned pointer refers into kTable, which
// has static storage and so stays valid for the whole program.
const WordFacts* FindWord(std::string_view text, std::size_t begin, std::size_t end) {
  return kTable.Find(text, begin, end);
}

// Gives the nesting facts of a word on a conditional line, first from the table and then by the
// word's start.
WordFacts AsWrittenFacts(std::string_view word) {
  const WordFacts facts = Lookup(Ask::kNesting, word);
  // A word with its own step in the table, such as "%if" or "%endif", is answered by its own row.
  if (facts.step != Step::kNone) {
    return facts;
  }
  // Only a word strictly longer than a start row's word is tested, and only its leading part of
  // that length is compared with IsWord. Example: "%ifdef" has no row; it is longer than "%if",
  // and if IsWord matches its first three characters against "%if", the word takes the facts of
  // "%if", an opening step at kAsWrittenStart. "%elifndef" takes those of "%elif" the same way.
  const auto start = std::find_if(kStartRows.begin(), kStartRows.end(), [word](const Row& row) {
    return word.size() > row.word.size() && IsWord(word.substr(0, row.word.size()), row.word);
  });
  // With no matching start row, the facts from the first lookup are returned unchanged, so their
  // step is still kNone.
  return start != kStartRows.end() ? start->Facts() : facts;
}

// Returns every word and its facts as owned strings, in the order the table's ForEach visits them.
std::vector<KnownWord> KnownWords() {
  // Read back from the table, which holds no pointers: the lists above stay out of the program.
  std::vector<KnownWord> words;
  // Each word is copied into a std::string, because the views ForEach hands over point into the
  // table.
  kTable.ForEach([&words](std::string_view word, const WordFacts& facts) {
    words.push_back({std::string(word), facts});
  });
  // Holds as many entries as ForEachWord produced, since MakeTable stops the build on any repeated
  // word.
  return words;
}

}  // namespace sasm
