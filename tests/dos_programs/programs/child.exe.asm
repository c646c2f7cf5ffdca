; An .EXE image with a header of its own: one relocation, its own stack segment, a minimum and
; a maximum allocation. Prints whether the relocation and the stack were set up, its command
; tail, and the path DOS put after its environment; ends with exit code 7.
        bits 16

section header start=0 vstart=0
        db "MZ"
        dw (32 + code_size) % 512            ; bytes in the last page
        dw (32 + code_size + 511) / 512      ; pages
        dw 1                                 ; relocations
        dw 2                                 ; header paragraphs
        dw stack_paragraphs + 10h            ; minimum beyond the image
        dw 0FFFFh                            ; maximum: all there is
        dw code_paragraphs                   ; SS, from the load segment
        dw stack_size                        ; SP
        dw 0                                 ; checksum
        dw start - start                     ; IP
        dw 0                                 ; CS, from the load segment
        dw 28                                ; the relocation table
        dw 0                                 ; overlay
        dw fixup + 1 - start, 0              ; the load segment goes into "mov ax, 0"

section code start=32 vstart=0
start:
        mov dx, es                           ; the prefix's segment, as DOS hands it over
fixup:  mov ax, 0
        mov ds, ax
        mov si, t_relocated
        mov bx, cs
        cmp ax, bx
        call print_yes_no
        mov si, t_stack
        mov ax, ss
        sub ax, bx
        cmp ax, code_paragraphs
        jne .stack_shown
        cmp sp, stack_size
.stack_shown:
        call print_yes_no

        mov si, t_tail                       ; the tail, from the prefix
        call print_text
        mov es, dx
        mov cl, [es:80h]
        xor ch, ch
        mov di, 81h
.tail:  jcxz .tail_done
        mov dl, [es:di]
        mov ah, 02h
        int 21h
        inc di
        dec cx
        jmp .tail
.tail_done:
        mov dl, ']'
        mov ah, 02h
        int 21h
        call print_line_end

        mov si, t_path                       ; after the environment's last string
        call print_text
        mov ax, [es:2Ch]
        mov es, ax
        xor di, di
.skip:  cmp word [es:di], 0
        je .found
        inc di
        jmp .skip
.found: add di, 4                            ; the two zeros, and the count word
.path:  mov dl, [es:di]
        or dl, dl
        jz .path_done
        mov ah, 02h
        int 21h
        inc di
        jmp .path
.path_done:
        call print_line_end
        mov ax, 4C07h
        int 21h

; Prints the text at SI and "yes" when ZF is set, "no" when not.
print_yes_no:
        pushf
        call print_text
        popf
        mov si, t_yes
        je .shown
        mov si, t_no
.shown: call print_text
        ret

%include "print.inc"

t_relocated: db "child: relocated ", 0
t_stack:     db "child: stack ", 0
t_yes:       db "yes", 13, 10, 0
t_no:        db "no", 13, 10, 0
t_tail:      db "child: tail [", 0
t_path:      db "child: path ", 0
code_end:

code_size        equ code_end - start
code_paragraphs  equ (code_size + 15) / 16
stack_size       equ 100h
stack_paragraphs equ stack_size / 16
