#include "child.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A matcher that matches any text, and keeps it: what the death test's child wrote on standard
// error, which GoogleTest hands to the matcher in the test's own process.
class Keeps : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit Keeps(std::string& text) : kept(&text) {}
    bool MatchAndExplain(const std::string& text,
                         ::testing::MatchResultListener* /*listener*/) const override {
        *kept = text;
        return true;
    }
    void DescribeTo(std::ostream* os) const override { *os << "anything"; }

private:
    std::string* kept;
};

}  // namespace

ChildOutcome runInAChild(const std::function<int()>& body) {
    ChildOutcome outcome;
    const auto ended = [&outcome](int status) {
        outcome.exited = true;
        outcome.status = status;
        outcome.how = "exited with " + std::to_string(status);
        return true;
    };
    EXPECT_EXIT(std::exit(body()), ended,
                ::testing::Matcher<const std::string&>(new Keeps(outcome.err)));
    return outcome;
}

#else

#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX's sigprocmask and the like
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/ending.h"

using namespace std::string_literals;

namespace {

// In the child: SIGALRM ends it after the time limit, even where the test runner blocks or ignores
// that signal.
void setTimeLimit() {
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    signal(SIGALRM, SIG_DFL);
    alarm(runLimitSeconds);
}

}  // namespace

ChildOutcome runInAChild(const std::function<int()>& body) {
    ChildOutcome outcome;
    std::array<int, 2> ends = {-1, -1};
    if (pipe(ends.data()) != 0) {
        outcome.how = "not started: no pipe could be made: "s + std::strerror(errno);
        return outcome;
    }
    std::fflush(nullptr);  // what the runner's streams hold goes out once, not again from the child
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        if (dup2(ends[1], STDERR_FILENO) != STDERR_FILENO) {
            _exit(127);
        }
        close(ends[1]);
        setTimeLimit();
        std::exit(body());
    }
    close(ends[1]);
    if (pid < 0) {
        outcome.how = "not started: fork failed: "s + std::strerror(errno);
        close(ends[0]);
        return outcome;
    }
    std::array<char, 4096> chunk{};
    ssize_t n = 0;
    while ((n = read(ends[0], chunk.data(), chunk.size())) > 0) {
        outcome.err.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(ends[0]);
    int status = 0;  // not const: macOS and the BSDs define the macros through its address
    if (waitpid(pid, &status, 0) != pid) {
        outcome.how = "not waited for: "s + std::strerror(errno);
        return outcome;
    }
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : 0;
    outcome.how = endingOf(status);
    return outcome;
}

#endif
