/*
 * Tests sasm's formatter from the small parts up: column arithmetic, the semicolon-and-quote
 * search, the word tables, what DescribeLine reads from one line, and LineWriter; then it runs
 * whole sources through the formatter. FormatText formats a whole text at once. The streaming
 * Formatter takes the same input through Feed, in pieces of any size, and then Finish, and the
 * property tests require its output to equal FormatText's byte for byte under the same Layout and
 * Limits. Inputs come from case tables, files on disk, the examples in the layout document, and
 * seeded random lines from LineGenerator, so a failure can be replayed from its seed.
 * ExpectGuarantees checks each such input under several layouts.
 */
#include "sasm/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sasm/dialect.h"
#include "sasm/layout_cases.h"
#include "sasm/letter_case.h"
#include "sasm/line.h"
#include "sasm/scan.h"
#include "sasm/writer.h"
#include "support/support.h"

namespace sasm {
namespace {

using layouts::Cased;
using layouts::Columns;
using layouts::ExpectGuarantees;
using layouts::ExpectLayouts;
using layouts::FirstDifference;
using layouts::LayoutCase;
using layouts::Nested;
using layouts::Spaces;
using layouts::Squeezed;
using layouts::Tabs;
using layouts::TabStops;

// The default layout, traced from "end-of-line comment": the mnemonic goes to column 8, operands
// to 16 and the comment to 40, so "nop" ends at 11 and 29 blanks follow it. A field that reaches
// or passes its column gets a single blank instead, as "abcdefg:" (eight columns) and the long
// label show.
TEST(SasmLayout, PutsEachFieldInItsColumn) {
  // In "custom columns", Columns(4, 12, 20) gives the mnemonic, operand and comment columns: "mov"
  // starts at 4, "ax,1" at 12 and "; c" at 20. In "tabs round columns up to tab stops", with tabs
  // four apart, column 5 rounds up to 8 (two tabs), and 21 rounds up to 24, which takes four tabs
  // from 11.
  const LayoutCase cases[] = {
      {"instruction", "mov ax,bx\n", Spaces(), "        mov     ax,bx\n"},
      {"label alone", "  start:\n", Spaces(), "start:\n"},
      {"label and instruction", "start: mov ax,1\n", Spaces(), "start:  mov     ax,1\n"},
      {"label glued to instruction", "start:mov ax,1\n", Spaces(), "start:  mov     ax,1\n"},
      {"label as long as the column", "abcdefg: nop\n", Spaces(), "abcdefg: nop\n"},
      {"long label overflows by one blank", "a_long_label_name: mov ax, 1\n", Spaces(),
       "a_long_label_name: mov ax, 1\n"},
      {"public label", "entry:: ret\n", Spaces(), "entry:: ret\n"},
      {"data label without colon", "msg db 'hi',0\n", Spaces(), "msg     db      'hi',0\n"},
      {"equ", "  size   equ   10\n", Spaces(), "size    equ     10\n"},
      {"MASM assignment", "answer = 42\n", Spaces(), "answer  =       42\n"},
      {"MASM typed data in first column", "count WORD 5\n", Spaces(), "count   WORD    5\n"},
      {"size keyword after an instruction", "push word [bx]\n", Spaces(),
       "        push    word [bx]\n"},
      {"size keyword with ptr", "mov word ptr [bx], 1\n", Spaces(),
       "        mov     word ptr [bx], 1\n"},
      {"call of something named label", "  call label\n", Spaces(), "        call    label\n"},
      {"prefix stays with its instruction", "rep   movsb\n", Spaces(), "        rep movsb\n"},
      {"prefix with operands", "lock xadd [x],eax\n", Spaces(), "        lock xadd [x],eax\n"},
      {"operand blanks evened out", "mov  eax , [ebx + 4]\n", Spaces(),
       "        mov     eax, [ebx + 4]\n"},
      {"end-of-line comment", "nop        ; wait\n", Spaces(),
       "        nop                             ; wait\n"},
      {"comment after overflowing code", "mov eax, [ebx+ecx*4+0x12345678] ; c\n", Spaces(),
       "        mov     eax, [ebx+ecx*4+0x12345678] ; c\n"},
      {"comment line in first column", "; note\n", Spaces(), "; note\n"},
      {"indented comment line", "\t  ; note\n", Spaces(), "        ; note\n"},
      {"comment text kept, trailing blanks dropped", "nop        ;  a   b  \n", Spaces(),
       "        nop                             ;  a   b\n"},
      {"blank line", "   \t \n", Spaces(), "\n"},
      {"semicolon in a string", "db 'a;b' ; c\n", Spaces(),
       "        db      'a;b'                   ; c\n"},
      {"strings copied as they stand", "db \"x ,  y\",'it''s'\n", Spaces(),
       "        db      \"x ,  y\",'it''s'\n"},
      {"backquote escapes", "db `a\\`;b` ;c\n", Spaces(),
       "        db      `a\\`;b`                 ;c\n"},
      {"unclosed string keeps its blanks", "db 'abc   \n", Spaces(), "        db      'abc   \n"},
      {"MASM text literal", "t TEXTEQU <a,  b>\n", Spaces(), "t       TEXTEQU <a,  b>\n"},
      {"preprocessor as written, its comment near it", "  %define X   1 ; one\n", Spaces(),
       "  %define X   1 ; one\n"},
      {"macro-local label", "%%again: dec cx\n", Spaces(), "%%again: dec    cx\n"},
      {"bracket directive", "   [bits 16]\n", Spaces(), "[bits 16]\n"},
      {"section", "  section   .text\n", Spaces(), "section .text\n"},
      {"MASM model", "   .model small\n", Spaces(), ".model small\n"},
      {"MASM segment", "code segment public 'CODE'\n", Spaces(), "code    segment public 'CODE'\n"},
      {"UTF-8 label takes one column a character", "\xC3\xA9t\xC3\xA9: nop\n", Spaces(),
       "\xC3\xA9t\xC3\xA9:    nop\n"},
      {"UTF-8 label longer than a word of eight bytes", "d\xC3\xA9j\xC3\xA0_vu: nop\n", Spaces(),
       "d\xC3\xA9j\xC3\xA0_vu: nop\n"},
      {"tabs", "start: mov ax,1 ; c\n", Tabs(), "start:\tmov\tax,1\t\t\t; c\n"},
      {"tabs: a long label is followed by one blank", "a_long_label: nop\n", Tabs(),
       "a_long_label: nop\n"},
      {"tabs round columns up to tab stops", "nop ; c\n", TabStops(4, 5, 12, 21),
       "\t\tnop\t\t\t\t; c\n"},
      {"custom columns", "x: mov ax,1 ; c\n", Columns(4, 12, 20), "x:  mov     ax,1    ; c\n"},
      {"CR LF kept", "nop\r\nmov ax,1\r\n", Spaces(), "        nop\r\n        mov     ax,1\r\n"},
      {"mixed line ends kept line by line", "nop\r\nnop\nnop\r\n", Spaces(),
       "        nop\r\n        nop\n        nop\r\n"},
      {"missing final line end added", "nop", Spaces(), "        nop\n"},
      {"missing final line end follows the last one", "nop\r\nret", Spaces(),
       "        nop\r\n        ret\r\n"},
      {"empty input", "", Spaces(), ""},
      // A byte that takes no column still keeps a blank after it, or two words would merge.
      {"stray UTF-8 byte at column 0", " \x9e   mov edi,[ebp+8]\n", Columns(0, 0, 8),
       "\x9e mov edi,[ebp+8]\n"},
  };
  ExpectLayouts(cases);
}

// AdvanceColumn returns the column reached after TEXT when it starts at FROM. A byte takes one
// column, a tab moves to the next multiple of TAB_WIDTH, and a two-byte UTF-8 sequence takes one
// column, so the twelve bytes of the eighth case give ten columns. For example, "abc\tx" from 5
// with width 4 reaches 8, then 12 after the tab, then 13.
TEST(SasmColumns, TabsAndUtf8AnywhereInAWord) {
  struct Case {
    std::string_view text;
    Column from;
    int tab_width;
    Column expected;
  };
  // The last case puts its UTF-8 sequence at bytes 7 and 8, across the first eight-byte boundary:
  // seven letters, one column for the sequence, the tab from 8 to 12, then y to 13. The empty text
  // leaves FROM unchanged.
  const Case cases[] = {
      {"", 3, 8, 3},
      {"abc", 0, 8, 3},
      {"abcdefghij", 2, 8, 12},
      {"abc\tx", 0, 8, 9},
      {"abc\tx", 5, 4, 13},
      {"abcdefghi\tx", 0, 8, 17},
      {"\t\t", 1, 4, 8},
      {"ab\xC3\xA9"
       "cdefgh\xC3\xA0",
       0, 8, 10},
      {"\xC3\xA9\tx", 0, 8, 9},
      {"abcdefg\xC3\xA9\ty", 0, 4, 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdvanceColumn(c.from, c.text, c.tab_width), c.expected) << c.text;
  }
}

// The expected value is find_first_of clamped to the size, so FindSemicolonOrQuote must return the
// text's size when no mark lies at or after FROM, and also when FROM equals the size.
TEST(SasmColumns, SemicolonsAndQuotesFoundAtAnyPlace) {
  // Lengths on both sides of the eight and sixteen bytes looked at together, searched from every
  // place, against a search byte by byte.
  for (std::size_t size = 1; size <= 40; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char mark : {';', '\'', '"', '`'}) {
        // There is one mark in a text of 'a's, so only its position and the start of the search
        // decide the answer, for each of the four marks.
        std::string text(size, 'a');
        text[at] = mark;
        for (std::size_t from = 0; from <= size; ++from) {
          const std::size_t expected = std::min(text.find_first_of(";'\"`", from), size);
          EXPECT_EQ(FindSemicolonOrQuote(text, from), expected) << text << " from " << from;
        }
      }
    }
  }
}

