; boot.asm - a boot sector that prints a greeting and halts
[bits 16]
[org 0x7c00]

start:
  cli                     ; no interrupts while the stack moves
  xor ax,ax
  mov ds,ax
  mov es , ax
  mov ss,ax
  mov sp,0x7c00
  sti

  mov si,greeting
.print: lodsb              ; next character
  or al,al
  jz .halt
  mov ah,0x0e ; teletype output
  mov bx,0x0007
  int 0x10
  jmp short .print

.halt:	hlt
	jmp .halt

greeting db 'Booting; please wait...',13,10,0

times 510-($-$$) db 0
dw 0xAA55
