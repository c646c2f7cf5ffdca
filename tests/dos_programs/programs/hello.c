/* A C program of the smallest DOS model: its start-up sizes its memory, then it allocates,
   prints through the C library and ends with a return code. */
#include <stdio.h>
#include <stdlib.h>

int main() {
  char *block = malloc(100);
  printf("hello from bcc %d\n", block != 0);
  return 5;
}
