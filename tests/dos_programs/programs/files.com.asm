; The file services on handles: create, write, move, read, size, close, the errors of a
; missing file, and a search that finds nothing. Prints each answer as CF and AX.
        org 100h
        mov ah, 3Ch                 ; create TEST.DAT
        xor cx, cx
        mov dx, name_data
        int 21h
        mov si, t_create
        call print_ok_or_result
        mov bx, ax
        mov ah, 40h                 ; write "abcdef"
        mov cx, 6
        mov dx, bytes
        int 21h
        mov si, t_write
        call print_result
        mov ax, 4200h               ; to offset 2
        xor cx, cx
        mov dx, 2
        int 21h
        mov si, t_seek
        call print_result
        mov ah, 3Fh                 ; read 10: 4 come
        mov cx, 10
        mov dx, buffer
        int 21h
        mov si, t_read
        call print_result
        mov si, buffer
        mov byte [buffer+4], 0
        call print_text
        call print_line_end
        mov ax, 4202h               ; the size
        xor cx, cx
        xor dx, dx
        int 21h
        mov si, t_size
        call print_result
        mov ah, 3Eh
        int 21h
        mov si, t_close
        call print_result
        mov ah, 3Eh                 ; closed twice: invalid handle
        int 21h
        mov si, t_close
        call print_result
        mov ax, 3D00h               ; a file that is not there
        mov dx, name_missing
        int 21h
        mov si, t_open_missing
        call print_result
        mov ax, 3D00h               ; in a folder that is not there
        mov dx, name_no_folder
        int 21h
        mov si, t_open_no_folder
        call print_result
        mov ah, 41h
        mov dx, name_data
        int 21h
        mov si, t_delete
        call print_result
        mov ah, 41h
        mov dx, name_data
        int 21h
        mov si, t_delete
        call print_result
        mov ah, 4Eh                 ; nothing matches
        xor cx, cx
        mov dx, name_pattern
        int 21h
        mov si, t_find
        call print_result
        mov ax, 4C00h
        int 21h

; A handle's number depends on what the DOS has open: only whether the call worked is shown.
print_ok_or_result:
        jc print_result
        call print_text
        push si
        mov si, t_done
        call print_text
        pop si
        ret

%include "print.inc"

name_data:        db "TEST.DAT", 0
name_missing:     db "MISSING.DAT", 0
name_no_folder:   db "NOFOLDER\X.DAT", 0
name_pattern:     db "*.NON", 0
bytes:            db "abcdef"
t_create:         db "create", 0
t_done:           db " done", 13, 10, 0
t_write:          db "write", 0
t_seek:           db "seek", 0
t_read:           db "read", 0
t_size:           db "size", 0
t_close:          db "close", 0
t_open_missing:   db "open missing", 0
t_open_no_folder: db "open in missing folder", 0
t_delete:         db "delete", 0
t_find:           db "find none", 0
buffer:           times 16 db 0
