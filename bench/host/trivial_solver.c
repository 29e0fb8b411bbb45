/* The trivial solver of the solver-run benchmark: writes a small output file for its input
   file, named as a real solver names it (the input's stem + "_out.txt"), and exits with 0. */
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char name[4096];
  const char* input = argv[1];
  const char* dot = strrchr(input, '.');
  size_t stem = dot && dot != input ? (size_t)(dot - input) : strlen(input);
  if (stem + sizeof "_out.txt" > sizeof name) return 2;
  memcpy(name, input, stem);
  strcpy(name + stem, "_out.txt");
  FILE* out = fopen(name, "w");
  if (!out) return 1;
  fputs("Title:  Trivial solver output\nL1  0.00\nL2  0.00\n", out);
  return fclose(out) == 0 ? 0 : 1;
}
