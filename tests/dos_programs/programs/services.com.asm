; DOS's services beyond files and memory, with the answers every DOS gives alike: folders and
; the current one, rename, a file's date and time, the extended error, new and temporary files,
; what a handle is, free space, the current drive, the version, the clock's ticks, and the
; multiplex interrupt's installation check.
        org 100h
        mov ah, 39h                          ; a folder, made current
        mov dx, name_sub
        int 21h
        mov si, t_mkdir
        call print_carry
        mov ah, 3Bh
        int 21h
        mov si, t_chdir
        call print_carry
        call print_current_folder
        mov ah, 3Bh
        mov dx, name_root
        int 21h
        call print_current_folder

        mov ah, 3Ch                          ; A.TXT, renamed to B.TXT
        xor cx, cx
        mov dx, name_a
        int 21h
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ah, 56h
        mov dx, name_a
        mov di, name_b
        int 21h
        mov si, t_rename
        call print_carry
        mov ah, 56h
        mov dx, name_a
        mov di, name_c
        int 21h
        mov si, t_rename_missing
        call print_result
        mov ah, 5Bh                          ; a new file where one is
        xor cx, cx
        mov dx, name_b
        int 21h
        mov si, t_create_new_there
        call print_result
        mov ah, 59h                          ; what DOS says of that failure
        xor bx, bx
        int 21h
        mov si, t_extended
        call print_text
        call print_hex16
        call print_line_end

        mov ax, 3D02h                        ; B.TXT's date and time set, then read back
        mov dx, name_b
        int 21h
        mov [handle], ax
        mov bx, ax
        mov ax, 5701h
        mov cx, 0A5A0h                       ; 20:45:00
        mov dx, 5A8Eh                        ; 1995-04-14
        int 21h
        mov si, t_set_time
        call print_carry
        mov ax, 5700h
        int 21h
        mov si, t_get_time
        call print_carry

        mov ax, 4400h                        ; a file: no device, drive C
        mov bx, [handle]
        int 21h
        mov si, t_ioctl_file
        call print_text
        mov ax, dx
        and ax, 0BFh                         ; bit 6 tells whether it was written since
        call print_hex16
        call print_line_end
        mov ah, 3Eh
        mov bx, [handle]
        int 21h
        mov ax, 4400h                        ; standard error is the console
        mov bx, 2
        int 21h
        mov si, t_ioctl_console
        call print_text
        mov ax, dx
        and ax, 80h
        call print_hex16
        call print_line_end

        mov ah, 5Ah                          ; a temporary file in the current folder
        xor cx, cx
        mov dx, temporary
        int 21h
        mov si, t_temporary
        call print_carry
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ah, 41h
        mov dx, temporary
        int 21h
        mov si, t_temporary_deleted
        call print_carry
        mov ah, 41h
        mov dx, name_b
        int 21h
        mov ah, 3Ah
        mov dx, name_sub
        int 21h

        mov ah, 36h                          ; free space: drive C, then one there is not
        mov dl, 3
        int 21h
        mov si, t_free_c
        cmp ax, 0FFFFh
        call print_yes_no
        mov ah, 36h
        mov dl, 25
        int 21h
        mov si, t_free_y
        call print_text
        call print_hex16
        call print_line_end
        mov ah, 19h
        int 21h
        mov si, t_drive
        call print_text
        call print_hex8
        call print_line_end
        mov ah, 30h
        int 21h
        mov si, t_version
        cmp al, 5
        jb .old
        cmp al, al
.old:   call print_yes_no

        xor ah, ah                           ; the clock's ticks do not go back
        int 1Ah
        mov [ticks], dx
        mov [ticks + 2], cx
        mov cx, 0FFFFh
.wait:  loop .wait
        xor ah, ah
        int 1Ah
        mov si, t_ticks
        cmp cx, [ticks + 2]
        jne .ticks_shown
        cmp dx, [ticks]
        jae .ticks_same
        jmp .ticks_shown
.ticks_same:
        cmp ax, ax
.ticks_shown:
        call print_yes_no

        mov ax, 1600h                        ; nothing answers this installation check
        int 2Fh
        mov si, t_multiplex
        call print_text
        call print_hex8
        call print_line_end
        mov ax, 4C00h
        int 21h

; The current folder as function 47h gives it, in brackets.
print_current_folder:
        mov ah, 47h
        xor dl, dl
        mov si, folder
        int 21h
        mov si, t_folder
        call print_text
        mov si, folder
        call print_text
        mov dl, ']'
        mov ah, 02h
        int 21h
        call print_line_end
        ret

print_yes_no:
        pushf
        call print_text
        popf
        mov si, t_yes
        je .shown
        mov si, t_no
.shown: call print_text
        ret

print_carry:
        jc .failed
        call print_text
        push si
        mov si, t_carry_clear
        call print_text
        pop si
        ret
.failed:
        jmp print_result

%include "print.inc"

name_sub:            db "SUB", 0
name_root:           db "\", 0
name_a:              db "A.TXT", 0
name_b:              db "B.TXT", 0
name_c:              db "C.TXT", 0
temporary:           db ".\", 0
                     times 16 db 0
handle:              dw 0
ticks:               dw 0, 0
t_mkdir:             db "make folder", 0
t_chdir:             db "change folder", 0
t_folder:            db "current folder [", 0
t_rename:            db "rename", 0
t_rename_missing:    db "rename a missing file", 0
t_create_new_there:  db "create new where a file is", 0
t_extended:          db "extended error ", 0
t_set_time:          db "set date and time", 0
t_get_time:          db "get date and time", 0
t_ioctl_file:        db "file information ", 0
t_ioctl_console:     db "console is a device ", 0
t_temporary:         db "temporary file", 0
t_temporary_deleted: db "temporary file deleted", 0
t_free_c:            db "free space of C refused ", 0
t_free_y:            db "free space of a drive not there ", 0
t_drive:             db "current drive ", 0
t_version:           db "version 5 or later ", 0
t_ticks:             db "ticks go on ", 0
t_multiplex:         db "installation check ", 0
t_yes:               db "yes", 13, 10, 0
t_no:                db "no", 13, 10, 0
t_carry_clear:       db " CF=0", 13, 10, 0
folder:              times 64 db 0
