; Standard input redirected from a file, read by DOS's character functions: one line by 0Ah
; (echoed as DOS echoes it), then byte by byte by 08h up to the end-of-text mark.
        org 100h
        mov ah, 0Ah
        mov dx, line
        int 21h
        mov si, t_line
        call print_text
        mov cl, [line + 1]
        xor ch, ch
        mov si, line + 2
.line:  jcxz .line_done
        mov dl, [si]
        mov ah, 02h
        int 21h
        inc si
        dec cx
        jmp .line
.line_done:
        mov dl, ']'
        mov ah, 02h
        int 21h
        call print_line_end
.byte:  mov ah, 08h
        int 21h
        cmp al, 1Ah
        je .done
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .byte
.done:  mov ax, 4C03h
        int 21h

%include "print.inc"

t_line: db "line [", 0
line:   db 20, 0
        times 21 db 0
