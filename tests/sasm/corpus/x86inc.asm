; x86inc.asm - a NASM source on the x86inc macro layer: tables, a function
; with its arguments over two lines, and SIMD code with its operands
; lined up on their commas.

%include "config.asm"
%include "x86inc.asm"

SECTION_RODATA 32

const pb_lo,   db  0,  2,  4,  6,  8, 10, 12, 14
               db 16, 18, 20, 22, 24, 26, 28, 30
pw_round:      times 8 dw 64
pd_shift:      dd 6

%macro SUM_ROW 2 ; dst, src
    pmaddubsw    %1, %2
  %if cpuflag(avx2)
    vpermq       %1, %1, q3120
  %endif
%endmacro

SECTION .text

INIT_YMM avx2
cglobal blend_rows, 4, 6, 8, dst, stride, src, h, \
                             tmp, cnt
    mova                 m4, [pw_round]
    movifnidn            hd, hm
.loop:
    mova                 m0, [srcq]   ; two rows at once
    vinserti128          m0, [srcq+strideq], 1
    SUM_ROW              m0, m4
    pmulhrsw             m0, [pd_shift]
    packuswb             m0, m0
    movq             [dstq], xm0
    add                srcq, 32
    add                dstq, strideq
    dec                  hd
    jg .loop
    RET
