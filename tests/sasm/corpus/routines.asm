;;; routines.asm - string routines with their data, 32-bit NASM
%define SYS_WRITE 4
%define STDOUT    1

section .data
message:    db "Hello, world!", 10
message_len equ $ - message
quote_char  db '"'
apostrophe  db "'"
tricky      db 'semi;colon', "dq""uote", `tab\tand\`tick;`, 0
table       dd 1,2 ,3,   4
empty_str db ''

section .bss
buffer resb 256

section .text
global _start, strlen

; strlen: eax = length of the zero-terminated string at [esp+4]
strlen:
        push ebp
        mov ebp,esp
        mov edi,[ebp+8]
        xor ecx,ecx
        not ecx
        xor al,al
        cld
        repne   scasb
        not ecx
        dec ecx
        mov eax,ecx
        pop ebp
        ret

_start: mov eax,SYS_WRITE
	mov ebx,STDOUT
	mov ecx,message
	mov edx,message_len
	int 0x80
        lock xadd [counter],eax
        mov dword [buffer+4*ecx], 0x0     ;    spaced    comment   text   
        mov eax , 1
        xor ebx,ebx
        int 0x80
