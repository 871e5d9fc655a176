; macros.asm - NASM preprocessor use
%ifndef MACROS_ASM
%define MACROS_ASM

%macro  PRINT 2 ; text, length
        mov eax,4
        mov ebx,1
        mov ecx,%1
        mov edx,%2
        int 0x80
%endmacro

%macro SAVE_ALL 0
  pusha
  pushf
%endmacro

%macro  counted 1
%%again: dec %1
        jnz %%again
%endmacro

#include "ignored_by_nasm.inc"
%assign LIMIT 10
%rep LIMIT
        nop
%endrep

%if LIMIT > 5
  SAVE_ALL
%else
  PRINT msg , len
%endif

%endif ; MACROS_ASM
