; fasm.asm - flat assembler: a DOS program with a macro, nested
; conditions, reserved data and an included file.

	format	MZ
	entry	main:start
	stack	400h

DEBUG = 1

macro print msg
{
	mov	dx,msg
	mov	ah,9
	int	21h
}

segment main use16

start:
	push	cs
	pop	ds
	print	hello
if DEBUG > 0
 if DEBUG > 1
	print	verbose
 else
	print	terse
 end if
end if
	mov	ax,4C00h
	int	21h

hello	db 'Hello from FASM$'
terse	db 'debug$'
verbose	db 'debug, verbose$'
name_buffer rb 80
counters    rw 16
wide	du 'wide text',0
logo	file 'logo.bin'

virtual at 0
header rb 16
  end   virtual
