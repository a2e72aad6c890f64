// Runs a function in a child process of the test's own, as a death test does, and gives back what
// it wrote on standard error and how it ended: the program's close ends its standard output, which
// the test runner's must outlive. On POSIX the child is forked here: GoogleTest's death tests keep
// a child's standard error in a file in /tmp, whatever TMPDIR says, and a test writes nowhere but
// under TMPDIR. Elsewhere the child is a death test's, whose files go where TEMP says, and which
// runs the test again up to its own child: between two children, no assertion may be fatal.
#pragma once

#include <functional>
#include <string>

struct ChildOutcome {
    std::string err;      // what it wrote on standard error
    bool exited = false;  // it ended by exit, with `status`; else it was killed, or never started
    int status = 0;
    std::string how;  // how it ended, in words: "exited with 0", "killed by signal 6"
};

// The child's exit status is body's result. On POSIX it has the build's CLASSES_RUN_LIMIT seconds
// before SIGALRM ends it, so that a test fails and never hangs.
ChildOutcome runInAChild(const std::function<int()>& body);