// Classify returns the layout's kind bits for a word, or 0 when it does not know the word. Each
// hit has near misses beside it: one byte short, one byte long, a trailing blank, an embedded NUL,
// a non-ASCII byte, or a bracket, at sign, brace or colon next to the letters. Each of these must
// read 0.
TEST(SasmWords, KnownInAnyCaseAndOnlyWhole) {
  struct Case {
    std::string_view word;
    unsigned kinds;
  };
  const Case cases[] = {
      {"db", kNamesLabel},
      {"DB", kNamesLabel},
      {"Lock", kPrefix},
      {"ENDIF", kCondition},
      {"Fardata?", 0},
      {".fardata?", kSection},
      {".FarData", kSection},
      {"section_", 0},
      {"SECTION_TEXT", kSection},
      {"elseifidni", kCondition},
      {"CalmInstruction", kAfterEnd},
      {"calminstructions", 0},
      {"calminstructionsx", 0},
      {".8086", kSection},
      {"calminstructio", 0},
      {".386", kSection},
      {".x86", 0},
      {"d", 0},
      {"", 0},
      {"db ", 0},
      {std::string_view("db\0", 3), 0},
      {"d\xC2\xA0", 0},
      {"\xC4"
       "b",
       0},
      {"[db", 0},
      {"@db", 0},
      {"dz", kNamesLabel},
      {"dZ", kNamesLabel},
      {"d{", 0},
      {"d:", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Classify(c.word), c.kinds) << c.word;
    // Within a line, the bytes around the word do not count.
    const std::string line = "x " + std::string(c.word) + " equ\tdb";
    EXPECT_EQ(Classify(line, 2, 2 + c.word.size()), c.kinds) << c.word;
    const std::string tail = "x " + std::string(c.word);
    // In the tail form no byte follows the word at all: the word ends exactly where the text does.
    EXPECT_EQ(Classify(tail, 2, tail.size()), c.kinds) << c.word;
  }
}

