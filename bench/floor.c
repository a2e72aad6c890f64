/* The floor of the start-up figures (bench/startup): the least that writing the program's output
   costs, a C program that writes it with one fputs, built with gcc -O2 -static. Its text, OUTPUT,
   is the bytes of tests/expected_output.txt, which bench/startup gives it. */
#include <stdio.h>

int main(void) { return fputs(OUTPUT, stdout) == EOF; }
