/*
 * Runs the program by default and with input waiting, keeping each outcome in a function's static
 * so later callers share one run. From these and one fresh run it finds, once, the first rule
 * broken. Another helper skips a test, or fails it under CI.
 */
#include "plain_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

void skipOutsideCi(const std::string& why) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != '\0') {
        ADD_FAILURE() << why << "; under CI (CI=" << ci << "), every test of this build must run";
        return;
    }
    // This returns from this function only; the caller's body goes on.
    GTEST_SKIP() << why;
}

const Outcome& toAFile() {
    static const Outcome outcome = run({});
    return outcome;
}

const std::string waitingInput = "42\ninput\n";

const Outcome& withInputWaiting() {
    static const Outcome outcome = run({.in = Stdin::Pipe, .input = waitingInput});
    return outcome;
}

const BrokenRule& whyThePlainRunBreaksARule() {
    static const BrokenRule broken = []() -> BrokenRule {
        const Outcome& plain = toAFile();
        // Tested before the exit status, since a timed-out run would also differ from "exited with
        // 0".
        if (statusOf(plain).starts_with("did not end")) {
            return {"its plain run " + statusOf(plain), CLASSES_HOLDER_OUTPUT};
        }
        if (statusOf(plain) != "exited with 0") {
            return {"its plain run " + statusOf(plain) + ", not with status 0",
                    CLASSES_HOLDER_OUTPUT};
        }
        if (!plain.err.empty()) {
            return {
                "its plain run writes on standard error, where it writes nothing (where that "
                "is a sanitizer's report, " CLASSES_HOLDER_SANITIZED " shows it)",
                CLASSES_HOLDER_OUTPUT};
        }
        // A fresh run, as toAFile() would give the same stored outcome again.
        if (run({}).out != plain.out) {
            return {"it writes something else each time it runs", CLASSES_HOLDER_OUTPUT};
        }
#ifndef _WIN32  // the launcher has no pipes there
        // Taking just "42\n" would leave "input\n", which already differs.
        if (withInputWaiting().unread != waitingInput) {
            return {"it reads its standard input", CLASSES_HOLDER_READS_NOTHING};
        }
#endif
        return {};
    }();
    return broken;
}
