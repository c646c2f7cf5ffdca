; DOS's memory blocks: a program that frees what it does not use, allocates blocks, resizes and
; frees them; the failures with the largest size that would have fitted; a block that is none.
; Segment values depend on the DOS, so only their order and the sizes DOS answers are shown.
        org 100h
        mov sp, stack_top
        mov ah, 48h                          ; all memory is this program's at first
        mov bx, 10h
        int 21h
        mov si, t_alloc_full
        call print_result

        mov ah, 4Ah                          ; keep only this program
        mov bx, (program_end - $$ + 100h + 15) / 16
        int 21h
        mov si, t_shrink
        call print_carry

        mov ah, 48h                          ; more than there is: the largest in BX
        mov bx, 0FFFFh
        int 21h
        mov si, t_alloc_all
        call print_result
        mov [largest], bx

        mov ah, 48h
        mov bx, 100h
        int 21h
        mov si, t_alloc_a
        call print_carry
        mov [block_a], ax
        mov ah, 48h
        mov bx, 100h
        int 21h
        mov si, t_alloc_b
        call print_carry
        mov [block_b], ax
        mov si, t_distance                   ; B right after A and its header
        call print_text
        mov ax, [block_b]
        sub ax, [block_a]
        call print_hex16
        call print_line_end

        mov ah, 48h                          ; the largest is now smaller by both and headers
        mov bx, 0FFFFh
        int 21h
        mov si, t_largest_less
        call print_text
        mov ax, [largest]
        sub ax, bx
        call print_hex16
        call print_line_end

        mov es, [block_a]                    ; A shrinks, then cannot grow past B
        mov ah, 4Ah
        mov bx, 80h
        int 21h
        mov si, t_shrink_a
        call print_carry
        mov ah, 4Ah
        mov bx, 300h
        int 21h
        mov si, t_grow_a
        call print_result
        mov ax, bx
        mov si, t_grow_a_room
        call print_text
        call print_hex16
        call print_line_end
        mov ah, 4Ah                          ; up to its old size it can
        mov bx, 100h
        int 21h
        mov si, t_regrow_a
        call print_carry

        mov es, [block_b]
        mov ah, 49h
        int 21h
        mov si, t_free_b
        call print_carry
        mov ax, cs                           ; a segment that starts no block
        add ax, 10h
        mov es, ax
        mov ah, 49h
        int 21h
        mov si, t_free_none
        call print_result
        mov es, [block_a]
        mov ah, 49h
        int 21h
        mov si, t_free_a
        call print_carry

        mov ah, 48h                          ; all of it back
        mov bx, 0FFFFh
        int 21h
        mov si, t_largest_again
        call print_text
        mov ax, [largest]
        sub ax, bx
        call print_hex16
        call print_line_end
        mov ax, 4C00h
        int 21h

; The text at SI and CF alone, where AX holds a segment that depends on the DOS.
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

largest:         dw 0
block_a:         dw 0
block_b:         dw 0
t_alloc_full:    db "allocate with none free", 0
t_shrink:        db "shrink to the program", 0
t_alloc_all:     db "allocate FFFF paragraphs", 0
t_alloc_a:       db "allocate A", 0
t_alloc_b:       db "allocate B", 0
t_distance:      db "B - A ", 0
t_largest_less:  db "largest shrank by ", 0
t_shrink_a:      db "shrink A", 0
t_grow_a:        db "grow A past B", 0
t_grow_a_room:   db "A could grow to ", 0
t_regrow_a:      db "grow A back", 0
t_free_b:        db "free B", 0
t_free_none:     db "free a segment that is no block", 0
t_free_a:        db "free A", 0
t_largest_again: db "largest after freeing, less than at first by ", 0
t_carry_clear:   db " CF=0", 13, 10, 0
                 align 2
                 times 256 db 0
stack_top:
program_end:
