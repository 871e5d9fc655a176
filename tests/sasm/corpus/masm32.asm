; masm32.asm - MASM for Win32: a window procedure with its parameters over
; several lines, data of the program's own types, a COMMENT block and a
; table lined up by hand.

	.386
	.model flat, stdcall
	option casemap:none

	include windows.inc

WinMain	PROTO :DWORD,:DWORD,:DWORD,:DWORD
IDC_EXIT equ 1001
IDC_ABOUT equ 1002
MAX_PATH_LENGTH equ 260
retries=3

COMMENT ~
  The window class is registered once; the message loop
  ends when WM_QUIT comes in. Note: no ; comments in here.
~

	.data
hInstance	HINSTANCE ?
wc		WNDCLASSEX <>
caption	db "Demo", 0
weights	db  1,  2,  4,  8
	db 16, 32, 64, 128

	.code
WndProc proc hWnd:HWND,
             uMsg:UINT,
             wParam:WPARAM, lParam:LPARAM
	cmp	uMsg, WM_DESTROY	; closing?
	jne	@F
	invoke	PostQuitMessage, NULL
	xor	eax, eax
	ret
@@:	invoke	DefWindowProc, hWnd, uMsg, wParam, lParam
	ret
WndProc endp

	end
