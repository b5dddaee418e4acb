#include <stdio.h>

/* Prints a greeting. */
int main(void) {
  int n = 3;
  printf("%d\n", n);
  return 0;
}