// Letter case is decided per word and per role. IsMnemonicWord and IsOperandWord answer
// separately, and size words such as "DWORD", "Ptr" and "xmmword" answer yes to both. A register
// family takes only its own numbers: "ST7" but not "st8", "ZMM31" but not "zmm32". "xmm01" fails
// because of its leading zero.
TEST(SasmLetterCase, WordsKnownWhole) {
  struct Case {
    std::string_view word;
    bool mnemonic;
    bool operand;
  };
  const Case cases[] = {
      {"MOV", true, false},
      {"mOv", true, false},
      {"movs", true, false},
      {"movsx", true, false},
      {"movsxdq", false, false},
      {"vgf2p8affineinvqb", true, false},  // the longest word, past sixteen bytes
      {"VGF2P8AFFINEINVQ", false, false},
      {"vgf2p8affineinvqbx", false, false},
      {"VAESKEYGENASSIST", true, false},
      {"vaeskeygenassis", false, false},
      {"vbroadcasti64x4", true, false},
      {"vbroadcasti64x", false, false},
      {"cmpxchg16b", true, false},
      {".386", true, false},
      {".data?", true, false},
      {"DWORD", true, true},
      {"Ptr", true, true},
      {"xmmword", true, true},
      {"xmmwords", false, false},
      {"eax", false, true},
      {"EaX", false, true},
      {"ea", false, false},
      {"st", false, true},
      {"ST7", false, true},
      {"st8", false, false},
      {"xmm0", false, true},
      {"ZMM31", false, true},
      {"zmm32", false, false},
      {"xmm01", false, false},
      {"xmm", false, false},
      {"r8", false, true},
      {"R15B", false, true},
      {"r15l", false, true},
      {"r15x", false, false},
      {"r7", false, false},
      {"r16", false, false},
      {"r8bw", false, false},
      {"bnd3", false, true},
      {"bnd4", false, false},
      {"CR15", false, true},
      {"dr16", false, false},
      {"k7", false, true},
      {"k8", false, false},
      {"8ah", false, false},
      {"0", false, false},
      {"", false, false},
      {std::string_view("eax\0", 4), false, false},
      {"e\xC1x", false, false},
      {"mov\xC2\xA0", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMnemonicWord(c.word), c.mnemonic) << c.word;
    EXPECT_EQ(IsOperandWord(c.word), c.operand) << c.word;
  }
}

