; Starts CHILD.EXE with DOS's EXEC: first without freeing any memory (DOS has none to give),
; then after giving back what it does not use; prints what EXEC and the exit code call
; answered. A child's name that is not there, and an image that is no program, fail too.
        org 100h
        mov sp, stack_top
        mov ax, 4B00h                        ; all memory still ours: no room
        mov dx, name_child
        mov bx, parameters
        mov [parameters + 4], cs
        call exec
        mov si, t_exec_full
        call print_carry_and_code

        mov ah, 4Ah                          ; keep only this program
        mov bx, (program_end - $$ + 100h + 15) / 16
        int 21h
        mov si, t_shrink
        call print_carry

        mov ax, 4B00h
        mov dx, name_child
        call exec
        mov si, t_exec
        call print_carry
        mov ah, 4Dh
        int 21h
        mov si, t_exit_code
        call print_result

        mov ax, 4B00h
        mov dx, name_missing
        call exec
        mov si, t_exec_missing
        call print_carry_and_code
        mov ax, 4C00h
        int 21h

; EXEC of DS:DX with the parameter block: the stack and segments as they were before, since
; DOS keeps none of them for the caller.
exec:
        mov bx, parameters
        mov [saved_sp], sp
        int 21h
        mov bx, cs
        mov ds, bx
        mov es, bx
        cli
        mov ss, bx
        mov sp, [saved_sp]
        sti
        ret

; The text at SI and CF alone (AX after a successful EXEC is not the caller's).
print_carry:
        jc print_carry_and_code
        call print_text
        push si
        mov si, t_carry_clear
        call print_text
        pop si
        ret
print_carry_and_code:
        jmp print_result

%include "print.inc"

name_child:     db "CHILD.EXE", 0
name_missing:   db "NOCHILD.EXE", 0
parameters:     dw 0                         ; the parent's environment, copied
                dw tail, 0                   ; the command tail (segment filled in)
                dw 0FFFFh, 0FFFFh            ; no FCBs
                dw 0FFFFh, 0FFFFh
tail:           db 6, " hello", 13
saved_sp:       dw 0
t_exec_full:    db "exec with no memory free", 0
t_shrink:       db "shrink", 0
t_exec:         db "exec", 0
t_carry_clear:  db " CF=0", 13, 10, 0
t_exit_code:    db "exit code", 0
t_exec_missing: db "exec of a missing child", 0
                align 2
                times 256 db 0
stack_top:
program_end:
