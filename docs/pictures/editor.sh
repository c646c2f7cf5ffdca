# dosdeck runs Linux programs as well as the suite's: nano, drawn in the PC's colours and code
# page 437, with syntax colouring from its own rc file (editor.nanorc).
cat > hello.c <<'C'
#include <stdio.h>

/* Said once at the start of every session. */
int main(void) {
  for (int i = 0; i < 3; ++i) {
    printf("Hello from dosdeck, line %d\n", i + 1);
  }
  return 0;
}
C
nano --rcfile="$PICTURES/editor.nanorc" hello.c