// DescribeLine fills LineInfo for the first operand field. field_end is the column where the field
// ends, at the first comma, comment or line end outside a string. padded is set when two or more
// blanks stood in a row outside strings. It counts columns, not bytes: five two-byte sequences
// take columns 4 to 8 and two blanks take 9 and 10, so the comma at column 11 ends the field.
TEST(SasmLines, FirstFieldOfTheOperands) {
  struct Case {
    std::string_view line;
    std::int32_t field_end;  // -1: a tab stood before its end
    bool padded;
  };
  // Strings hide blanks and commas. In "mov a 'x  y' ,b" the field ends at the comma's column, 13,
  // and a single blank is no padding. In "mov `a\\`  b`,x" the escaped backquote keeps the string
  // open, so the blanks inside it do not pad. An unclosed string, as in "mov 'abc", runs to the
  // line's end at 8.
  const Case cases[] = {
      {"mov ax,bx", 6, false},
      {"mov ax", 6, false},
      {"mov ax  ,bx", 8, true},
      {"mov a  b", 8, true},
      {"mov a 'x  y' ,b", 13, false},
      {"mov a\t,b", -1, false},
      {"mov a  \t,b", -1, true},
      {"mov 'a\tb',c", -1, false},
      {"mov abcdefg  h,x", 14, true},
      {"mov abcdefgh ,x", 13, false},
      {"mov abcdefghijklmnopq  ,x", 23, true},
      {"mov \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9  ,x", 11, true},
      {"mov 'a,\xC3\xA9', b", 9, false},
      {"mov `a\\`  b`  ,x", 14, true},
      {"mov `a\\`  b`,x", 12, false},
      {"mov 'abc", 8, false},
      {"mov x ; c,  d", 5, false},
      {"mov abcdefghijk,x", 15, false},
      {"mov abcdefghijk", 15, false},
      {"mov ab\xC3\xA9"
       "cd,x",
       9, false},
      {"mov ab c,x", 8, false},
      {"mov ab'c  d',x", 12, false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh LineContext, so nothing carried over from an earlier line changes the
    // result; 8 is the tab width.
    LineContext context;
    LineInfo info;
    DescribeLine(c.line, context, 8, info);
    EXPECT_EQ(info.operand_column, 4) << c.line;
    EXPECT_EQ(info.field_end, c.field_end) << c.line;
    EXPECT_EQ(info.padded, c.padded) << c.line;
  }
}

// operand_column is the column where the first operand begins, or -1 when only a comment or
// nothing follows the first word. With tabs eight apart, "lbl: mov\t\tax,bx" has "mov" end at 8,
// and the two tabs reach 16 and 24. In "mov \t \t \t \t \t x" each blank and tab pair reaches the
// next multiple of 8, so x stands at 41.
TEST(SasmLines, WhereTheOperandsStart) {
  struct Case {
    std::string_view line;
    std::int32_t operand_column;
  };
  // A string glued to "db" does not start the operands. "db'x y' 1" starts them at 8, after the
  // blank at 7. "db'x y'" alone has none, so it reads -1.
  const Case cases[] = {
      {"mov ax,bx", 4},
      {"mov\tax,bx", 8},
      {"\tmov\tax", 16},
      {"  nop\tx", 8},
      {"  push\tax, bx", 8},
      {"\tab\tcd", 16},
      {"m\xC3\xA9v\tax,bx", 8},
      {"m\xC3\xA9v ax,bx", 4},
      {"m\xC3\xA9v  \tx", 8},
      {"lbl: mov\t\tax,bx", 24},
      {"x db 1", 5},
      {"   x   db   1", 12},
      {"x\tdb 1", 11},
      {"db'x y' 1", 8},
      {"db'x y'", -1},
      {"nop", -1},
      {"mov             ax", 16},
      {"mov \t \t \t \t \t x", 41},
      {"mov                 ; c", -1},
  };
  for (const Case& c : cases) {
    LineContext context;
    LineInfo info;
    DescribeLine(c.line, context, 8, info);
    EXPECT_EQ(info.operand_column, c.operand_column) << c.line;
  }
}

// code_column is where the first non-blank byte starts. A form feed sets the count back to 0, so "
// \f  nop" gives 2 and "  \f\tnop" gives 4, the tab after it reaching the first stop. "\t
// nop" is the tab to 4 plus seven blanks, which gives 11.
TEST(SasmLines, WhereTheCodeStarts) {
  struct Case {
    std::string_view line;
    std::int32_t code_column;  // with tabs four apart
  };
  const Case cases[] = {
      {"nop", 0},
      {"    nop", 4},
      {"       nop", 7},
      {"        nop", 8},
      {"            nop", 12},
      {"                 nop", 17},
      {"   \tnop", 4},
      {"     \tnop", 8},
      {"\t       nop", 11},
      {"          \t  nop", 14},
      {"    \f  nop", 2},
      {"         \f nop", 1},
      {"  \f\tnop", 4},
  };
  for (const Case& c : cases) {
    LineContext context;
    LineInfo info;
    DescribeLine(c.line, context, 4, info);
    EXPECT_EQ(info.code_column, c.code_column) << c.line;
    // info.code covers only the code itself, read out of the line with In; the leading blanks,
    // tabs and form feeds lie outside it.
    EXPECT_EQ(info.code.In(c.line), "nop") << c.line;
  }
}

/// Layouts with the opt-in rules on, alone and together.
std::vector<Layout> RuleLayouts() {
  return {Nested(4), Nested(3, Tabs()), Cased(Layout::LetterCase::kUpper),
          Squeezed(Cased(Layout::LetterCase::kLower, Nested(2)))};
}

/// A source of ours and what the default layout makes of it.
struct CorpusFile {
  // The fields hold paths; the test reads both files when it runs.
  std::string source{};
  std::string expected{};
};

const CorpusFile kCorpus[] = {
    {.source = EXAMPLES_DIR "/boot.asm", .expected = CORPUS_DIR "/boot.expected"},
    {.source = CORPUS_DIR "/routines.asm", .expected = CORPUS_DIR "/routines.expected"},
    {.source = CORPUS_DIR "/macros.asm", .expected = CORPUS_DIR "/macros.expected"},
    {.source = CORPUS_DIR "/masm.asm", .expected = CORPUS_DIR "/masm.expected"},
    {.source = CORPUS_DIR "/masm32.asm", .expected = CORPUS_DIR "/masm32.expected"},
    {.source = CORPUS_DIR "/x86inc.asm", .expected = CORPUS_DIR "/x86inc.expected"},
    {.source = CORPUS_DIR "/ideal.asm", .expected = CORPUS_DIR "/ideal.expected"},
    {.source = CORPUS_DIR "/fasm.asm", .expected = CORPUS_DIR "/fasm.expected"},
};

// Each file must match its expected output exactly under Spaces(). ExpectGuarantees then checks it
// under eight layouts: Spaces(), Tabs(), two custom column sets and the four rule layouts.
TEST(SasmCorpus, FormatsAsExpectedAndHoldsTheGuarantees) {
  for (const CorpusFile& file : kCorpus) {
    SCOPED_TRACE(file.source);
    const std::optional<std::string> input = support::ReadFile(file.source);
    // An unreadable source stops the test here. The expected file is compared as an optional, so
    // if it is missing, the EXPECT that follows fails.
    ASSERT_TRUE(input);
    EXPECT_EQ(FormatText(*input, Spaces()), support::ReadFile(file.expected));
    for (const Layout& layout : {Spaces(), Tabs(), Columns(0, 6, 30), Columns(12, 20, 60)}) {
      ExpectGuarantees(*input, layout);
    }
    for (const Layout& layout : RuleLayouts()) {
      ExpectGuarantees(*input, layout);
    }
  }
}

// Pairs each "Before:" block of docs/layout.md with the next "After `sasm -noasm" block.
// FormatText under Spaces() must turn the first block into the second.
TEST(SasmCorpus, TheLayoutDocumentShowsWhatSasmMakesOfItsExamples) {
  const std::optional<std::string> readme = support::ReadFile(EXAMPLES_DIR "/../docs/layout.md");
  ASSERT_TRUE(readme);
  // Each example: "Before:", a block of code, "After `sasm -noasm NAME`:" and a block of code.
  const std::string before_mark = "Before:\n\n```\n";
  const std::string after_mark = "After `sasm -noasm ";
  std::size_t examples = 0;
  // Each search starts one byte past the mark found last, so each "Before:" mark gives one
  // example.
  for (std::size_t at = readme->find(before_mark); at != std::string::npos;
       at = readme->find(before_mark, at + 1)) {
    const std::size_t before = at + before_mark.size();
    const std::size_t before_end = readme->find("```\n", before);
    const std::size_t after_at = readme->find(after_mark, before_end);
    ASSERT_NE(after_at, std::string::npos);
    // The first fence after the "After" line opens the block, and adding 4 skips its "```\n", so
    // AFTER is the block's first byte.
    const std::size_t after = readme->find("```\n", after_at) + 4;
    const std::size_t after_end = readme->find("```\n", after);
    // The trace shows the whole "After" line, which names the example that failed.
    SCOPED_TRACE(readme->substr(after_at, readme->find('\n', after_at) - after_at));
    EXPECT_EQ(FormatText(readme->substr(before, before_end - before), Spaces()),
              readme->substr(after, after_end - after));
    ++examples;
  }
  EXPECT_GT(examples, 0U) << "no example found: has the wording of docs/layout.md changed?";
}

TEST(SasmCorpus, FeedingInAnyPiecesGivesTheSameText) {
  const std::string input =
      support::ReadFile(std::string(CORPUS_DIR) + "/routines.asm").value_or("");
  ASSERT_FALSE(input.empty());
  // Sizes 1, 2 and 7 cut lines, CR LF pairs and words in many places. When a size does not divide
  // the input, substr clamps the last piece at the end.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    Formatter formatter(Spaces());
    std::string output;
    for (std::size_t at = 0; at < input.size(); at += piece) {
      formatter.Feed(std::string_view(input).substr(at, piece), output);
    }
    // One Formatter takes every piece, so a line cut between Feed calls stays held until its end
    // arrives; Finish writes whatever is still held.
    formatter.Finish(output);
    EXPECT_EQ(output, FormatText(input, Spaces()));
  }
}

