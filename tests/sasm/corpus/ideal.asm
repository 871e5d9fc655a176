; ideal.asm - TASM in IDEAL mode: segments by name, procedures with their
; arguments, a structure, and comments that go on under one another.

	IDEAL
	MODEL	SMALL,C

	INCLUDE	"screen.inc"

SCREEN_SEG	=	0B800h
ROW_BYTES	=	160

STRUC	Cursor
  row	dw	?
  col	dw	?
ENDS

	DATASEG

	EXTRN	Ticks:WORD		; counted by the timer handler
	PUBLIC	where

where	Cursor	<0,0>
blank	dw	0720h			; a space, grey on black

	CODESEG

;
; Clear the screen and put the cursor home
;
PROC	ClearScreen  page:WORD
	PUBLIC	ClearScreen
	push	di
	mov	ax,SCREEN_SEG
	mov	es,ax
	xor	di,di
	mov	ax,[blank]		; what every cell gets
					; (attribute in the high byte)
	mov	cx,2000
	rep	stosw
	pop	di
	ret
	ENDP

	END
