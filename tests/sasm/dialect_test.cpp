// The table of the words sasm knows: each word once, found in any case and wherever it stands,
// and the facts that the layout, the nesting and the letter case read from it.
#include "sasm/dialect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "common/paths.h"

namespace sasm {
namespace {

/// FACTS of a word, looked up in TEXT from BEGIN to END; all zero when none are found.
WordFacts FoundAt(std::string_view text, std::size_t begin, std::size_t end) {
  const WordFacts* facts = FindWord(text, begin, end);
  return facts != nullptr ? *facts : WordFacts{};
}

WordFacts Found(std::string_view word) {
  return FoundAt(word, 0, word.size());
}

/// WORD in capitals, and with every other letter a capital.
std::string Upper(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) {
    c = common::AsciiUpper(c);
  }
  return upper;
}
std::string Mixed(std::string_view word) {
  std::string mixed(word);
  for (std::size_t i = 0; i < mixed.size(); i += 2) {
    mixed[i] = common::AsciiUpper(mixed[i]);
  }
  return mixed;
}

TEST(SasmDialect, AWordStandsOnce) {
  // A word added twice stops the compiler where the table is built; here, at run time, it throws.
  WordSet<int, 16, 9> set;
  set.Add("mov", 1);
  set.Add("cmpxchg8b", 2);
  EXPECT_ANY_THROW(set.Add("mov", 3));
  EXPECT_ANY_THROW(set.Add("cmpxchg8b", 4));
  EXPECT_EQ(set.Count(), 2U);
  const std::string_view word = "MOV";
  ASSERT_NE(set.Find(word, 0, word.size()), nullptr);
  EXPECT_EQ(*set.Find(word, 0, word.size()), 1);
}

TEST(SasmDialect, HoldsItsWordsInLowerCase) {
  std::set<std::string> seen;
  std::size_t longest = 0;
  for (const KnownWord& known : KnownWords()) {
    EXPECT_TRUE(seen.insert(known.word).second) << known.word << " stands twice";
    EXPECT_NE(known.facts, WordFacts{}) << known.word << " has no facts: it would read as unknown";
    for (const char c : known.word) {
      EXPECT_EQ(common::AsciiLower(c), c) << known.word << " is not in lower case";
    }
    longest = std::max(longest, known.word.size());
  }
  EXPECT_EQ(longest, kLongestWord);
  // Words of each kind of row: directives, mnemonics, registers, the registers of the families.
  for (const std::string_view word : {"macro", "vzeroupper", "eax", "xmm31", "r15l", "bnd0"}) {
    EXPECT_TRUE(seen.contains(std::string(word))) << word;
  }
}

TEST(SasmDialect, EveryWordFoundInAnyCaseWhereverItStands) {
  for (const KnownWord& known : KnownWords()) {
    for (const std::string& word : {known.word, Upper(known.word), Mixed(known.word)}) {
      EXPECT_EQ(Found(word), known.facts) << word;
      // Within a line, the bytes around the word do not count; nor does the end of the text
      // right after it.
      const std::string line = "x " + word + " equ\tdb";
      EXPECT_EQ(FoundAt(line, 2, 2 + word.size()), known.facts) << word;
      const std::string tail = "x " + word;
      EXPECT_EQ(FoundAt(tail, 2, tail.size()), known.facts) << word;
      // The first-and-last-character filter of a question never rules out a word that answers it.
      const WordFacts& facts = known.facts;
      const struct {
        Ask ask;
        bool answers;
      } questions[] = {
          {Ask::kLayout, facts.kinds != 0},
          {Ask::kMnemonicCase, (facts.recase & (kRecaseMnemonic | kKeepOperands)) != 0},
          {Ask::kOperandCase, (facts.recase & kRecaseOperand) != 0},
          {Ask::kNesting, facts.step != Step::kNone},
      };
      for (const auto& question : questions) {
        if (question.answers) {
          EXPECT_EQ(Lookup(question.ask, line, 2, 2 + word.size()), facts) << word;
        }
      }
    }
  }
}

TEST(SasmDialect, OnlyWholeAsciiWordsFound) {
  struct Case {
    std::string_view word;
    bool found;
  };
  const Case cases[] = {
      {"vgf2p8affineinvqb", true},  // the longest word, in three parts of eight bytes
      {"VGF2P8AFFINEINVQB", true},
      {"vgf2p8affineinvq", false},  // its first sixteen bytes
      {"vgf2p8affineinvqbx", false},
      {"calminstruction", true},
      {"calminstructions", false},
      {"Calminstructio", false},
      {"vbroadcasti64x4", true},
      {"vbroadcasti64x", false},
      {"elseifidni", true},
      {"elseifidnix", false},
      {"cmpxchg8b", true},  // nine bytes: the first byte of the second part decides
      {"cmpxchg8c", false},
      {"movsx", true},
      {"movsxdq", false},
      {"eax", true},
      {"ea", false},
      {"eaxx", false},
      // A NUL byte is no end of the word.
      {std::string_view("eax\0", 4), false},
      {std::string_view("cmpxchg8b\0", 10), false},
      {std::string_view("e\0x", 3), false},
      // Bytes past ASCII are never letters, whose case would fold.
      {"e\xC1x", false},
      {"mov\xC2\xA0", false},
      {"\xCD\xCF\xD6", false},  // "MOV" with the high bit of each byte set
      {"m\xEFv", false},
      {"vgf2p8affineinvq\xE2", false},
      {"\xC4"
       "b",
       false},
      {"d", false},
      {"d{", false},
      {"d:", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWord(c.word, 0, c.word.size()) != nullptr, c.found) << c.word;
    for (const Ask ask : {Ask::kLayout, Ask::kMnemonicCase, Ask::kOperandCase, Ask::kNesting}) {
      if (!c.found) {
        EXPECT_EQ(Lookup(ask, c.word), WordFacts{}) << c.word;
      }
    }
  }
  EXPECT_EQ(Lookup(Ask::kLayout, ""), WordFacts{});
}

TEST(SasmDialect, RegistersOfEachFamilyByNumber) {
  struct Family {
    std::string_view stem;
    unsigned first;
    unsigned last;
    std::string_view suffixes;
  };
  const Family families[] = {
      {"xmm", 0, 31, ""}, {"ymm", 0, 31, ""}, {"zmm", 0, 31, ""}, {"r", 8, 15, "bwdl"},
      {"mm", 0, 7, ""},   {"st", 0, 7, ""},   {"k", 0, 7, ""},    {"cr", 0, 15, ""},
      {"dr", 0, 15, ""},  {"tr", 0, 7, ""},   {"bnd", 0, 3, ""},
  };
  const auto is_register = [](const std::string& word) {
    return (Lookup(Ask::kOperandCase, Upper(word)).recase & kRecaseOperand) != 0;
  };
  for (const Family& family : families) {
    const std::string stem(family.stem);
    for (unsigned number = family.first; number <= family.last; ++number) {
      const std::string name = stem + std::to_string(number);
      EXPECT_TRUE(is_register(name)) << name;
      for (const char suffix : family.suffixes) {
        EXPECT_TRUE(is_register(name + suffix)) << name << suffix;
      }
      EXPECT_FALSE(is_register(name + "x")) << name;
    }
    EXPECT_FALSE(is_register(stem + std::to_string(family.last + 1))) << stem;
    if (family.first > 0) {
      EXPECT_FALSE(is_register(stem + std::to_string(family.first - 1))) << stem;
    }
    EXPECT_FALSE(is_register(stem + "0" + std::to_string(family.last % 10))) << stem;
    // The stem alone is no register, but for the x87 stack's top, "st".
    EXPECT_EQ(is_register(stem), stem == "st") << stem;
  }
}

TEST(SasmDialect, FactsThatTheLayoutAndTheNestingReadOfAWord) {
  constexpr unsigned char kBoth = kRecaseMnemonic | kRecaseOperand;
  struct Case {
    std::string_view word;
    WordFacts facts;
  };
  const Case cases[] = {
      // The layout's kinds.
      {"rep", {kPrefix, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"times", {kNamesLabel | kRepeat, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"=", {kNamesLabel, Step::kNone, StepAt::kNowhere, 0}},
      {"file", {kNamesLabelInColumn1, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"dword", {kSize, Step::kNone, StepAt::kNowhere, kBoth}},
      {"xmmword", {0, Step::kNone, StepAt::kNowhere, kBoth}},
      {"ptr", {kPointer, Step::kNone, StepAt::kNowhere, kBoth}},
      {"ends",
       {kNamesLabel | kIdealEnd | kStructure, Step::kClose, StepAt::kStructure, kRecaseMnemonic}},
      {"section", {kSection, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"cglobal", {kSection, Step::kNone, StepAt::kNowhere, 0}},  // x86inc's: a macro's name
      {"const", {kConstant, Step::kNone, StepAt::kNowhere, 0}},
      {"comment", {kCommentBlock, Step::kNone, StepAt::kNowhere, 0}},
      {"ideal", {kSection | kIdealMode, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"masm", {kSection | kMasmMode, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"title", {kCondition, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"include", {kCondition, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"virtual", {kAfterEnd, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"calminstruction", {kAfterEnd, Step::kNone, StepAt::kNowhere, 0}},
      {"mov", {0, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      // Words kept where they were written: NASM's in the first column, MASM's processor and
      // listing words.
      {"bits", {kFirstColumn, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"global", {kFirstColumn, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"group",
       {kNamesLabelInColumn1 | kStructure | kFirstColumn, Step::kNone, StepAt::kNowhere,
        kRecaseMnemonic}},
      {".xmm", {kSection, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {".xcref", {kCondition, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {".tfcond", {kCondition, Step::kNone, StepAt::kNowhere, kRecaseMnemonic}},
      {"eax", {0, Step::kNone, StepAt::kNowhere, kRecaseOperand}},
      {"r15d", {0, Step::kNone, StepAt::kNowhere, kRecaseOperand}},
      // Bodies in code, with what the layout knows of their words.
      {"macro",
       {kNamesLabel | kSection | kAfterEnd | kStructure | kMacro, Step::kOpen, StepAt::kCode,
        kRecaseMnemonic | kKeepOperands}},
      {"endm", {0, Step::kClose, StepAt::kCode, kRecaseMnemonic}},
      {"struc",
       {kNamesLabel | kSection | kAfterEnd | kStructure | kMacro, Step::kOpen, StepAt::kStructure,
        kRecaseMnemonic | kKeepOperands}},
      {"struct",
       {kNamesLabelInColumn1 | kSection | kStructure, Step::kOpen, StepAt::kStructure,
        kRecaseMnemonic}},
      {"union",
       {kNamesLabelInColumn1 | kSection | kStructure, Step::kOpen, StepAt::kStructure,
        kRecaseMnemonic}},
      {"endstruc", {kSection, Step::kClose, StepAt::kCode, kRecaseMnemonic}},
      {"proc",
       {kNamesLabelInColumn1 | kSection | kStructure, Step::kOpen, StepAt::kCode, kRecaseMnemonic}},
      {"endp",
       {kNamesLabelInColumn1 | kIdealEnd | kStructure, Step::kClose, StepAt::kCode,
        kRecaseMnemonic}},
      {"rept", {kAfterEnd, Step::kOpen, StepAt::kCode, kRecaseMnemonic}},
      {"irpc", {0, Step::kOpen, StepAt::kCode, kRecaseMnemonic}},
      {"match", {kAfterEnd, Step::kOpen, StepAt::kCode, kRecaseMnemonic}},
      {".if", {0, Step::kOpen, StepAt::kCode, kRecaseMnemonic}},
      {".elseif", {0, Step::kMiddle, StepAt::kCode, kRecaseMnemonic}},
      {".untilcxz", {0, Step::kClose, StepAt::kCode, kRecaseMnemonic}},
      {"end", {kEnd, Step::kClose, StepAt::kBeforeName, kRecaseMnemonic}},
      // Conditional lines.
      {"if", {kCondition | kAfterEnd | kFalseIf, Step::kOpen, StepAt::kAsWritten, kRecaseMnemonic}},
      {"ifdifi", {kCondition, Step::kOpen, StepAt::kAsWritten, kRecaseMnemonic}},
      {"else", {kCondition | kElse, Step::kMiddle, StepAt::kAsWritten, kRecaseMnemonic}},
      {"elseif2", {kCondition, Step::kMiddle, StepAt::kAsWritten, kRecaseMnemonic}},
      {"endif", {kCondition, Step::kClose, StepAt::kAsWritten, kRecaseMnemonic}},
      {"%if", {kFalseIf | kNasmIf, Step::kOpen, StepAt::kAsWrittenStart, 0}},
      {"%elif", {kNasmIf, Step::kMiddle, StepAt::kAsWrittenStart, 0}},
      {"%else", {kNasmIf, Step::kMiddle, StepAt::kAsWritten, 0}},
      {"%endif", {kNasmIf, Step::kClose, StepAt::kAsWritten, 0}},
      {"%irmacro", {0, Step::kOpen, StepAt::kAsWritten, 0}},
      {"%endm", {0, Step::kClose, StepAt::kAsWritten, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Found(c.word), c.facts) << c.word;
  }
  EXPECT_TRUE(IsBlockConditional(Found("IF").kinds));
  EXPECT_FALSE(IsBlockConditional(Found("ifdef").kinds));
  EXPECT_FALSE(IsBlockConditional(Found("macro").kinds));
}

TEST(SasmDialect, NasmConditionalsByTheirStart) {
  struct Case {
    std::string_view word;
    Step step;
  };
  const Case cases[] = {
      {"%ifdef", Step::kOpen},  {"%IFNIDNI", Step::kOpen},   {"%ifmacro", Step::kOpen},
      {"%if", Step::kOpen},     {"%elifctx", Step::kMiddle}, {"%elif", Step::kMiddle},
      {"%else", Step::kMiddle}, {"%elseif", Step::kNone},    {"%endif", Step::kClose},
      {"%endifx", Step::kNone}, {"%i", Step::kNone},         {"%define", Step::kNone},
      {"ifdef", Step::kOpen},   {"ifdefx", Step::kNone},     {"elseifb", Step::kMiddle},
      {"elseifx", Step::kNone}, {"mov", Step::kNone},        {"", Step::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsWrittenFacts(c.word).step, c.step) << c.word;
  }
  // Code lines take no such start: "%ifdef" is no word of the table.
  EXPECT_EQ(Lookup(Ask::kNesting, "%ifdef"), WordFacts{});
}

}  // namespace
}  // namespace sasm