/// Random lines built from the pieces assembly sources are made of, with strings and comments
/// whose text is known, so that the output can be searched for it.
class LineGenerator {
 public:
  // A seeded mt19937 gives the same lines on every run for a seed, and the tests print that seed
  // with SCOPED_TRACE.
  explicit LineGenerator(unsigned seed) : random_(seed) {}

  struct Line {
    std::string text{};
    std::vector<std::string> untouchable{};  // strings and the comment, exactly as written
  };

  // One line in eight is a line of its own kind, returned with nothing to keep: empty, blanks with
  // a form feed or vertical tab, a one-line COMMENT block, or two control bytes. Any other line is
  // built from leading blanks, maybe a label or name, maybe a word with up to three operands,
  // maybe a tail, maybe a comment, and then trailing blanks.
  Line Next() {
    Line line;
    if (Chance(8)) {
      line.text = Pick({"", "  ", "\f", " \v\t", "COMMENT ~ one line ~", "\x1a\x1a"});
      return line;
    }
    line.text += Pick({"", "", " ", "\t", "  \t "});
    if (Chance(3)) {
      // Zero to two blanks follow a name, so a label may be glued to the word after it.
      line.text += Pick({"start:", ".loop:", "x::", "%%l:", "msg", "count", "@@:"}) + Blanks();
    }
    if (Chance(2)) {
      // The words mix letter cases and dialects and include block openers and closers such as
      // "MACRO", "IF", "proc" and "{". Random lines leave those blocks unbalanced as often as not.
      line.text +=
          Pick({"mov",    "db",   "rep",    "lock",  "equ", "WORD", "section", "%define", "[bits",
                ".model", "push", "times",  "=",     "dw",  "#if",  "call",    "%if",     "%endif",
                "MACRO",  "ENDM", ".if",    ".else", "IF",  "ELSE", "ENDIF",   "proc",    "endp",
                "{",      "}",    "end if", "rept",  "Mov", "EAX"});
      const int operands = Below(4);
      for (int i = 0; i < operands; ++i) {
        // The first operand comes after at least one blank; each later one comes after a comma
        // with any blanks around it.
        line.text += i == 0 ? Blanks(1) : Pick({",", " ,", ", ", " , ", "\t,\t"});
        if (Chance(3)) {
          const std::string literal = Literal();
          // A literal is recorded as untouchable, so it must appear unchanged on the matching
          // output line.
          line.untouchable.push_back(literal);
          line.text += literal;
        } else {
          line.text += Pick({"ax", "[bx + si]", "word", "ptr", "0x7c00", "$-$$", "<a,  b>", "1",
                             "%1", "es:[di]", "label"});
        }
      }
    }
    if (Chance(6)) {
      line.text += Pick({" \\", ",", " ,", "  1,  2,  3"});  // goes on, or pads a table
    }
    if (Chance(2)) {
      // The final "x" ends the comment on a non-blank, so dropping trailing blanks cannot shorten
      // the piece the test searches for. Text may put semicolons and quotes inside the comment.
      const std::string comment = ";" + Text(Below(20)) + "x";
      line.untouchable.push_back(comment);
      line.text += Blanks() + comment;
    }
    line.text += Pick({"", " ", "\t "});
    return line;
  }

  /// A line end of any kind, LF most often.
  std::string LineEnd() { return Pick({"\n", "\n", "\n", "\r\n", "\r"}); }

 private:
  bool Chance(int one_in) { return Below(one_in) == 0; }
  // Below(n) is uniform over 0 to n-1 and needs n of at least 1; Chance(n) is true when it draws
  // 0, one time in n.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Below(static_cast<int>(choices.size())));
  }
  // AT_LEAST spaces come first, then zero to two more blanks or tabs.
  std::string Blanks(int at_least = 0) {
    std::string blanks(static_cast<std::size_t>(at_least), ' ');
    for (int n = Below(3); n > 0; --n) {
      blanks += Pick({" ", "\t"});
    }
    return blanks;
  }
  /// Text of any bytes but line ends.
  std::string Text(int length) {
    // sizeof counts the terminating NUL, and the minus 1 leaves it out. The set holds blanks,
    // delimiters, quotes, letters and non-ASCII bytes but no line end, so a text never splits its
    // line.
    static constexpr char kBytes[] = " \t;,'\"`\\<>:%#abcXYZ019\xC3\xA9\xFF\x01";
    std::string text;
    for (int i = 0; i < length; ++i) {
      text += kBytes[Below(static_cast<int>(sizeof kBytes - 1))];
    }
    return text;
  }
  /// A closed string literal whose inside holds no quote of its own kind.
  std::string Literal() {
    const char quote = Pick({"'", "\"", "`"})[0];
    std::string inside;
    for (const char c : Text(Below(12))) {
      // Leaving out the literal's own quote and every backslash keeps the literal closed, since a
      // backslash can escape a closing backquote, as in "backquote escapes". Quotes of the other
      // kinds and semicolons stay inside to check that they do not end it.
      if (c != quote && c != '\\') {
        inside += c;
      }
    }
    return quote + inside + quote;
  }

  std::mt19937 random_;
};

/// A source of 200 lines from GENERATOR, and the lines it is made of.
std::string Generate(LineGenerator& generator, std::vector<LineGenerator::Line>& lines) {
  std::string input;
  for (int i = 0; i < 200; ++i) {
    lines.push_back(generator.Next());
    std::string line_end = generator.LineEnd();
    // Only an empty line after a lone CR is at risk. With text between them, the CR and the LF are
    // two line ends, and LINES must keep one entry for each line the formatter will see.
    if (lines.back().text.empty() && line_end == "\n" && !input.empty() && input.back() == '\r') {
      line_end = "\r";  // "\r" and "\n" would read as one CR LF
    }
    input += lines.back().text + line_end;
  }
  return input;
}

