// The program's plain run, as a user runs it (to a file, with nothing to read), which every other
// way of running it is held to, and whether it already breaks a rule that another test holds: for
// the tests of the built program (program_test.cpp, output_test.cpp).
#pragma once

#include <string>

#include "run/launcher.h"

// Skips the test, saying why, where the system cannot give what it needs. Under CI (the variable
// CI set to anything but nothing, as CMakeLists.txt has it) every test that the build has is meant
// to run, so there it fails instead. What a build lacks by design is decided when it is configured,
// and such tests are not built. The caller returns after it.
void skipOutsideCi(const std::string& why);

// The program run to a file with nothing to read, as a user runs it: what it writes, on standard
// output and standard error, and how it ends. Made once.
const Outcome& toAFile();

// What a program given input leaves of it: it reads nothing. Made once, where the system has pipes.
extern const std::string waitingInput;
const Outcome& withInputWaiting();

// Why the program's plain run already breaks a rule that another test holds, and that test, or
// none: then the tests of the program in other surroundings stand aside, as each would otherwise
// fail for that rule, not its own.
struct BrokenRule {
    std::string why;
    const char* holder = nullptr;
};
const BrokenRule& whyThePlainRunBreaksARule();
