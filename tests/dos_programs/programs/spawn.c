/* A C program that allocates memory, starts CHILD.EXE through DOS's EXEC and prints the
   child's exit code: what a program of the smallest DOS model does to run another. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int exec_program();
unsigned int data_segment();
unsigned int child_exit_code();

static unsigned int parameters[7];
static char tail[] = "\006 hello\r";

int main() {
  char *buffer = malloc(2000);
  int failed;
  if (buffer == 0) {
    printf("no memory\n");
    return 1;
  }
  memset(buffer, 'x', 2000);
  printf("allocated %d bytes\n", 2000);
  fflush(stdout); /* before the child writes to the same file */
  parameters[0] = 0;
  parameters[1] = (unsigned int)tail;
  parameters[2] = data_segment();
  parameters[3] = parameters[4] = parameters[5] = parameters[6] = 0xFFFF;
  failed = exec_program("CHILD.EXE", parameters);
  if (failed) {
    printf("exec failed: error %d\n", failed);
    return 2;
  }
  printf("child's exit code %u\n", child_exit_code() & 0xFF);
  printf("buffer kept %d\n", buffer[1999] == 'x');
  return 0;
}

#asm
; exec_program(name, parameter block): 0, or DOS's error code. DOS keeps no register but CS:IP
; for its caller, and this model's data and stack are not in the code's segment: their segment
; and the stack pointer are kept in the code segment, the one register that comes back.
  .text
saved_ds:
  .word 0
saved_sp:
  .word 0
export _exec_program
_exec_program:
  push bp
  mov bp, sp
  push si
  push di
  mov dx, [bp+4]
  mov bx, [bp+6]
  push ds
  pop es
  seg cs
  mov [saved_ds], ds
  seg cs
  mov [saved_sp], sp
  mov ax, #0x4B00
  int #0x21
  seg cs
  mov bx, [saved_ds]
  mov ds, bx
  mov es, bx
  cli
  mov ss, bx
  seg cs
  mov sp, [saved_sp]
  sti
  jc exec_failed
  xor ax, ax
exec_failed:
  pop di
  pop si
  pop bp
  ret

export _data_segment
_data_segment:
  mov ax, ds
  ret

export _child_exit_code
_child_exit_code:
  mov ah, #0x4D
  int #0x21
  ret
#endasm