TEST(SasmProperties, GeneratedSourcesKeepStringsAndCommentsAndTheGuarantees) {
  // 40 seeds, each under six layouts: Spaces() and Tabs() put in front of the four rule layouts.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    LineGenerator generator(seed);
    std::vector<LineGenerator::Line> lines;
    const std::string input = Generate(generator, lines);
    std::vector<Layout> layout_set = RuleLayouts();
    layout_set.insert(layout_set.begin(), {Spaces(), Tabs()});
    for (const Layout& layout : layout_set) {
      ExpectGuarantees(input, layout);
      if (layout.squeeze_blank_lines) {
        continue;  // lines may go: the output's lines are not the input's one by one
      }
      const std::string output = FormatText(input, layout);
      const std::vector<support::TextLine> formatted = support::LinesOf(output);
      // The counts must match so that lines[n] and formatted[n] are the same line.
      ASSERT_EQ(formatted.size(), lines.size()) << "one output line for each input line";
      for (std::size_t n = 0; n < lines.size(); ++n) {
        // Each string and comment must appear byte for byte within its own output line, wherever
        // in that line it lands.
        for (const std::string& piece : lines[n].untouchable) {
          EXPECT_NE(formatted[n].text.find(piece), std::string::npos)
              << "lost \"" << piece << "\" from \"" << lines[n].text << "\": \""
              << formatted[n].text << "\"";
        }
      }
    }
  }
}

// Each seeded source is formatted whole, and again under the same limits and layout fed in random
// pieces of 1 to 9 bytes; the two outputs must be identical.
TEST(SasmProperties, AnyLimitsAndAnyPiecesHoldTheGuarantees) {
  // Small limits cut blocks everywhere and write most lines as they arrive.
  const Limits limit_sets[] = {{}, {.block_lines = 3, .block_bytes = 40, .long_line = 12}};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    LineGenerator generator(seed);
    std::vector<LineGenerator::Line> lines;
    const std::string input = Generate(generator, lines);
    // A separate engine with the same seed draws the piece sizes, so the cuts repeat for each seed
    // as well.
    std::mt19937 random(seed);
    std::vector<Layout> layout_set = RuleLayouts();
    layout_set.insert(layout_set.begin(), {Spaces(), Tabs()});
    for (const Limits& limits : limit_sets) {
      for (const Layout& layout : layout_set) {
        ExpectGuarantees(input, layout, limits);
        const std::string whole = FormatText(input, layout, limits);
        Formatter formatter(layout, limits);
        std::string output;
        // piece is drawn at the top of each pass, before at moves by it; substr clamps a last
        // piece that reaches past the end.
        for (std::size_t at = 0, piece; at < input.size(); at += piece) {
          piece = std::uniform_int_distribution<std::size_t>(1, 9)(random);
          formatter.Feed(std::string_view(input).substr(at, piece), output);
        }
        formatter.Finish(output);
        // FirstDifference reports where the two outputs part, so the failure does not print two
        // whole texts.
        EXPECT_TRUE(output == whole) << "fed in pieces: " << FirstDifference(whole, output);
      }
    }
  }
}

// Each case is fed one byte at a time under tight limits, so a line longer than long_line is
// written before its end is seen. The result must still match FormatText on the whole input. Each
// name gives the later word that changes how the line's start reads.
TEST(SasmProperties, ALongLineReadsAlikeFedWholeOrInPieces) {
  const struct {
    const char* name;
    std::string input;
    Limits limits;
  } cases[] = {
      {"in a structure: the beginning alone reads as a field of type \"sdword\", \"ptr\" tells "
       "otherwise",
       "struct X\n    .IF sdword ptr n+ NET_BUFF.NextPtr], eax\nends\n",
       {.block_lines = 3, .block_bytes = 22, .long_line = 10}},
      {"closing a body that is a comment: \"%end\" alone would not close it",
       "%if 0\nnotes\n%endif\nmov ax, 1\n",
       {.block_lines = 4, .block_bytes = 16, .long_line = 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = FormatText(c.input, Spaces(), c.limits);
    Formatter formatter(Spaces(), c.limits);
    std::string output;
    for (const char ch : c.input) {
      formatter.Feed(std::string_view(&ch, 1), output);
    }
    formatter.Finish(output);
    EXPECT_EQ(output, whole);
  }
}

TEST(SasmProperties, ArbitraryBytesHoldTheGuarantees) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // 200 rounds of 0 to 300 bytes drawn from a set of delimiters, quotes, brackets, letters, line
    // ends and non-ASCII bytes, with no structure at all.
    std::string input(std::uniform_int_distribution<std::size_t>(0, 300)(random), '\0');
    for (char& c : input) {
      static constexpr char kBytes[] = " \t\r\n;,:'\"`\\<>%#[]{}abdmovx01fienAX\xC3\xA9";
      // The bound of uniform_int_distribution is inclusive, so the size minus 2 is the last byte
      // before the terminating NUL.
      c = kBytes[std::uniform_int_distribution<std::size_t>(0, sizeof kBytes - 2)(random)];
    }
    const std::vector<Layout> rules = RuleLayouts();
    // Even rounds use Spaces() and odd rounds Tabs(). The rule layout cycles with the round: round
    // 5 takes the second of the four.
    ExpectGuarantees(input, round % 2 == 0 ? Spaces() : Tabs());
    ExpectGuarantees(input, rules[static_cast<std::size_t>(round) % rules.size()]);
  }
}

