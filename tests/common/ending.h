// How a child process ended, in words, from its wait status, for the launcher and main_test's
// child alike: "exited with 0", "killed by SIGPIPE", or, where SIGALRM ended it, which the time
// limit of a run sends (CLASSES_RUN_LIMIT), that it did not end in time. POSIX.
#pragma once

#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX's signal numbers
#include <sys/wait.h>

#include <array>
#include <string>
#include <utility>

// A signal's name, for the ones a test may see.
inline std::string signalName(int sig) {
    const std::array<std::pair<int, const char*>, 10> names = {{
        {SIGABRT, "SIGABRT"},
        {SIGALRM, "SIGALRM"},
        {SIGBUS, "SIGBUS"},
        {SIGFPE, "SIGFPE"},
        {SIGILL, "SIGILL"},
        {SIGKILL, "SIGKILL"},
        {SIGPIPE, "SIGPIPE"},
        {SIGSEGV, "SIGSEGV"},
        {SIGSYS, "SIGSYS"},
        {SIGTERM, "SIGTERM"},
    }};
    for (const auto& [number, name] : names) {
        if (number == sig) {
            return name;
        }
    }
    return "signal " + std::to_string(sig);
}

// The seconds that a run of the program has before SIGALRM ends it: a test fails, it never hangs.
constexpr unsigned runLimitSeconds = CLASSES_RUN_LIMIT;

// How the process whose wait status this is ended; a SIGALRM is taken for its time limit, of so
// many seconds.
inline std::string endingOf(int status, unsigned limitSeconds = runLimitSeconds) {
    // status is not const: macOS and the BSDs define these macros through its address.
    if (WIFEXITED(status)) {
        return "exited with " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return "did not end within " + std::to_string(limitSeconds) + " s, and was ended";
    }
    if (WIFSIGNALED(status)) {
        return "killed by " + signalName(WTERMSIG(status));
    }
    return "stopped, with wait status " + std::to_string(status);
}
