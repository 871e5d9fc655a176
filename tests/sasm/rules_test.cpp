// The layout rule by rule, each with small sources written for the case.
#include <gtest/gtest.h>

#include <string>

#include "sasm/format.h"
#include "sasm/layout_cases.h"

namespace sasm {
namespace {

using namespace std::string_literals;
using layouts::Blanks;
using layouts::Cased;
using layouts::Columns;
using layouts::ExpectLayouts;
using layouts::LayoutCase;
using layouts::Nested;
using layouts::Spaces;
using layouts::Squeezed;
using layouts::Tabs;
using layouts::TabStops;
using layouts::TabWidth;
using layouts::UpTo;
using Case = Layout::LetterCase;

// Bytes the layout does not own pass through untouched. Form feeds and vertical tabs stand as
// lines of their own or ahead of a label or mnemonic. NUL and ^Z padding lines are copied with
// their blanks. Every line keeps the line end it had, whether LF, CR LF or a lone CR. Only a last
// line without one takes the end of the line before it, so "nop\rret" comes out ending in "\r".
TEST(SasmBytes, OnlyBlanksAndTabsChange) {
  // Each row gives name, input, layout and expected text, and leaves limits at its default. The
  // NUL rows use the s suffix so the std::string keeps its embedded zeros, which construction from
  // a plain C string would stop at. A form feed also starts a new block, so in the sixth row x
  // gets the default columns instead of lining up with long_name_here.
  const LayoutCase cases[] = {
      {"form feed line", "nop\n\f\nnop\n", Spaces(), "        nop\n\f\n        nop\n"},
      {"blanks around a form feed go", " \t\f \n", Spaces(), "\f\n"},
      {"vertical tab line", "\v\n", Spaces(), "\v\n"},
      {"form feed before a label", "\fstart: nop\n", Spaces(), "\fstart:  nop\n"},
      {"form feed before an instruction", "\f  mov ax,1\n", Spaces(), "\f        mov     ax,1\n"},
      {"a form feed starts a new block", "long_name_here equ 1\n\fx equ 2\n", Spaces(),
       "long_name_here equ 1\n\fx       equ     2\n"},
      {"NUL padding copied as it is", "nop\n\0\0 \0 \n"s, Spaces(), "        nop\n\0\0 \0 \n"s},
      {"^Z padding copied as it is", "ret\n\x1a\x1a  \n", Spaces(), "        ret\n\x1a\x1a  \n"},
      {"lone CRs end lines", "xor ax,ax\r  inc ax\r", Spaces(),
       "        xor     ax,ax\r        inc     ax\r"},
      {"each line keeps its own line end", "a:\rnop\r\nret\n", Spaces(),
       "a:\r        nop\r\n        ret\n"},
      {"a last line takes the lone CR before it", "nop\rret", Spaces(),
       "        nop\r        ret\r"},
      // Emptied, the blank line would make "\r\n", one line end instead of two.
      {"a blank line after a lone CR keeps its blank", "nop\r \nret\n", Spaces(),
       "        nop\r \n        ret\n"},
      {"a blank line after CR LF is emptied", "nop\r\n \t\r\nret\r\n", Spaces(),
       "        nop\r\n\r\n        ret\r\n"},
  };
  // ExpectLayouts compares each row under a trace of its name and then checks the guarantees. The
  // output formatted again must reproduce itself, and a non-empty output must end in CR or LF, so
  // every expected text here is also a fixed point of the formatter.
  ExpectLayouts(cases);
}

// The block's longest field sets each column, one blank past it, unless one field is far longer
// than the rest. In the first row PUBLIC_KEY_SIZE is 15 bytes, so equ moves to column 16 on all
// three lines and IDC_SIGN gets eight blanks. In the second, vinserti128 runs from column 8 to 18,
// so every operand starts at 20.
TEST(SasmBlocks, ColumnsFollowTheLongestFieldOfTheBlock) {
  // Once the directive column moves past the default, operands follow it at one blank ("equ 1003")
  // rather than at column 16. A line that overflows alone also keeps one blank, while the short
  // names around it keep equ at 8 and operands at 16. In the comment rows, the mov line's code
  // ends at column 40, so both comments move to 41. A line of code longer still stands alone, and
  // nop's comment stays at 40.
  const LayoutCase cases[] = {
      {"names move the directive column",
       "IDC_SIGN equ 1003\nIDC_QUIT equ 1004\nPUBLIC_KEY_SIZE equ 094h\n", Spaces(),
       "IDC_SIGN        equ 1003\nIDC_QUIT        equ 1004\nPUBLIC_KEY_SIZE equ 094h\n"},
      {"mnemonics move the operand column",
       "mova m0, [r0]\nvinserti128 m4, [r1], 1\npmaddubsw m5, m6\n", Spaces(),
       "        mova        m0, [r0]\n        vinserti128 m4, [r1], 1\n"
       "        pmaddubsw   m5, m6\n"},
      {"a blank line ends the block", "mova m0, [r0]\n\nvinserti128 m4, [r1], 1\n", Spaces(),
       "        mova    m0, [r0]\n\n        vinserti128 m4, [r1], 1\n"},
      {"a name far longer than the rest overflows alone",
       "a equ 1\nb equ 2\nthis_name_is_much_longer equ 3\n", Spaces(),
       "a       equ     1\nb       equ     2\nthis_name_is_much_longer equ 3\n"},
      {"names of like length move the block together",
       "short equ 1\nsomewhat_long_name equ 2\nanother_long_name1 equ 3\n", Spaces(),
       "short" + Blanks(14) + "equ 1\nsomewhat_long_name equ 2\nanother_long_name1 equ 3\n"},
      {"a mnemonic far longer than the rest overflows alone",
       "mov ax,1\nA_VERY_LONG_MACRO_NAME ax,1\n", Spaces(),
       "        mov     ax,1\n        A_VERY_LONG_MACRO_NAME ax,1\n"},
      {"code moves the comment column", "mov eax,[ebx+ecx*4+0x123456] ; a\nnop        ; b\n",
       Spaces(),
       "        mov     eax,[ebx+ecx*4+0x123456] ; a\n" + UpTo("        nop", 41) + "; b\n"},
      {"a line of code far longer keeps its comment to itself",
       "nop        ; a\nmov eax,[ebx+ecx*4+0x12345678+some_offset] ; b\n", Spaces(),
       UpTo("        nop", 40) +
           "; a\n        mov     eax,[ebx+ecx*4+0x12345678+some_offset] ; b\n"},
      {"lines without a comment leave the comment column alone",
       "mov eax,[ebx+ecx*4+0x12345678]\nnop        ; c\n", Spaces(),
       "        mov     eax,[ebx+ecx*4+0x12345678]\n" + UpTo("        nop", 40) + "; c\n"},
      {"definitions and instructions have operand columns of their own",
       "offsets dd 1\nbuffer textequ <x>\nmov cx,2\n", Columns(8, 10, 40),
       "offsets dd      1\nbuffer  textequ <x>\n        mov cx,2\n"},
      {"a data line without a name stands under the named ones", "table_entries dw 1\ndw 2\n",
       Spaces(), "table_entries dw 1\n              dw 2\n"},
      {"and under the names of its kind only", "long_macro_name MACRO x\n  dw x\n  ENDM\n",
       Spaces(), "long_macro_name MACRO x\n        dw      x\n        ENDM\n"},
      {"an ENDS without a name under its SEGMENT", "_FARDATA SEGMENT PARA\n  ENDS\n", Spaces(),
       "_FARDATA SEGMENT PARA\n         ENDS\n"},
      {"a prefixed instruction overflows alone", "mov eax,1\nlock xadd [x],eax\n", Spaces(),
       "        mov     eax,1\n        lock xadd [x],eax\n"},
      {"times has an operand column of its own", "a: db 1\nb: times 4 db 2\n", Columns(8, 10, 40),
       "a:      db 1\nb:      times 4 db 2\n"},
      {"a label does not move the mnemonic column", ".a_long_local_label: nop\nmov ax,1\n",
       Spaces(), ".a_long_local_label: nop\n        mov     ax,1\n"},
      {"tabs reach one tab stop on every line", "IDC_SIGN equ 1\nPUBLIC_KEY_SIZE equ 2\n", Tabs(),
       "IDC_SIGN\tequ\t1\nPUBLIC_KEY_SIZE\tequ\t2\n"},
  };
  // Kinds matter as well as widths: named definitions, instructions and times lines each get an
  // operand column of their own. So with Columns(8, 10, 40), dd and textequ pad their operands to
  // 16 while mov, ending at 10, keeps one blank before cx.
  ExpectLayouts(cases);
}

// A line that goes on from the one above, after a trailing backslash or an open comma list, is
// placed by the statement it continues. In the third row the continuation stood under dst at
// column 24. Formatting pulls dst back to 22 by cutting the padding after cglobal, and the
// continuation follows it to 22.
TEST(SasmContinuations, GoOnWithTheStatementAbove) {
  // Several continuations keep their offsets among themselves. In the fourth row they start at 19
  // and 17, so "0" and "255" still end together, at column 20 as before at 6. A line that begins
  // with an instruction after a comma is taken as more of the list and goes to column 16. A label
  // in the first column or a comment line ends the list instead.
  const LayoutCase cases[] = {
      {"after a backslash", "dd 1, 2, 3, \\\n   4, 5, 6\n", Spaces(),
       "        dd      1, 2, 3, \\\n                4, 5, 6\n"},
      {"a MASM parameter list after a comma", "DlgProc proc hWin:DWORD,\n        uMsg:DWORD\n",
       Spaces(), "DlgProc proc    hWin:DWORD,\n                uMsg:DWORD\n"},
      {"aligned with a word of the line above",
       "cglobal   foo, 3, 4, 5, dst, src, \\\n" + Blanks(24) + "len, tmp\n", Spaces(),
       "cglobal foo, 3, 4, 5, dst, src, \\\n" + Blanks(22) + "len, tmp\n"},
      {"continuations keep their places among themselves",
       "table: MAKE_TABLE \\\n      0,   1, \\\n    255, 128\n", Spaces(),
       "table:  MAKE_TABLE \\\n" + Blanks(19) + "0,   1, \\\n" + Blanks(17) + "255, 128\n"},
      {"a preprocessor line goes on as written", "%define SUM(a, b) \\\n    ((a) + (b))\n",
       Spaces(), "%define SUM(a, b) \\\n    ((a) + (b))\n"},
      {"a label in the first column after a comma starts a statement", "x: db 7, 7,\ny: db 19\n",
       Spaces(), "x:      db      7, 7,\ny:      db      19\n"},
      {"an instruction after a comma goes on with the list", "db 1,\nmov ax,1\n", Spaces(),
       "        db      1,\n                mov ax,1\n"},
      {"a comment line ends the list", "db 1,\n; note\nmov ax,1\n", Spaces(),
       "        db      1,\n; note\n        mov     ax,1\n"},
      {"comments of continuations share the block's column", "dd 1, \\ ; one\n   2 ; two\n",
       Spaces(),
       UpTo("        dd      1, \\", 40) + "; one\n" + UpTo("                2", 40) + "; two\n"},
      {"with tabs", "dd 1, \\\n   2\n", Tabs(), "\tdd\t1, \\\n\t\t2\n"},
  };
  // With tabs the continuation reaches the operand column by two tabs, the same stop that the dd
  // line's operands reach with one tab after the mnemonic.
  ExpectLayouts(cases);
}

// A comment line is placed by what stands above it. Under a comment of the line above, it joins
// that comment's column; elsewhere it goes to the mnemonic column; in the first column it stays.
// In the sixth row "; b" stood at 29, under "; a". Code pushes "; a" to 41, and "; b" follows it
// to 41.
TEST(SasmComments, ACommentLineUnderACommentStaysUnderIt) {
  // A blank line breaks the link to the comment above, so in the seventh row "; b" goes to the
  // mnemonic column 8 instead of 40. A chain of such lines stays together under the first comment.
  const LayoutCase cases[] = {
      {"under the comment above", "mov ax,1 ; set\n         ; and keep\n", Spaces(),
       UpTo("        mov     ax,1", 40) + "; set\n" + Blanks(40) + "; and keep\n"},
      {"with code after it", "mov ax,1 ; set\n         ; and keep\nret\n", Spaces(),
       UpTo("        mov     ax,1", 40) + "; set\n" + Blanks(40) + "; and keep\n        ret\n"},
      {"a chain of them", "nop        ; a\n    ; b\n    ; c\n", Spaces(),
       UpTo("        nop", 40) + "; a\n" + Blanks(40) + "; b\n" + Blanks(40) + "; c\n"},
      {"elsewhere, at the mnemonic column", "nop        ; a\n  ; b\n", Spaces(),
       UpTo("        nop", 40) + "; a\n        ; b\n"},
      {"in the first column, there", "nop        ; a\n; b\n", Spaces(),
       UpTo("        nop", 40) + "; a\n; b\n"},
      {"under a comment that code moved right",
       "mov eax,[ebx+ecx*4+0x123456] ; a\n" + Blanks(29) + "; b\n", Spaces(),
       "        mov     eax,[ebx+ecx*4+0x123456] ; a\n" + Blanks(41) + "; b\n"},
      {"not across a blank line", "nop        ; a\n\n    ; b\n", Spaces(),
       UpTo("        nop", 40) + "; a\n\n        ; b\n"},
      {"with tabs", "nop        ; a\n    ; b\n", Tabs(), "\tnop\t\t\t\t; a\n\t\t\t\t\t; b\n"},
  };
  // The guarantees format each output again, so a chained comment line must still read as under
  // the comment above once it already stands in column 40.
  ExpectLayouts(cases);
}

// Preprocessor and conditional-assembly lines keep the indentation they were written with, a
// leading tab included, while the instructions between them are laid out as usual. In the second
// row nop goes to column 8 between a %if and a %endif that stay in the first column.
TEST(SasmPreprocessor, LinesStayWhereTheyWereWritten) {
  // A listing or include line keeps even its inner spacing, as "Disk  checker" keeps its two
  // blanks. A one-line struc definition with braces is copied whole, though its words include a
  // data directive such as db or rb.
  const LayoutCase cases[] = {
      {"indented", "  %if B\n    %define C 1\n  %endif\n", Spaces(),
       "  %if B\n    %define C 1\n  %endif\n"},
      {"in the first column", "%if B\nnop\n%endif\n", Spaces(), "%if B\n        nop\n%endif\n"},
      {"after a tab", "\t%ifdef X\n", Spaces(), "\t%ifdef X\n"},
      {"MASM conditional assembly", "IF DEBUG\n\tcall trace\n\tENDIF\n", Spaces(),
       "IF DEBUG\n        call    trace\n\tENDIF\n"},
      {"FASM's nested if", "if A\n if B\n  nop\n end if\nend if\n", Spaces(),
       "if A\n if B\n        nop\n end if\nend if\n"},
      {"MASM include", "INCLUDE   DOSSYM.ASM\n", Spaces(), "INCLUDE   DOSSYM.ASM\n"},
      {"MASM listing lines", "TITLE   Disk  checker\n\tPAGE 60,132\n", Spaces(),
       "TITLE   Disk  checker\n\tPAGE 60,132\n"},
      {"FASM macro braces", "macro twice x\n{\n  dw x, x\n}\n", Spaces(),
       "macro twice x\n{\n        dw      x, x\n}\n"},
      {"FASM's struc names its macro whatever word it is, a data directive too",
       "struc db [val] { common .x db val }\nstruc rb cnt { .x rb cnt }\n", Spaces(),
       "struc db [val] { common .x db val }\nstruc rb cnt { .x rb cnt }\n"},
  };
  ExpectLayouts(cases);
}

// A COMMENT block runs from the delimiter after the keyword to the next occurrence of that
// delimiter, on the same line or a later one, even mid-line. Its lines are copied, except that
// trailing blanks are cut and a line of blanks becomes empty. The text after a mid-line closer
// stays as written.
TEST(SasmCommentBlocks, AreCopiedAsTheyStand) {
  // The one-line row shows trailing blanks cut after the closing delimiter too. The last row shows
  // that comment followed by a colon is a label: its line formats as code, and since the label is
  // eight bytes long, nop stands one blank after it.
  const LayoutCase cases[] = {
      {"over lines", "COMMENT ~\nThis is prose; not code.\n   Indented   text   \n~\nmov ax,1\n",
       Spaces(),
       "COMMENT ~\nThis is prose; not code.\n   Indented   text\n~\n        mov     ax,1\n"},
      {"on one line", "comment # all here # \nnop\n", Spaces(),
       "comment # all here #\n        nop\n"},
      {"closed anywhere on a line", "Comment *\n  a:b c\n  end *   trailing\nnop\n", Spaces(),
       "Comment *\n  a:b c\n  end *   trailing\n        nop\n"},
      {"with a blank line inside", "COMMENT |\n  \n  x\n|\n", Spaces(), "COMMENT |\n\n  x\n|\n"},
      {"a label named comment is code", "comment: nop\n", Spaces(), "comment: nop\n"},
  };
  ExpectLayouts(cases);
}

// Words are recognised per dialect, and one word can be a name, a type or a directive depending on
// its place. In the first row the types HINSTANCE and WNDCLASSEX take the directive's place. The
// names end by column 9, so the types start at 10, and the ten-byte WNDCLASSEX puts every operand
// at 21.
TEST(SasmDialects, KnowTheirWords) {
  // A word becomes a type only in a definition's place. In "x 2 <3>" the number rules that out, so
  // x is laid out as a mnemonic. A joined name=value whose name is a directive word stays joined
  // in the mnemonic column. In the IDEAL-mode row the mode's directives go to the first column
  // while ret stays at 8.
  const LayoutCase cases[] = {
      {"MASM data of the program's own types",
       "hInstance HINSTANCE ?\nwc WNDCLASSEX <>\npt POINT {1,2}\n", Spaces(),
       "hInstance HINSTANCE  ?\nwc        WNDCLASSEX <>\npt        POINT      {1,2}\n"},
      {"no type in a number, nor in a shift after it", "times 1 << 9 db 0\nx 2 <3>\n", Spaces(),
       "        times   1 << 9 db 0\n        x       2 <3>\n"},
      {"MASM PROTO", "WndProc PROTO :DWORD,:DWORD\n", Spaces(), "WndProc PROTO   :DWORD,:DWORD\n"},
      {"MASM name=value", "count=5\nmax= 10\nmin =0\nmask =(1 shl 8)\n", Spaces(),
       "count   =       5\nmax     =       10\nmin     =       0\nmask    =       (1 shl 8)\n"},
      {"MASM name=value whose name, spaced, would be a directive of its own", "macro=1\nproc=2\n",
       Spaces(), "        macro=1\n        proc=2\n"},
      {"a variable named like a listing word", "page db 0\n", Spaces(), "page    db      0\n"},
      {"MASM data of a type named like x86inc's const", "c CONST <>\n", Spaces(),
       "c       CONST   <>\n"},
      {"FASM reservations", "buffer rb 100\ncount rd 1\n rq 2\n", Spaces(),
       "buffer  rb      100\ncount   rd      1\n        rq      2\n"},
      {"FASM du and file", "msg du 'hi'\nlogo file 'logo.bin'\n", Spaces(),
       "msg     du      'hi'\nlogo    file    'logo.bin'\n"},
      {"a variable named rd in an instruction", "  push rd\n", Spaces(), "        push    rd\n"},
      {"FASM's two-word end", "  end   macro\n", Spaces(), "        end macro\n"},
      {"TASM IDEAL mode",
       "  IDEAL\n  MODEL   MEDIUM,C\n  CODESEG\nPROC   VL_Wait  num:WORD\n  ret\n  ENDP\n",
       Spaces(), "IDEAL\nMODEL MEDIUM,C\nCODESEG\nPROC VL_Wait num:WORD\n        ret\nENDP\n"},
      {"TASM IDEAL structures and segments",
       "IDEAL\nSTRUC Point\nx dw ?\ny dw ?\n ENDS\n  DATASEG\n  UDATASEG\n", Spaces(),
       "IDEAL\nSTRUC Point\nx       dw      ?\ny       dw      ?\nENDS\nDATASEG\nUDATASEG\n"},
      {"ENDS outside IDEAL mode is a directive", "_TEXT SEGMENT BYTE PUBLIC 'CODE'\n ENDS\n",
       Spaces(), "_TEXT   SEGMENT BYTE PUBLIC 'CODE'\n        ENDS\n"},
      {"x86inc's macros in the first column",
       "  INIT_XMM ssse3\n  cglobal foo, 2, 3, 4, dst, src\n  SECTION_RODATA 64\n  cextern pw_1\n",
       Spaces(),
       "INIT_XMM ssse3\ncglobal foo, 2, 3, 4, dst, src\nSECTION_RODATA 64\ncextern pw_1\n"},
      {"x86inc's const names its data", "const pb_1, times 16 db 1\nconst pw_2,  dw 2\n", Spaces(),
       "const pb_1, times 16 db 1\nconst pw_2, dw  2\n"},
  };
  // In the last row the two blanks before dw shrink to one, while its operand 2 is padded to
  // column 16, the default operand column. The name list after const is left as the line had it.
  ExpectLayouts(cases);
}

// When the operands of neighbouring lines were padded into a table, the table moves as a whole
// instead of being re-spaced. In the first row, 10 and 0 ended in one column. After formatting,
// the second row's operands start at 16 and the first row's 0 is padded to 17, so they still end
// together.
TEST(SasmTables, AlignedOperandsMoveAsAWhole) {
  // Counts of times lines are right-aligned the same way: 16, 8 and 8 all end at column 17 in the
  // expected text. A tab after the first comma becomes blanks, two on both rows here, while a tab
  // inside a quoted string stays. In the mov ax,  bx row the commas line up only by chance, so the
  // extra blank goes.
  const LayoutCase cases[] = {
      {"numbers aligned on their right", "shufb: db  0,  8,  1,  9\n       db 10,  2, 11,  3\n",
       Spaces(), "shufb:  db       0,  8,  1,  9\n        db      10,  2, 11,  3\n"},
      {"first operands aligned on their right",
       "    add     srcq, 16\n    mova      m0, [srcq]\n    movq  [dstq], m0\n", Spaces(),
       // The author's mnemonic column, four, is the block's.
       "    add     srcq, 16\n    mova      m0, [srcq]\n    movq  [dstq], m0\n"},
      {"padding inside the first field", "times 4 db  0, 16\ntimes 4 db 32, 16\n", Spaces(),
       "        times   4 db  0, 16\n        times   4 db 32, 16\n"},
      {"counts of times aligned on their right",
       "pb_3:    times 16 db 3\npw_62:   times  8 dw 62\npw_256:  times  8 dw 256\n", Spaces(),
       "pb_3:    times  16 db 3\npw_62:   times   8 dw 62\npw_256:  times   8 dw 256\n"},
      {"a tab after the first comma becomes its blanks", "db  1,\t2\ndb 10,\t20\n", Spaces(),
       "        db       1,  2\n        db      10,  20\n"},
      {"a tab inside a string of a table is kept", "db  1, 'a\tb'\ndb 10, 'c'\n", Spaces(),
       "        db       1, 'a\tb'\n        db      10, 'c'\n"},
      {"lines far apart whose first fields end in one column make no table",
       "    mov     wc.cbSize, sizeof WNDCLASSEX\n    mov     wc.style, 0\n"
       "    mov     wc.lpfnWndProc, offset WndProc\n    push    hInst\n    pop     wc.hInstance\n"
       "    Invoke LoadCursor, NULL, IDC_ARROW\n",
       Spaces(),
       "    mov     wc.cbSize, sizeof WNDCLASSEX\n    mov     wc.style, 0\n"
       "    mov     wc.lpfnWndProc, offset WndProc\n    push    hInst\n    pop     wc.hInstance\n"
       "    Invoke  LoadCursor, NULL, IDC_ARROW\n"},
      {"a line whose field ends there by chance is no part of it",
       "hWnd HWND ?\ntable db  1,  2\n      db 16, 32\n", Spaces(),
       // The table keeps the shape its author padded; the name's "?" lines up with none of it.
       // Its directives stood where the names pushed them, so the operands take the options'
       // column.
       "hWnd    HWND    ?\ntable   db       1,  2\n        db      16, 32\n"},
      {"single operands lined up with the commas", "    add     srcq, 16\n    dec       hd\n",
       Spaces(), "        add     srcq, 16\n        dec       hd\n"},
      {"commas in one column by chance make no table", "mov ax,  bx\nmov cx, dx\n", Spaces(),
       "        mov     ax, bx\n        mov     cx, dx\n"},
      {"a column made by hand in the operands of section lines",
       "segment PSP             class(PSP)\nsegment\t_TEXT\t\tclass(LCODE) exec\n", Spaces(),
       "segment PSP             class(PSP)\nsegment _TEXT           class(LCODE) exec\n"},
      {"operands after a tab make no table", "MOV\tAX,BX\nMOV\tCX,[SI]\n", Spaces(),
       "        MOV     AX,BX\n        MOV     CX,[SI]\n"},
  };
  // In the section row, the tabs after _TEXT become blanks that put class at 24, the column the
  // line above padded to by hand. A tab between mnemonic and operands alone makes no table, so the
  // MOV rows get the default columns.
  ExpectLayouts(cases);
}

// Inside <...> blanks are kept, nested brackets included, but a semicolon still starts a comment.
// So db <a;b> splits at the semicolon, and ";b>" goes to column 40. A quote protects the
// semicolon, and << reads as a shift operator, not an opening bracket, leaving the comment after
// it at 40.
TEST(SasmLiterals, SemicolonsInsideAngleBracketsStartComments) {
  const LayoutCase cases[] = {
      {"a semicolon inside <...>", "db <a;b>\n", Spaces(),
       UpTo("        db      <a", 40) + ";b>\n"},
      {"blanks inside <...> are kept", "x CATSTR <a <b,  c>>, <d>\n", Spaces(),
       "x       CATSTR  <a <b,  c>>, <d>\n"},
      {"a quoted semicolon", "db '<;>'\n", Spaces(), "        db      '<;>'\n"},
      {"< as an operator", "mov eax, 1<<2 ; shift\n", Spaces(),
       UpTo("        mov     eax, 1<<2", 40) + "; shift\n"},
  };
  ExpectLayouts(cases);
}

// Limits cap a block by lines or by non-blank bytes, and let a line over a length stand alone.
// With no limits, long_name (nine bytes) sets equ at column 10 for all three lines, and operands
// stay at 16. With any of the three limits, the two short lines form a block of their own at the
// default columns, and long_name is laid out by itself.
TEST(SasmLimits, CutBlocksAndLetLongLinesStandAlone) {
  // The same three equates serve every row, so only the limits differ between them.
  const std::string equates = "a equ 1\nb equ 2\nlong_name equ 3\n";
  // For block_bytes = 10 the count skips blanks: "a equ 1" and "b equ 2" hold five bytes each, ten
  // together, and the third line starts a new block. For long_line = 8, the 15-byte third line is
  // over the limit, while "a equ 1" has seven bytes.
  const LayoutCase cases[] = {
      {"one block within the limits", equates, Spaces(),
       "a         equ   1\nb         equ   2\nlong_name equ   3\n"},
      {"cut after so many lines", equates, Spaces(),
       "a       equ     1\nb       equ     2\nlong_name equ   3\n", Limits{.block_lines = 2}},
      {"cut after so many bytes, blanks aside", equates, Spaces(),
       "a       equ     1\nb       equ     2\nlong_name equ   3\n", Limits{.block_bytes = 10}},
      {"a long line stands alone", equates, Spaces(),
       "a       equ     1\nb       equ     2\nlong_name equ   3\n", Limits{.long_line = 8}},
  };
  ExpectLayouts(cases);
}

// With a nest width set, each open body moves its lines right by that many columns per level, on
// top of the mnemonic column. Openers and closers such as %else stay at their own level. With
// Nested(4), a body one level deep starts at 8 + 4 = 12 and one two levels deep at 16, while an
// inner opener like %rep stands at 4.
TEST(SasmNesting, BodiesMoveRightByTheirLevel) {
  // Several rows share this input: off by default, nested, nested with tabs, and nested under each
  // kind of limit.
  const std::string nasm_if = "%if X\nmov ax,1\n%else\nnop\n%endif\n";
  // The nested expectation puts mov and nop at column 12, one level of 4 past the mnemonic column
  // 8, and moves mov's operand along to 20.
  const std::string nasm_if_nested =
      "%if X\n            mov     ax,1\n%else\n            nop\n%endif\n";
  // Names, labels and first-column comments stay in the first column, but the code after a label
  // and the comment column still move with the level. After start:, the mnemonic is at 12 and the
  // comment at 44, which is 40 plus one level. Closers with no opener leave the level at zero,
  // never below it.
  const LayoutCase cases[] = {
      {"off by default", nasm_if, Spaces(),
       "%if X\n        mov     ax,1\n%else\n        nop\n%endif\n"},
      {"NASM conditionals, else at the opening's level", nasm_if, Nested(4), nasm_if_nested},
      {"NASM levels within levels", "%macro twice 1\n%rep 2\ndb %1\n%endrep\n%endmacro\n",
       Nested(4),
       "%macro twice 1\n    %rep 2\n                db      %1\n    %endrep\n%endmacro\n"},
      {"MASM procedures and high-level conditionals",
       "main PROC\n.if eax == 0\nret\n.else\nnop\n.endif\nmain ENDP\n", Nested(4),
       "main    PROC\n            .if     eax == 0\n                ret\n            .else\n"
       "                nop\n            .endif\nmain    ENDP\n"},
      {"MASM conditionals lose their own indentation",
       "  IF DEBUG\ncall trace\n  ELSE\nnop\n  ENDIF\n", Nested(4),
       "IF DEBUG\n            call    trace\nELSE\n            nop\nENDIF\n"},
      {"MASM macros and repeats", "m MACRO x\nREPT 2\ndw x\nENDM\nENDM\n", Nested(4),
       "m       MACRO   x\n            REPT    2\n                dw      x\n            ENDM\n"
       "        ENDM\n"},
      {"FASM braces, blocks and if",
       "macro twice x\n{\ndw x\n}\nif A\nrepeat 2\ndb 0\nend repeat\nelse\nnop\nend if\n",
       Nested(4),
       "macro twice x\n{\n            dw      x\n}\nif A\n            repeat  2\n"
       "                db      0\n            end repeat\nelse\n            nop\nend if\n"},
      {"FASM brace on the opening line, and a body that ends with it", " rept 2 {\nnop }\nret\n",
       Nested(4), "        rept    2 {\n            nop     }\n        ret\n"},
      {"TASM IDEAL procedures", "IDEAL\nPROC Wait\nret\nENDP\n", Nested(4),
       "IDEAL\nPROC Wait\n            ret\nENDP\n"},
      {"labels, names and first-column comments stay in the first column",
       "%if X\nstart: mov ax,1 ; go\nmsg db 1\n; note\n  ; indented\n%endif\n", Nested(4),
       "%if X\n" + UpTo("start:      mov     ax,1", 44) + "; go\nmsg         db      1\n; note\n" +
           Blanks(12) + "; indented\n%endif\n"},
      {"unbalanced closers never go below the first level",
       "%endif\nnop\nENDM\n%if X\nnop\n%endif\nnop\n", Nested(4),
       "%endif\n        nop\n        ENDM\n%if X\n            nop\n%endif\n        nop\n"},
      {"with tabs, a level takes whole tabs", nasm_if, Nested(4, Tabs()),
       "%if X\n\t\tmov\tax,1\n%else\n\t\tnop\n%endif\n"},
      {"levels go on across cut blocks", nasm_if, Nested(4), nasm_if_nested,
       Limits{.block_lines = 1}},
      {"levels go on across long lines", nasm_if, Nested(4), nasm_if_nested,
       Limits{.long_line = 4}},
      // Moved right, "section" would read as going on with the list above it.
      {"a section line after a comma keeps the first column",
       "%if X\ndb 1,\nsection .text\n%endif\n", Nested(4),
       "%if X\n            db      1,\nsection .text\n%endif\n"},
  };
  // Neither cutting blocks after every line nor a long_line of 4 resets the level, since those
  // rows expect the same text as the uncut one. With tabs, a level of 4 becomes whole tabs, so the
  // body lands two tab stops in.
  ExpectLayouts(cases);
}

// Forty nested %if bodies, at one column per level, check that the indent stops growing at a bound
// and that the closers still come back down to the first column.
TEST(SasmNesting, DepthIsBounded) {
  // The input is forty openers, a single nop at the deepest point, and forty matching closers.
  std::string input;
  // Forty lies above the 32 levels that the expectations below allow, so the nop's column shows
  // the cap.
  constexpr int kDepth = 40;
  for (int i = 0; i < kDepth; ++i) {
    input += "%if X\n";
  }
  input += "nop\n";
  for (int i = 0; i < kDepth; ++i) {
    input += "%endif\n";
  }
  // Nested(1) makes each level one column wide, so a line's distance from its base column is its
  // level.
  const std::string output = FormatText(input, Nested(1));
  // The nop stands at the mnemonic column 8 plus 32, not plus 40, so levels past 32 add nothing to
  // the indent.
  EXPECT_NE(output.find("\n" + Blanks(8 + 32) + "nop\n"), std::string::npos) << output;
  // Somewhere in the closing run, an %endif at column 32 is followed by one at 31, so closers step
  // down one level at a time from the cap rather than jumping.
  EXPECT_NE(output.find("\n" + Blanks(32) + "%endif\n" + Blanks(31) + "%endif\n"),
            std::string::npos)
      << "closing from beyond the bound comes back level by level";
  // The last 16 bytes hold the last two closers, at columns 1 and 0: the run of forty closers ends
  // back at the first column.
  EXPECT_EQ(output.substr(output.size() - 16), "\n %endif\n%endif\n");
  // The deep input must also change only whitespace and format to itself again.
  layouts::ExpectGuarantees(input, Nested(1));
}

// Letter case applies only to words the formatter knows: mnemonics, registers, prefixes, size
// keywords and directives. Names, numbers, strings, text literals, comments, macro names and
// preprocessor lines stay as written.
TEST(SasmLetterCase, ChangesKnownWordsOnly) {
  // Registers are recognised by exact form. XMM32 and R16 are not taken as register names here,
  // 0AH is a number, $ECX is a name, and Xmm01 with its leading zero is not xmm1, so each keeps
  // its case. In the longest-words row, the 17-byte vgf2p8affineinvqb starting at column 8 pushes
  // the whole block's operands to 26.
  const LayoutCase cases[] = {
      {"off by default", "MOV EAX,[EBX]\n", Spaces(), "        MOV     EAX,[EBX]\n"},
      {"mnemonics and registers", "MOV EAX,[EBX+ECX*4]\n", Cased(Case::kLower),
       "        mov     eax,[ebx+ecx*4]\n"},
      {"upper case", "mov eax,[ebx] ; keep\n", Cased(Case::kUpper),
       UpTo("        MOV     EAX,[EBX]", 40) + "; keep\n"},
      {"prefixes", "REP MOVSB\n", Cased(Case::kLower), "        rep movsb\n"},
      {"names, strings and numbers stay", "Msg DB 'Hi THERE',0FFh\n", Cased(Case::kLower),
       "Msg     db      'Hi THERE',0FFh\n"},
      {"comments stay", "NOP        ; Keep THIS\n", Cased(Case::kLower),
       UpTo("        nop", 40) + "; Keep THIS\n"},
      {"size keywords", "MOV WORD PTR ES:[DI],AX\nCount DWORD 5\n", Cased(Case::kLower),
       "        mov     word ptr es:[di],ax\nCount   dword   5\n"},
      {"macro names and their parameters stay", "Foo MACRO AX,Arg\nPUSH Arg\nENDM\n",
       Cased(Case::kLower), "Foo     macro   AX,Arg\n        push    Arg\n        endm\n"},
      {"a macro's name stays, registers in its arguments change", "SAVE_ALL EAX\n",
       Cased(Case::kLower), "        SAVE_ALL eax\n"},
      {"conditional and listing directives, not their expressions",
       "IF DEBUG\nELSE IF X\nEnd If\nTITLE Main\n", Cased(Case::kLower),
       "if DEBUG\nelse if X\nend if\ntitle Main\n"},
      {"preprocessor lines stay", "%DEFINE X EAX\n#INCLUDE <A.H>\n", Cased(Case::kLower),
       "%DEFINE X EAX\n#INCLUDE <A.H>\n"},
      {"numbered registers", "MOV XMM0,ZMM31\nFLD ST(0)\nMOV R8D,R15B\nKMOVW K1,EAX\n",
       Cased(Case::kLower),
       "        mov     xmm0,zmm31\n        fld     st(0)\n        mov     r8d,r15b\n"
       "        kmovw   k1,eax\n"},
      {"words that only look like registers stay",
       "MOV AX,0AH\nMOV EAX,XMM32\nMOV EAX,R16\nMOV EAX,$ECX\n", Cased(Case::kLower),
       "        mov     ax,0AH\n        mov     eax,XMM32\n        mov     eax,R16\n"
       "        mov     eax,$ECX\n"},
      {"operators and labels in operands stay", "MOV AX,OFFSET Table\nLOOP Again\n",
       Cased(Case::kLower), "        mov     ax,OFFSET Table\n        loop    Again\n"},
      {"strings and text literals stay", "X TEXTEQU <EAX>\n", Cased(Case::kLower),
       "X       textequ <EAX>\n"},
      {"continuation lines", "DD 1, \\\n   EAX\n", Cased(Case::kLower),
       "        dd      1, \\\n                eax\n"},
      {"aligned tables", "MOVQ  [EDI], MM0\nMOVQ    EAX, MM1\n", Cased(Case::kLower),
       "        movq  [edi], mm0\n        movq    eax, mm1\n"},
      {"section lines", "SECTION .Text\nsegment Code\n", Cased(Case::kUpper),
       "SECTION .Text\nSEGMENT Code\n"},
      {"the longest words, and words at the end of a line",
       "VGF2P8AFFINEINVQB XMM1,XMM2,[RAX+R15D*8],0\nVAESKEYGENASSIST XMM31,XMM0,8AH\n"
       "MOVSXD R8,DWORD PTR [R8D+ECX]\nPUSH Xmm01\nmov eax,EAX\n",
       Cased(Case::kLower),
       "        vgf2p8affineinvqb xmm1,xmm2,[rax+r15d*8],0\n"
       "        vaeskeygenassist  xmm31,xmm0,8AH\n"
       "        movsxd            r8,dword ptr [r8d+ecx]\n"
       "        push              Xmm01\n        mov               eax,eax\n"},
      // Read first as an instruction, "count ENDP" is read again as a field once the structure
      // is known, and so when formatted again: its directive changes as a field's, even in a line
      // too long to hold.
      {"a structure's fields, read as fields once the structure is known",
       "STRUC Point\n  count ENDP\nENDS\n", Cased(Case::kLower),
       "struc Point\ncount   endp\n        ends\n"},
      {"a structure's field too long to hold", "STRUC\nece on", Cased(Case::kLower),
       "struc\nece     on\n", Limits{.long_line = 4}},
  };
  // Each row also goes through the guarantees, so text already in the chosen case must come back
  // unchanged when formatted again.
  ExpectLayouts(cases);
}

// Squeezing keeps the first line of each run of blank lines, with its own line end, and drops the
// rest. A line of only blanks and tabs counts as blank, but a form feed line does not, so it
// splits a run in two.
TEST(SasmSqueeze, ARunOfBlankLinesBecomesOne) {
  // In the CR LF row, the run of "\r\n", " \r\n" and "\n" becomes the single "\r\n" of its first
  // line. At the end of the input, the "\n" line and a last line of two blanks become one empty
  // line ending in LF. After a lone CR, the first blank line keeps its blank, so "\r \n" stays and
  // the two empty lines after it go.
  const LayoutCase cases[] = {
      {"off by default", "nop\n\n\nret\n", Spaces(), "        nop\n\n\n        ret\n"},
      {"a run of two", "nop\n\n\nret\n", Squeezed(), "        nop\n\n        ret\n"},
      {"a run of three lines of blanks", "nop\n \n\t\n  \nret\n", Squeezed(),
       "        nop\n\n        ret\n"},
      {"a single blank line stays", "a:\n\nb:\n", Squeezed(), "a:\n\nb:\n"},
      {"the first line keeps its CR LF", "nop\r\n\r\n \r\n\nret\r\n", Squeezed(),
       "        nop\r\n\r\n        ret\r\n"},
      {"runs at the start and the end", "\n\nnop\n\n  ", Squeezed(), "\n        nop\n\n"},
      {"a form feed line is not blank", "nop\n\n\f\n\nret\n", Squeezed(),
       "        nop\n\n\f\n\n        ret\n"},
      {"inside a COMMENT block too", "COMMENT ~\n\n  \n~\n", Squeezed(), "COMMENT ~\n\n~\n"},
      {"a blank line after a lone CR keeps its blank", "nop\r \n\n\nret\n", Squeezed(),
       "        nop\r \n        ret\n"},
  };
  ExpectLayouts(cases);
}

// All three opt-in rules apply at once. The two blank lines inside the macro become one. Case
// changes reach PUSH, EAX, DB, IF and ENDIF but not %IF, %ENDIF, the name msg or the string 'A B'.
// Nesting puts PUSH two levels in, at 16, with its comment at 48.
TEST(SasmOptInRules, TogetherAcrossDialects) {
  // The input mixes a %macro body holding a %IF with an IF ... ENDIF block whose run of blank
  // lines starts with a line of a single tab.
  const std::string input =
      "%macro SAVE 1\n\n\n%IF %1\nPUSH EAX ; Keep\n%ENDIF\n%endmacro\n"
      "IF DEBUG\n\t\n\nmsg DB 'A B'\nENDIF\n";
  // %IF and %ENDIF sit one level in, at 4, and keep their upper case. msg stays in the first
  // column with db at 12, one level past 8. The tab line and the empty line after it leave a
  // single empty line.
  const std::string expected =
      "%macro SAVE 1\n\n    %IF %1\n" + UpTo("                push    eax", 48) +
      "; Keep\n    %ENDIF\n%endmacro\nif DEBUG\n\nmsg         db      'A B'\nendif\n";
  // Each helper takes the layout to change, so nesting them sets all three options on one Layout.
  // The order does not matter here, as Nested, Cased and Squeezed each set a different field.
  Layout layout = Squeezed(Cased(Case::kLower, Nested(4)));
  const LayoutCase cases[] = {{"nested, cased and squeezed", input, layout, expected}};
  ExpectLayouts(cases);
}

// What the author decided stays: columns kept across blocks, bodies nested as written, comments in
// their roles, each dialect's words, labels made by macros, blocks never assembled.
// Operands one blank past their words, but for a stray and a block padded to a column.
constexpr const char* kTouching =
    "print:\n    mov si, msg\n    mov ah, 0x0e\n    xor bx, bx\n    call show\n    add si, 2\n"
    "    dec cx\n    mov  al, 13         ; return\n    int 0x10\n    mov al, 10\n    int 0x10\n    "
    "ret\n\n"
    "colors:\n    mov     al, 1\n    mov     bl, 2\n    push    cx\n";

// When the input shows a deliberate scheme, the formatter follows it and evens out only the lines
// that stray. Such a scheme can be columns padded alike across blocks, operands one blank past
// their words across the file, or a block padded to a column of its own. In the first row, three
// names padded to 16 across a blank line pull TIMEOUT_TICKS, written with one blank, to 16 as
// well.
TEST(SasmAuthorsPlan, IsRegularisedNotFought) {
  // In the kTouching row only "mov  al, 13" strays. It loses its extra blank, and its comment
  // stays at column 24, now padded by ten blanks instead of nine. The colors block, whose operands
  // were padded to column 12 by hand, keeps that padding. The fifth row shows that a few lines one
  // blank past their words make no scheme, so the default columns apply.
  const LayoutCase cases[] = {
      {"a column kept across blocks evens out the line that strays",
       "BUF_SIZE        = 512\nMAX_FILES       = 8\n\nRETRIES         = 3\nTIMEOUT_TICKS = 18\n",
       Spaces(),
       "BUF_SIZE        = 512\nMAX_FILES       = 8\n\nRETRIES         = 3\nTIMEOUT_TICKS   = 18\n"},
      {"a file whose operands stand one blank past their words keeps them so, strays evened out",
       kTouching, Spaces(),
       "print:\n    mov si, msg\n    mov ah, 0x0e\n    xor bx, bx\n    call show\n    add si, 2\n"
       "    dec cx\n    mov al, 13          ; return\n    int 0x10\n    mov al, 10\n    int 0x10\n"
       "    ret\n\ncolors:\n    mov     al, 1\n    mov     bl, 2\n    push    cx\n"},
      {"with tabs too, the block padded to a column of its own keeping it", kTouching, Tabs(),
       "print:\n\tmov si, msg\n\tmov ah, 0x0e\n\txor bx, bx\n\tcall show\n\tadd si, 2\n"
       "\tdec cx\n\tmov al, 13\t; return\n\tint 0x10\n\tmov al, 10\n\tint 0x10\n\tret\n\n"
       "colors:\n\tmov\tal, 1\n\tmov\tbl, 2\n\tpush\tcx\n"},
      {"directives all of one width, which tell nothing, go as the file's instructions go",
       std::string(kTouching) + "\nSIZE equ 10\nCOUNT equ 3\n    times 4 db 0\n", Spaces(),
       FormatText(kTouching, Spaces()) + "\nSIZE  equ 10\nCOUNT equ 3\n    times 4 db 0\n"},
      {"a few lines one blank past their words make no plan of the file, nor one padded line among "
       "them a column of its block",
       "mov ax, 1\nmov bx, 2\nmov cx, 3\npush    dx\ncall show\n", Spaces(),
       "        mov     ax, 1\n        mov     bx, 2\n        mov     cx, 3\n        push    dx\n"
       "        call    show\n"},
      {"names longer than the options' directive column keep the operand column they padded to",
       "SCREEN_SEG\t=\t0B800h\nROW_BYTES\t=\t160\n", Spaces(),
       "SCREEN_SEG      =       0B800h\nROW_BYTES       =       160\n"},
      {"long names padded to a column of their own overflow together to it",
       "a:      dd 1\nb:      dd 2\nc:      dd 3\nlong_name_one:   dd 4\nlong_name_2:     dd 5\n",
       Spaces(),
       "a:      dd      1\nb:      dd      2\nc:      dd      3\nlong_name_one:   dd      4\n"
       "long_name_2:     dd      5\n"},
      {"long labels padded to a column of their own keep it for their instructions",
       "next_entry:     mov     cx, 11\nloop_start:     inc     ax\n        ret\n"
       "px_idx:      DUP4 18, 19\ncdef_dirs:   DIRS -7, 8\n",
       Spaces(),
       "next_entry:     mov     cx, 11\nloop_start:     inc     ax\n        ret\n"
       "px_idx:      DUP4 18, 19\ncdef_dirs:   DIRS -7, 8\n"},
      {"long names and long labels keep columns of their own kinds, side by side",
       "long_name_one:   dd 4\nlong_name_two:   dd 5\nlong_label_one:  mov ax, 1\n"
       "long_label_two:  inc ax\n",
       Spaces(),
       "long_name_one:   dd 4\nlong_name_two:   dd 5\nlong_label_one:  mov ax, 1\n"
       "long_label_two:  inc ax\n"},
      {"a body keeps its indentation relative to its opener",
       "    nop\n    nop\n    nop\n    .if eax\n        inc ebx\n    .endif\n", Spaces(),
       "    nop\n    nop\n    nop\n    .if     eax\n        inc     ebx\n    .endif\n"},
      {"a conditional body of names alone keeps its indentation",
       "if DEBUG\n    msg db 'x',0\n    long_msg db 'y',0\nend if\nmov ax, 1\n", Spaces(),
       "if DEBUG\n    msg      db     'x',0\n    long_msg db     'y',0\nend if\n"
       "        mov     ax, 1\n"},
      {"the fields of a structure keep theirs",
       "POINT STRUCT\n    x DWORD ?\n    y DWORD ?\nPOINT ENDS\n", Spaces(),
       "POINT   STRUCT\n    x       DWORD   ?\n    y       DWORD   ?\nPOINT   ENDS\n"},
      {"FASM's struct and ends stay in the first column", "struct POINT\n  x dd ?\nends\n",
       Spaces(), "struct POINT\n  x       dd      ?\nends\n"},
      {"TASM's LOCALS outside a proc is a switch, with no fields below it",
       "        LOCALS\n  count dd ?\n        mov ax, 1\n", Spaces(),
       "        LOCALS\ncount   dd      ?\n        mov     ax, 1\n"},
      {"a name in the first column before a macro of its own that defines data",
       "msg     cp850   'text',0\nflag    db      0\n        cp850   'more',0\n", Spaces(),
       "msg     cp850   'text',0\nflag    db      0\n        cp850   'more',0\n"},
      {"FASM's locals name fields, whatever word declares them",
       "proc f\n  locals\n    count dd ?\n    buffer rb 40\n  endl\n  ret\nendp\n", Spaces(),
       "proc f\n  locals\n    count  dd ?\n    buffer rb 40\n  endl\n  ret\nendp\n"},
      {"MASM's processor and listing words stay where they were written", ".686\n.XMM\n.XCREF\n",
       Spaces(), ".686\n.XMM\n.XCREF\n"},
      {"NASM's directives in the first column stay there", "bits 16\nglobal start\nmov ax, 1\n",
       Spaces(), "bits 16\nglobal start\n        mov     ax, 1\n"},
      {"and so do their kin in MASM and FASM",
       "PUBLIC\tstart\nalign 4\nstart:\n    align 2\n    ret\n", Spaces(),
       "PUBLIC\tstart\nalign 4\nstart:\n        align   2\n        ret\n"},
      {"rows under a long name's directive stay under it; the other names keep their column",
       "a:      dd 1\nb:      dd 2\na_long_table_name: db 1, 2\n                   db 3, 4\n"
       "c:      dd 3\n",
       Spaces(),
       "a:      dd      1\nb:      dd      2\na_long_table_name: db 1, 2\n                   db 3, "
       "4\n"
       "c:      dd      3\n"},
      {"a label that a macro makes stays in the first column", "EXTN(f):\nret\n", Spaces(),
       "EXTN(f):\n        ret\n"},
      {"the body of %if 0 is copied as it is", "%if 0\n  a note: x,y\n%endif\nmov ax,bx\n",
       Spaces(), "%if 0\n  a note: x,y\n%endif\n        mov     ax,bx\n"},
      {"only conditionals nest in the body of %if 0, not the macro it keeps",
       "%if 0\n%endmacro\n  old: x,y\n%endif\nmov ax,bx\n", Spaces(),
       "%if 0\n%endmacro\n  old: x,y\n%endif\n        mov     ax,bx\n"},
      {"a comment line under the operands stays under them",
       "    mov ax, 1\n    mov cx, ax\n        ; cx, the copy\n", Spaces(),
       "        mov     ax, 1\n        mov     cx, ax\n                ; cx, the copy\n"},
      {"a comment right after its code stays near it when the column is far", "nop ; wait\n",
       Spaces(), "        nop ; wait\n"},
      {"a label's comment that touched it stays so, in the column of the others",
       "%1_count:\t\t; offset 0\n%1_reserved_sectors_cnt:; offset 2\n\tdw 0\n", Spaces(),
       "%1_count:               ; offset 0\n%1_reserved_sectors_cnt:; offset 2\n        dw      "
       "0\n"},
      {"a label's comment in one column with all the block's goes with them",
       "gdt_begin: ; the labels mark the sizes\n    dd 0x0 ; low\n    dd 0x0 ; high\n", Spaces(),
       "gdt_begin:                              ; the labels mark the sizes\n"
       "        dd      0x0                     ; low\n        dd      0x0                     ; "
       "high\n"},
      {"a row written off its name's table, short of the mnemonic column, goes on with it",
       "        mov ecx, 1\nweights db  1,  2,  4,  8\n    db 16, 32, 64, 128\n", Spaces(),
       "        mov     ecx, 1\nweights db       1,  2,  4,  8\n        db      16, 32, 64, 128\n"},
      {"a row written off the table of a name too long for the mnemonic column goes with the "
       "mnemonics: the name may push its directive off any column",
       "        mov ecx, 1\nlong_name_of_it db  1,  2,  4,  8\n            db 16, 32, 64, 128\n",
       Spaces(),
       "        mov     ecx, 1\nlong_name_of_it db  1, 2, 4, 8\n        db      16, 32, 64, 128\n"},
      {"a row left of the names' directives goes with the mnemonics, though a name nested below "
       "stood left of its level",
       "      rb length.#kind - ($ - outer#.#name)\n    tail@set equ\n"
       "    match all, tail@set \\\\{ virtual at .\\#name\n"
       "                           match all, val \\\\\\{ item kind val \\\\\\} \\\\}\n"
       "    tail@set equ item",
       Spaces(),
       "        rb      length.#kind - ($ - outer#.#name)\ntail@set equ\n"
       "        match   all, tail@set \\\\{ virtual at .\\#name\n"
       "                           match   all, val \\\\\\{ item kind val \\\\\\} \\\\}\n"
       "                   tail@set equ    item\n"},
      {"a row in the mnemonic column stays there, under a long name's table or not",
       "        mov ecx, 1\nlong_name_of_it db  1,  2,  4,  8\n        db 16, 32, 64, 128\n",
       Spaces(),
       "        mov     ecx, 1\nlong_name_of_it db  1, 2, 4, 8\n        db      16, 32, 64, 128\n"},
  };
  // The %if 0 rows show the body copied as written. Inside it only conditionals count toward the
  // matching %endif, so a stray %endmacro does not end the body early and the mov after %endif is
  // laid out as usual.
  ExpectLayouts(cases);
}

// Each of these once came out different when formatted again: what the layout learns from the
// author must read the same from its own output.
TEST(SasmAuthorsPlan, ItsOwnOutputTellsTheSamePlan) {
  // Tabs one column wide and the columns 17, 21 and 37: the layout most of these came from.
  const Layout narrow = TabWidth(1, Columns(17, 21, 37));
  // Rows carry no expected text. The only check is that output formatted again comes back
  // unchanged, across odd layouts such as tab width 1, a mnemonic column at 1, or nesting combined
  // with tab stops.
  const struct {
    // name labels the row in the failure trace.
    const char* name;
    // input is a std::string, so rows can build it by concatenation, as the later rows do with
    // std::string(30, 'm').
    std::string input;
    // layout comes from the same helpers as the other tests, often TabWidth, TabStops or Nested
    // wrapped around Columns.
    Layout layout;
    // The default member initialiser lets most rows leave limits out in aggregate initialisation;
    // only the rows about cut blocks or long lines set it.
    Limits limits{};
  } cases[] = {
      {"a structure's fields indented short of a tab stop, a name in the first column among them",
       "endp\n\nstruc SPAN\n{\n  .count      dd ?\nSPAN_READ_ONLY_BIT = 1\n  .blocksizes dd ?\n"
       "  .capacity   dq ?\n}\n",
       Tabs()},
      {"rows under a name whose directive comes to stand in the mnemonic column",
       "        IF WIDE\n                    DB  SIZE entry_rec   ; bytes in this table\n"
       "                    DB  44              ; region\n        ENDIF\n\n"
       "                    DB  SIZE entry_rec   ; bytes in this table\n"
       "                    DB  2               ; region\n"
       "PLAIN entry_rec "
       "<0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,"
       "8,9>\n",
       Tabs()},
      {"comment lines of a body under an opener with a comment",
       "        .IF eax == 1 ; the first case\n            mov ebx, 2\n"
       "        .ELSE ; any other value: nothing to do here for now, so no work\n"
       "            ; a note on this arm\n            ;mov ebx, 3\n        .ENDIF\n",
       Tabs()},
      {"a name that ends on the tab stop of the directive column",
       "    frame->pitch_offsets = ((pitch/64)<<22)| (base>>10);\n    frame->base     = base;\n",
       Tabs()},
      {"hand-made columns of lines nested apart",
       " EAX  \t`>,ZY` , 1\t \nIF\t\t;b<>\xc3\xff`x\rcount \t%endif   %1\t,\t$-$$\n", Nested(4)},
      {"a label's comment that lands on the kept comment column, with -nest",
       "\tproc  \t'0', %1 ;note one\n\t%%l:rept\t \r\t.loop:\t\t;note two\n"
       "%define  'x' ,1;note three\n\tstart:times\t ;note four\n",
       Nested(3, Tabs())},
      {"a short block beside one of its own, each with a line in the other's column, tab width 1",
       "\ts\n\to\n\n  x\n  m\n x\n  m\n", narrow},
      {"a row that stood left of its body's indent, after a label without a directive",
       "x::MACRO a\n@@:\n =\n", Nested(2)},
      {"a nested table whose names stay in the first column, one of them as wide as the directive "
       "column",
       "%if X\nwiener_shufA:  db  1,  2\nwiener_perm32: db  1,  9\n               db 17, 25\n",
       Nested(3, TabStops(14, 9, 13, 21))},
      {"a times with the mnemonics among names' times",
       "pb_1:    times 4 db 1\npb_2:    times 4 db 2\npb_3: K,BYTE\n       times 4 db 3\n"
       "pb_4:    times 4 db 4\n",
       Columns(1, 1, 9)},
      {"a row under a name too long for the directive column",
       "sgr_shuf:      db 128, 1, -1,  2,132,  3\n               db 129, 9, -1, 10,133, 11\n"
       "struct agp_3_5_dev\r\n    int    capndx;\r\n    u32_t  maxbw;\r\n",
       TabWidth(6, Columns(12, 16, 51))},
      {"a nested row that stands under a PROC by chance",
       "    .WHILE TRUE\r\nLONG_RET    PROC    FAR\r\n       dd ?   ;'WAVE'\n"
       "    .pid           dd ?   ;owner id\n        CMP     AL,'+'\n",
       Nested(4, TabWidth(11, Columns(2, 10, 27)))},
      {"x86inc's const whose directive is pushed right by the mnemonic column",
       "const o,db 2\nnop\n", Columns(17, 21, 37)},
      {"a member of a right-aligned table, padded past the operand column its block keeps",
       "virtat 0\n  end   v 1\n\tstack\t800h\n", narrow},
      {"a word that means what it does only in the first column, in a body, with -nest", "{\norg\n",
       Nested(2, TabStops(13, 6, 18, 31))},
      {"a line too long to hold under a conditional, the mnemonic column short of a tab stop",
       " if DE1\n.halt\n", TabStops(3, 1, 1, 9), Limits{.block_lines = 4, .long_line = 4}},
      {"a structure's field whose type is a word that closes a body", "STRUC\nr\n w\tENDP\nC\th\n",
       narrow},
      {"a field whose directive the names push right, and one padded to its column",
       "STRUC\n  row\tw\t?\n,  e ,\n", Nested(1, TabWidth(6, Columns(11, 11, 29)))},
      {"a line too long to hold that tells its body's indentation, the block's mnemonic column "
       "not the options'",
       "\tm\n\tt\n\t.if\nname_buffamac\n", TabStops(12, 17, 21, 37),
       Limits{.block_lines = 4, .block_bytes = 56, .long_line = 12}},
      {"a comment line under operands, in a comment column that no comment of the block keeps",
       "if\n\tcks:Wcell g\n\t\t\t\t\t;\n\tEXTRN\tTOat every cell gets\t\t;\n",
       Nested(2, TabStops(5, 6, 18, 31))},
      {"a directive padded to its operands' column that its name comes to reach",
       "G\tequ\nROW_BYT)ES\t=\ta\n", Nested(1, TabWidth(6, Columns(11, 11, 29)))},
      {"a field's label with a comment near it, nested as written", "STRUC\n a .\n i:       ;\n",
       TabStops(5, 7, 19, 33)},
      {"a nameless row whose first field ends where the name's above does, by chance",
       "G=110,4\ndb 16,\n", Nested(1, TabWidth(6, Columns(11, 11, 29)))},
      {"a field's directive padded to the operands, where the field names set their column",
       "STRUC\n\ttTS\t=\t0\n rdw\t?\no\t?\n", TabWidth(14, Columns(11, 15, 49))},
      {"a field named with a control byte, with -nest", "STRUC\n o\x08:  O\n", Nested(2, narrow)},
      {"hand-made columns after a tab in a text literal", "w\t,\t?\nl\t<\t?\n",
       TabWidth(14, Columns(11, 15, 49))},
      {"hand-made columns after a tab in a text literal inside a field", "w\t,\t?\nl\tx<\t?\n",
       TabWidth(14, Columns(11, 15, 49))},
      {"a table joined by the operands of a labelled line, its mnemonic off the table's column",
       ".loop:x mova q]\n    packuswb        /    m0\n    movq             [dstq]\n",
       TabWidth(11, Columns(6, 18, 31))},
      {"a structure's constant named like a prefix", "STRUC\nrep\t=s\n",
       Nested(1, TabWidth(6, Columns(11, 11, 29)))},
      {"a block of its own with a line in the first column, beside short blocks that disagree",
       "\tg\n\th\n\n\tr\n\n  x\n  x\n  m\n6\n", narrow},
      {"a label's comment that stood in one column with the block's comments, which stay by their "
       "code",
       "gdt_start: ; don't rem\n"
       "ove the labels, they're needed to compute sizes and jumps\n"
       "   \xe0\x95"
       "d 0x0 ; 4 byte\n"
       "    dd 0x0 ; 4 byte\n"
       "\n"
       "ment. base and length identical; size (1\xc6\xdf\x9d\x96t), always one less of its true "
       "size\n"
       "    dd gdt_start ; address (3   dx  db 10010010b\n"
       "    db 11001els, they're needed to compute sizes and jumps\n"
       "   \x03\x94\x81gdt_start: ; don't rem\n"
       "ove the labels, they're needed to compute sizes and jumps\n"
       "   \xe0\x95"
       "d 0x0 ; 4 byte\n"
       "    dd 0x0 ; 4 byte\n"
       "    dd 0x0 ; 4 byte",
       Nested(1, Cased(Case::kLower, TabStops(2, 5, 21, 49)))},
      {"data that only a block keeping its own column spoke of, in a file whose operands touch",
       "text TEXTE_DATA\n    mov dx, OFFSET msg\nconst pb_lo,   db  0,  2,  4,  6,  8, 10, 12, 14\n"
       "               db 16, 18, 20, 22, 24, 26, 28, 30\npw_round:      times 8 dw 64\n"
       "\tPUBLIC\twhere\n\nwhere\tCursor\t<0,0>\nblank\tdw\t0720h\t\t\t; a space, grey on black\n"
       "\tPUBLIC\tClearScreen\n\tpush\tdi\n\tmov\tax,SCREEN_SEG\n\tmov\tes,ax\n\txor\tdi,di\n"
       "\tmov\tax,[blank]\t\t; what every cell gets\n    jg .loop",
       narrow},
      {"a block that keeps to a column beside a file whose operands touch their words",
       "\tmov\tax,4C00h\n\tint\t21h\n\tpush\tcs\n\tpop\tds\n\tprint\thello\n\tmov\tax,4C00h\n"
       "\tmov\tax,4C00h\n\tint\t21h\n\n  end   virtulat a\n\tentry\tmain      xor ebx,ebx\n"
       "        int 0x80\nvals   *DWORD 1, 2, 3",
       narrow},
      {"a table of operands touching words that end in different columns",
       "    mov ax, @data\n    mov ds, ax\n    assume ds:_DATA\n    mov dx, OFFSET msg\n"
       "    mov ah, 09h\n Gxxxxxxx   int 21h\n    mov word ptr [bx], 1\n    push word [bx]\n"
       "    call label1\n    mov ax, 4C00h",
       narrow},
      {"a row under a field, another directive, whose first field comes to end where the field's "
       "does",
       "STRUC\tCursor\n\tmov\tcx,1999\n\txpop\ts\tdb  1,  2,  4,  8\n\tdb 16, 32, 64, 128\n",
       TabStops(1, 9, 9, 25)},
      {"a row that goes to the mnemonic column, under a name's directive that stands there",
       "        mov ecx,%1\n        mov edx,%2\n        int 0x80\n\nweights\tdb  1,  2,  4,  8\n"
       "\tdb 16, 32, 64, 128\n",
       TabStops(1, 9, 9, 25)},
      {"a first-column directive's word as the name of an ENDP, in a structure left open",
       "STRUC\tCursor\n  row\tdw\t?\n\tPUBLIC\tENDP\n\tEND\n", Spaces()},
      {"names whose directives stand in a column of their own, short of the tab stop where the "
       "operands go",
       "name_buffer rb 80\ncounters    rw 16\nwide\tdu 'wide text',0\nlogo\tfile 'logo.bin'\n",
       TabStops(4, 1, 1, 9)},
      {"a nested row written off its name's table, whose directive comes to stand in the mnemonic "
       "column",
       "WndProc proc x\ncaption\tdb \"Demo\", 0\nweights\tdb  1,  2,  4,  8\n"
       "\tdb 16, 32, 64, 128\n",
       Nested(7, narrow)},
      {"a row in the first column under x86inc's const, whose directive's column is not noted",
       "const name_of_it,   db  0,  2,  4\ndw 0xAA\n", Spaces()},
      {"a field named like a first-column directive, its line too long to be held",
       "STRUC\tCursor\n\tPUBLIC\twursor\t<0,0>\n",
       Cased(Layout::LetterCase::kLower, Nested(1, TabStops(1, 13, 13, 33))),
       Limits{.block_lines = 1, .block_bytes = 28, .long_line = 16}},
      {"a row written off the table of a name that pushed its directive right of the others",
       "wc\t\tWNDCLASSEX <>\nweights\tdb  1,  2,  4,  8\n\tdb 16, 32, 64, 128\n"
       "    dec                  hd\n    jg .loop\n    RET",
       TabStops(1, 9, 9, 25)},
      {"a row in the first column written off the table of a name too long for the mnemonic "
       "column",
       "weightsandmore\tdb  1,  2,  4,  8\ndb 16, 32, 64, 128\n\tjne\t@F\n"
       "\tinvoke\tPostQuitMessage, NULL\n\txor\teax, eax\n",
       narrow},
      {"a row that comes to stand under a name's directive in the mnemonic column, its operands in "
       "another column than the name's",
       "%ifndef MACROS_ASM\n%macro  PRINT 2 ; text, length\nWndProc proc hWn\t\tWNDCLASSEX <>\n"
       "caption\tdb \"Demo\", 0\nweights\tdb  1,  2,  4,  8\n\tdb 16, 32, 64, 128\n",
       Cased(Layout::LetterCase::kUpper, Nested(4, narrow))},
      {"a row under a name pushed right of another name's directive, to the mnemonic column",
       "        mov ebx,1\n        mov ecx,%1\n        mov edx,%2\nwc\t\tWNDCSSEX <>\n"
       "weights\tdb  1,  2,  4,  8\n\tdb 16, 32, 64, 128",
       narrow},
      {"a row under a nested name that stays in the first column, its directive padded when "
       "formatted",
       "\tpush\tcs\n\tpop\tds\n\tprint\thello\nif DEBUG > 0\n if DEBUG > 1\n"
       "weights\tdb  1,  2,    2,  4,  8\n\tdb 16, 32,code\n",
       Cased(Layout::LetterCase::kLower, Nested(5, narrow))},
      {"a row in the mnemonic column under a name that formatting pads to its directive",
       "hInstance\tHINSTANCE6 ?\nweights\tdb  1,  2,  4,  8\n\tdb  6, 32, 64, 128\n\n"
       "\tDOS program xor\teax, eax\n\tret\n\tret\n",
       TabStops(1, 9, 9, 25)},
      {"x86inc's const line and its row in a table, in a file whose operands touch their words",
       "    mov ax, @data\n    mov ds, ax\n    assume ds:_DATA\n    mov word ptr [bx], 1\n"
       "    push word [bx]\nconst pb_lo,   db  0,  6,  8, 10, 12, 14\n"
       "               db 16, 18, 20, 22, 24\n    mov ah, 09h\n    int 21h\n"
       "    mov word ptr [bx], 1\n    push word [bx]\nweights\tdb  1,  2,  4,   8",
       TabStops(1, 9, 9, 25)},
      {"a block whose names' operands formatting lines up, beside data in a file whose operands "
       "touch their words",
       "  xor ax,ax\n  mov ds,ax\n  mov es , ax\n  rupts WORD 5\nanswer = 42\nbuf db  while\n"
       "  or al,al\n  jz .halt\n  mov ah,0x0e ; teletype output\n  mov bx,0x0007\n  int 0x10\n\n"
       "dw 0xAA55\ntext TEXTEQU <a,  b>",
       TabStops(1, 9, 9, 25)},
      {"a block whose names formatting pads more of, beside a data line in a file whose operands "
       "touch their words",
       "count   WORD  'vals    DWORD 1, 2, 3\nanswer = 42\n    mov ds, ax\n    assume ds:_DATA\n"
       "    mov dx, OFFSET msg\n    mov ah, 09h\n    int 21h\n    mov word ptr [bx], 1\n"
       "    mov ax, 4C00h\n    int 21h\n\ncode segment public 'CODE'\n@@: loop @B\n"
       "public_ent0-($-$$) db 0\ndw 0x5AA5\n",
       TabStops(1, 9, 9, 25)},
      {"a field padded past a word as wide as the column, which formatting evens to one blank",
       "STRUC\tCursor\n  row\tdwnaloby  ck\n\n if DEBUG > 1\n    mov dx, OFFSET msg\n"
       "    mov ah, 09h\n    int 21h\n    mov word ptr [bx], 1\n    push word [bx]\n"
       "wc\t\tWNDCLASSEX <>\nweights\tdb  1,  2,  4,  8\n\tcmp\tuMsg, WM_DESTROY\t; closing?\n"
       "\tjne\t@F\n\tinvoke\tPostQuitMessage, NULL\n\txor\teax, ebx\n",
       TabStops(1, 9, 9, 25)},
      {"the widest word of a block padded past the column, which formatting evens to one blank",
       "        mov eax,4\n        " + std::string(30, 'm') +
           " ebx,1\n        mov ecx,%1\n        mov edx,%2\n           mov eax,4\n  " +
           std::string(40, 'k') +
           "      mov ebx,1\n        mov ecx,%1\n        mov edx,%2\n        int 0x80\n\n"
           "%%again: dec %1\n        jnzin %",
       TabStops(1, 9, 9, 25)},
      {"a block that keeps a column for its data, which formatting pads to it, beside data in a "
       "file whose operands touch their words",
       "message:    db \"Hello, world!\", 10\nmessage_len equ        pop ebp\n\n"
       "buf db 10 dup (?)\ntext TEXTEQU <a,  b>\n    mov ax, @data\n    mov ds, r [bx], 1\n"
       "    push word [bx]\n    call label1\n    mov ax, 4C00h\n    int 21h\nmment   text   \n"
       "        mov eax , 1\n        xor ebx,ebx",
       TabStops(1, 9, 9, 25)},
      {"a block whose far longest word overflows alone, the column standing short of it",
       "teoicsn .data\nmessage:    dlwe       dd 1,2 ,3,   4\n\n        dec ecx\n"
       "        mov eax,ecx\n        pop ebp\n      " +
           std::string(29, 't') +
           "     repne   scasb\n        not ecx\n        dec ecx\n        mov eax,ecx\n"
           "        pop ebp\n      " +
           std::string(78, 't') + "  ret",
       TabWidth(1, Columns(17, 21, 37))},
      {"a padded name's directive short of a tab stop, and a long name further than it can widen",
       "const pb_lo,   db  0,  2,  4\n e  db 1\n", TabStops(5, 1, 1, 9)},
  };
  // Unlike ExpectLayouts, the loop checks neither an expected text nor that only whitespace
  // changed: these inputs are judged on the fixed point alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second call uses the same layout and limits, so any difference can only come from
    // reading the formatter's own output.
    const std::string once = FormatText(c.input, c.layout, c.limits);
    EXPECT_EQ(FormatText(once, c.layout, c.limits), once);
  }
}

// A file that ends in ^Z or NUL padding keeps that last line without a line end, whereas a last
// line of code gains one.
TEST(SasmAuthorsPlan, TheMsDosPaddingThatEndsAFileGetsNoLineEnd) {
  // The ^Z after CR LF stays the final byte, with nothing added after it.
  EXPECT_EQ(FormatText("mov ax, 1\r\n\x1a", Spaces()), "        mov     ax, 1\r\n\x1a");
  // Lengths are given because the literals hold NULs. The input is 8 bytes, and the output 21:
  // eight blanks, db, six blanks, 0, LF and the three NULs.
  EXPECT_EQ(FormatText(std::string("db 0\n\0\0\0", 8), Spaces()),
            std::string("        db      0\n\0\0\0", 21));
  // Any other last line without a line end gets the one before it.
  EXPECT_EQ(FormatText("nop\r\nnop", Spaces()), "        nop\r\n        nop\r\n");
}

}  // namespace
}  // namespace sasm