TEST(SasmProperties, ALongLineIsWrittenAsItArrives) {
  const Limits limits{.long_line = 64};
  // The line is 11 bytes, then 1000 groups of 12, then 7, for 12018 bytes in all, far past
  // long_line 64. It is fed 100 bytes at a time.
  std::string line = "label: db 0";
  for (int i = 0; i < 1000; ++i) {
    line += ",  1 , 'a;b'";
  }
  line += " ; end\n";
  Formatter formatter(Spaces(), limits);
  std::string output;
  std::size_t written_early = 0;
  for (std::size_t at = 0; at < line.size(); at += 100) {
    formatter.Feed(std::string_view(line).substr(at, 100), output);
    // written_early is the output size after the last piece but one, so it counts only the bytes
    // written before the line end arrived.
    if (at + 100 < line.size()) {
      written_early = output.size();
    }
  }
  formatter.Finish(output);
  EXPECT_GT(written_early, line.size() / 2) << "most of the line goes out before its end comes in";
  EXPECT_EQ(output, FormatText(line, Spaces(), limits));
  // The first 26 bytes show the layout already applied to the part written early: the label padded
  // to 8, "db" to 16, then ", 1, " with single blanks.
  EXPECT_EQ(output.substr(0, 26), "label:  db      0, 1, 'a;b");
}

TEST(SasmProperties, LinesOfAnyLength) {
  std::string operands;
  // 200000 copies of a 14-byte group make a line of about 2.8 million bytes under the default
  // limits. Only its head and tail are compared exactly; the rest is checked through
  // ExpectGuarantees.
  for (int i = 0; i < 200000; ++i) {
    operands += "ax ,  'a;b' , ";
  }
  const std::string input = "label: db " + operands + "1 ; end\n";
  ExpectGuarantees(input, Spaces());
  const std::string output = FormatText(input, Spaces());
  const std::string head = "label:  db      ax, 'a;b', ax";
  const std::string tail = "'a;b', 1 ; end\n";
  EXPECT_EQ(output.substr(0, head.size()), head);
  EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
}

// Old MS-DOS files end with ^Z and NULs after their last line: that padding is no line of text
// and gets no line end, whether short or long enough to be written as it arrives.
TEST(SasmProperties, PaddingAtTheEndGetsNoLineEnd) {
  // With long_line at 64, the 301-byte padding is long enough to be written as it arrives.
  const Limits limits{.long_line = 64};
  const std::string tidy = "        mov     ax, 1\r\n";
  const std::string long_padding = "\x1A" + std::string(300, '\0');
  struct Case {
    std::string padding{};
    std::string last_line{};  // text on the padding's line, before it
  };
  const Case cases[] = {
      {.padding = "\x1A"},
      {.padding = std::string("\x1A\0\0", 3)},
      {.padding = std::string(5, '\0')},
      {.padding = long_padding},
      {.padding = "\x1A", .last_line = "  ret"},
      // Padding starts in the first column: a NUL after blanks is a line's text.
      {.padding = std::string("\0x", 2), .last_line = "\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padding.size());
    // Each input is one CR LF line, then the case's last line with no line end of its own, ending
    // in the padding.
    const std::string input = " mov ax, 1\r\n" + c.last_line + c.padding;
    const std::string output = FormatText(input, Spaces(), limits);
    if (c.last_line.empty()) {
      // With nothing before the padding, the output is the tidied first line followed by the
      // padding byte for byte, with no line end added.
      EXPECT_EQ(output, tidy + c.padding);
    } else {
      // Text before the padding on the same line keeps its place in the line, which is text.
      EXPECT_EQ(output.substr(0, tidy.size()), tidy);
      // A text line takes the CR LF of the line before it, as a missing final line end does.
      EXPECT_TRUE(output.ends_with("\r\n")) << output;
    }
    // Formatting the output a second time must leave it unchanged.
    EXPECT_EQ(FormatText(output, Spaces(), limits), output);
  }
  // In a COMMENT block that is never closed, blanks after it stay too.
  EXPECT_EQ(FormatText("COMMENT ~\r\n\x1A  ", Spaces(), limits), "COMMENT ~\r\n\x1A  ");
  // Padding in a COMMENT block that holds its delimiter ends the block, whether the line is held
  // or written as it arrives, in pieces that leave the delimiter for later.
  const std::string comment = "COMMENT ~\n\x1A" + std::string(100, 'x') + "~\n mov ax, 1\n";
  // In pieces of 7 bytes, the padding line of 102 bytes passes long_line 64. Its padding byte
  // arrives in the second piece, and its closing ~ only in the sixteenth.
  Formatter formatter(Spaces(), limits);
  std::string output;
  for (std::size_t at = 0; at < comment.size(); at += 7) {
    formatter.Feed(std::string_view(comment).substr(at, 7), output);
  }
  formatter.Finish(output);
  // After the ~ the next line is laid out as code again, with the mnemonic at 8 and the operand at
  // 16.
  EXPECT_TRUE(output.ends_with("~\n        mov     ax, 1\n")) << output;
  EXPECT_EQ(output, FormatText(comment, Spaces(), limits));
}

TEST(SasmProperties, PiecesOfManyLinesGiveTheSameText) {
  // Pieces that end held blocks, carry them on to the next piece or end inside a line, a line end
  // or a CR LF: the lines of a piece are cut from it in place, and what stays is kept.
  struct Range {
    std::size_t least;
    std::size_t most;
  };
  // Pieces of 16 to 64 bytes often end in the middle of a line; pieces of 200 to 2000 bytes hold
  // many lines each.
  const Range ranges[] = {{16, 64}, {200, 2000}};
  const Limits limit_sets[] = {{}, {.block_lines = 5, .block_bytes = 200, .long_line = 60}};
  for (unsigned seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    LineGenerator generator(seed);
    std::vector<LineGenerator::Line> lines;
    const std::string input = Generate(generator, lines);
    std::mt19937 random(seed);
    for (const Limits& limits : limit_sets) {
      // Only Spaces() and Tabs() here; the rule layouts are fed in pieces of 1 to 9 bytes in
      // AnyLimitsAndAnyPiecesHoldTheGuarantees.
      for (const Layout& layout : {Spaces(), Tabs()}) {
        const std::string whole = FormatText(input, layout, limits);
        for (const Range& range : ranges) {
          Formatter formatter(layout, limits);
          std::string output;
          for (std::size_t at = 0, piece; at < input.size(); at += piece) {
            piece = std::uniform_int_distribution<std::size_t>(range.least, range.most)(random);
            formatter.Feed(std::string_view(input).substr(at, piece), output);
          }
          formatter.Finish(output);
          EXPECT_TRUE(output == whole) << "fed in pieces of " << range.least << " to " << range.most
                                       << ": " << FirstDifference(whole, output);
        }
      }
    }
  }
}

// The writer appends to a string that already holds "kept\n". Size counts those five bytes too,
// while Now is the column in the current line, which starts at 0 after them.
TEST(SasmLineWriter, MovesToColumnsAndLeavesTheStringAsWritten) {
  struct Case {
    const char* name;
    bool tabs;
    Column column;
    std::string expected;  // after "mov" and before "ax"
    Column after;          // the column after "ax"
  };
  // Spaces to column 16 after "mov" (at 3) take 13 blanks. A column already passed gets one blank,
  // so "ax" stands at 4 and 5 and Now reads 6. With tabs, 16 takes two tabs and 400 takes fifty,
  // tabs eight apart.
  const Case cases[] = {
      {"a short run of blanks", false, 16, std::string(13, ' '), 18},
      {"a run one past the short ones", false, 20, std::string(17, ' '), 22},
      {"a long run of blanks", false, 300, std::string(297, ' '), 302},
      {"a column already reached", false, 2, " ", 6},
      {"tabs", true, 16, "\t\t", 18},
      {"many tabs", true, 400, std::string(50, '\t'), 402},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    layout.tabs = c.tabs;
    std::string out = "kept\n";
    {
      LineWriter writer(out, layout);
      writer.Append("mov");
      writer.MoveTo(c.column);
      writer.Append("ax");
      EXPECT_EQ(writer.Size(), 5 + 3 + c.expected.size() + 2);
      EXPECT_EQ(writer.Now(), c.after);
    }
    // out is read only after the writer's scope ends; from then on it must hold exactly what was
    // written.
    EXPECT_EQ(out, "kept\nmov" + c.expected + "ax");
  }
}

TEST(SasmLineWriter, LinesAfterLinesKeepTheirColumnsAndBytes) {
  // Far more than the writer grows the string by at a time.
  Layout layout;
  std::string out;
  std::string expected;
  {
    LineWriter writer(out, layout);
    // There are 200 lines of 0 to 19 'w's, each padded to column 24, then a comma, then an LF
    // appended as text: 26 bytes a line, 5200 in all. StartLine sets the column back to 0, so Now
    // reads 25 after each comma.
    for (int i = 0; i < 200; ++i) {
      const std::string word(static_cast<std::size_t>(i % 20), 'w');
      writer.StartLine();
      writer.Append(word);
      writer.MoveTo(24);
      writer.Append(',');
      EXPECT_EQ(writer.Now(), 25);
      writer.Append("\n");
      expected += word + std::string(24 - word.size(), ' ') + ",\n";
    }
    EXPECT_EQ(writer.Size(), expected.size());
  }
  EXPECT_EQ(out, expected);
}

TEST(SasmLineWriter, PiecesOfEverySizeAreCopiedWhole) {
  // Short pieces are copied as words that overlap; each size takes its own way.
  Layout layout;
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text.push_back(static_cast<char>('A' + i % 26));
  }
  // The sizes run from 0 to 40 and a piece starts at every seventh byte. At size 40 only one piece
  // fits; at size 0 six empty appends must add nothing.
  for (std::size_t size = 0; size <= text.size(); ++size) {
    SCOPED_TRACE(size);
    std::string out = "x";
    std::string expected = "x";
    {
      LineWriter writer(out, layout, 1, false);
      for (std::size_t from = 0; from + size <= text.size(); from += 7) {
        writer.Append(std::string_view(text).substr(from, size));
        expected += text.substr(from, size);
      }
      EXPECT_EQ(writer.Size(), expected.size());
    }
    EXPECT_EQ(out, expected);
  }
}

