// main, and the close of standard output that it ends with, from the program's own source, for a
// test program that runs them in its own process (main_test). source/program.cpp is the one file
// of it that compiles that source, so that an edit of the program rebuilds that small file alone.
#pragma once

// The program's main, run with no arguments, in whichever of its two standard forms it is written.
int programMain();

// The program's closeStandardOutput(), which main ends with.
int programClose();
