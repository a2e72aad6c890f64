/* The floor of the start-up figures (bench/startup): the least that writing the program's two
   lines costs, a C program that writes them with printf, as classes writes them with the record's
   values of main.cpp, built with gcc -O2 -static. */
#include <stdio.h>

int main(void) {
    printf("Classes: Velquorin(practice)\n");
    printf("Foo: inum = %d, sname =%s, dsize=%g\n", 42, "hello", 3.14);
    return 0;
}
