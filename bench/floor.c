/* The floor of the start-up figures (bench/startup): the least that writing the program's two
   lines costs, a C program that writes them with printf, built with gcc -O2 -static. Its values
   are the record's in main.cpp; bench/startup checks that it writes what
   tests/expected_output.txt holds. */
#include <stdio.h>

int main(void) {
    printf("Classes: Velquorin(practice)\n");
    printf("Foo: inum = %d, sname =%s, dsize=%g\n", 42, "hello", 3.14);
    return 0;
}
