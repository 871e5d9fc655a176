; masm.asm - MASM style with a data segment and a procedure
.model small
.stack 100h
.386

.data
msg     BYTE 'Hello from MASM$'
count   WORD 5
vals    DWORD 1, 2, 3
answer = 42
buf db 10 dup (?)
text TEXTEQU <a,  b>

.code
main PROC
    mov ax, @data
    mov ds, ax
    assume ds:_DATA
    mov dx, OFFSET msg
    mov ah, 09h
    int 21h
    mov word ptr [bx], 1
    push word [bx]
    call label1
label1:
    mov ax, 4C00h
    int 21h
main ENDP

code segment public 'CODE'
@@: loop @B
public_entry::
    ret
code ends
END main
