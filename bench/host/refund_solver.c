/* The made-up solver of the whole-return benchmarks: stands for every form. Adds the amounts of
   lines L1a (wages) and L25a to L25c (tax withheld) of its input file, reads lines L11 and L17 of each
   output file a line of its input names (a key holding "FileName", or "FederalReturn"), and
   writes the input's stem + "_out.txt": its wages as L11, 3.8% of the wages it read as L17, and
   its refund or amount owed (withheld less a tenth of its wages and the L17s it read). Two
   forms that name each other's outputs settle in three rounds, as a 1040 and its 8960 do. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static double value_in(const char* path, const char* key) {
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char line[4096];
  size_t n = strlen(key);
  double v = 0;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, key, n) == 0 && strncmp(line + n, " = ", 3) == 0) {
      v = atof(line + n + 3);
      break;
    }
  }
  fclose(f);
  return v;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* in = fopen(argv[1], "r");
  if (!in) {
    printf("Could not open input file %s\n", argv[1]);
    return 1;
  }
  double wages = 0, withheld = 0, read_wages = 0, read_tax = 0;
  char line[4096];
  while (fgets(line, sizeof line, in)) {
    char* save = NULL;
    char* key = strtok_r(line, " \t\r\n", &save);
    if (!key) continue;
    size_t k = strlen(key);
    if (k > 0 && key[k - 1] == ':') key[--k] = '\0';
    int is_link = strstr(key, "FileName") != NULL || strcmp(key, "FederalReturn") == 0;
    int is_withheld = strcmp(key, "L25a") == 0 || strcmp(key, "L25b") == 0 || strcmp(key, "L25c") == 0;
    double* sum = strcmp(key, "L1a") == 0 ? &wages : is_withheld ? &withheld : NULL;
    for (char* word = strtok_r(NULL, " \t\r\n", &save); word; word = strtok_r(NULL, " \t\r\n", &save)) {
      if (word[0] == ';' || word[0] == '{') break;
      if (is_link) {
        read_wages += value_in(word, "L11");
        read_tax += value_in(word, "L17");
        break;
      }
      if (sum) {
        char* end;
        double v = strtod(word, &end);
        if (*end != '\0' && *end != ';') {
          printf("Bad float '%s', reading %s\n", word, key);
          fclose(in);
          return 1;
        }
        *sum += v;
        if (*end == ';') break;
      }
    }
  }
  fclose(in);

  char name[4096];
  const char* dot = strrchr(argv[1], '.');
  size_t stem = dot && dot != argv[1] ? (size_t)(dot - argv[1]) : strlen(argv[1]);
  if (stem + sizeof "_out.txt" > sizeof name) return 2;
  memcpy(name, argv[1], stem);
  strcpy(name + stem, "_out.txt");
  FILE* out = fopen(name, "w");
  if (!out) return 1;
  double refund = withheld - wages / 10 - read_tax;
  fprintf(out, "Title:  Made-up solver output\nL11 = %.2f\nL17 = %.2f\n", wages, read_wages * 0.038);
  if (refund >= 0) fprintf(out, "L34 = %.2f\nL35a = %.2f\nL37 = 0.00\n", refund, refund);
  else fprintf(out, "L34 = 0.00\nL35a = 0.00\nL37 = %.2f\n", -refund);
  if (fclose(out) != 0) return 1;
  printf("Made-up solver: wrote %s\n", name);
  return 0;
}