TEST(SasmLineWriter, AScratchIsWrittenOverFromItsStart) {
  // Each writer of a scratch starts at its beginning, whatever the one before left there.
  Layout layout;
  std::string scratch = "left over";
  // The 4-byte line is written over what the 301-byte line left behind. The string keeps at least
  // the bytes written, and only that prefix is compared; the old tail beyond it is not checked.
  for (const std::string& line : {std::string(300, 'w') + "\n", std::string("mov\n")}) {
    SCOPED_TRACE(line.size());
    std::size_t written = 0;
    {
      LineWriter writer(scratch, layout, LineWriter::kScratch);
      EXPECT_EQ(writer.Size(), 0U);
      writer.Append(line.substr(0, line.size() - 1));
      EXPECT_EQ(writer.Now(), static_cast<Column>(line.size() - 1));
      writer.Append('\n');
      written = writer.Size();
    }
    EXPECT_EQ(written, line.size());
    ASSERT_GE(scratch.size(), written);
    EXPECT_EQ(scratch.substr(0, written), line);
  }
}

TEST(SasmLineWriter, LineEndsOfOneAndTwoBytesEndTheLine) {
  Layout layout;
  for (const std::string_view line_end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(line_end.size());
    std::string out;
    {
      LineWriter writer(out, layout);
      writer.Append("nop");
      writer.AppendLineEnd(line_end);
      // A line end of one or two bytes adds its own size.
      EXPECT_EQ(writer.Size(), 3 + line_end.size());
      writer.StartLine();
      writer.Append("ret");
      writer.MoveTo(8);
      writer.Append(';');
      // After StartLine columns count from the new line: "ret" ends at 3, MoveTo(8) adds five
      // blanks, and the semicolon takes column 8, so Now reads 9.
      EXPECT_EQ(writer.Now(), 9);
    }
    EXPECT_EQ(out, "nop" + std::string(line_end) + "ret     ;");
  }
}

}  // namespace
}  // namespace sasm
