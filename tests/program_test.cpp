// Runs the built classes executable as a user or a script does and checks the exact bytes it
// writes and the status it ends with, whatever its standard output is.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string expectedOutput =
    "Classes: Velquorin(practice)\n"
    "Foo: inum = 42, sname =hello, dsize=3.14\n";

// What the program's standard output is connected to.
enum class Stdout { File, Pipe, DevFull, Closed, BrokenPipe };

struct Launch {
    std::vector<std::string> args{};                // after the program's name
    std::optional<std::vector<std::string>> env{};  // when set, the whole environment
    bool closeStdin = false;                        // otherwise it reads from /dev/null
    Stdout out = Stdout::File;
};

struct Outcome {
    std::string out;
    std::string err;
    int status = 0;  // as waitpid reports it
};

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
        text.push_back(static_cast<char>(ch));
    }
    return text;
}

std::string drain(int fd) {
    std::string text;
    std::array<char, 4096> chunk{};
    ssize_t n = 0;
    while ((n = read(fd, chunk.data(), chunk.size())) > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return text;
}

// The null-terminated array of C strings that exec takes.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Makes fd the child's descriptor target, or closes target when fd is -1.
void redirect(int target, int fd) {
    if (fd < 0) {
        close(target);
    } else {
        dup2(fd, target);
    }
}

Outcome run(Launch launch) {
    std::vector<std::string> argStrings = {CLASSES_EXE};
    argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv = pointersTo(argStrings);
    std::vector<char*> envp = launch.env ? pointersTo(*launch.env) : std::vector<char*>{};

    const File input(launch.closeStdin ? nullptr : std::fopen("/dev/null", "r"), &std::fclose);
    const File outFile(
        launch.out == Stdout::DevFull ? std::fopen("/dev/full", "w") : std::tmpfile(),
        &std::fclose);
    const File errFile(std::tmpfile(), &std::fclose);
    std::array<int, 2> pipeFds = {-1, -1};
    const bool piped = launch.out == Stdout::Pipe || launch.out == Stdout::BrokenPipe;
    if (!outFile || !errFile || (!input && !launch.closeStdin) ||
        (piped && pipe(pipeFds.data()) != 0)) {
        ADD_FAILURE() << "cannot set up the program's files: " << std::strerror(errno);
        return {};
    }
    if (launch.out == Stdout::BrokenPipe) {
        close(pipeFds[0]);  // nobody will ever read
    }
    int stdoutFd = fileno(outFile.get());
    if (piped) {
        stdoutFd = pipeFds[1];
    } else if (launch.out == Stdout::Closed) {
        stdoutFd = -1;
    }

    const pid_t pid = fork();
    if (pid == 0) {
        // In the child: only async-signal-safe calls until exec.
        signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this test runner ignores
        redirect(STDIN_FILENO, input ? fileno(input.get()) : -1);
        redirect(STDOUT_FILENO, stdoutFd);
        redirect(STDERR_FILENO, fileno(errFile.get()));
        if (launch.env) {
            execve(argv[0], argv.data(), envp.data());
        } else {
            execv(argv[0], argv.data());
        }
        _exit(127);
    }

    Outcome outcome;
    if (piped) {
        close(pipeFds[1]);
    }
    if (launch.out == Stdout::Pipe) {
        outcome.out = drain(pipeFds[0]);
        close(pipeFds[0]);
    }
    if (pid < 0 || waitpid(pid, &outcome.status, 0) != pid) {
        ADD_FAILURE() << "could not run " << CLASSES_EXE << ": " << std::strerror(errno);
        return {};
    }
    if (launch.out == Stdout::File) {
        outcome.out = contents(outFile.get());
    }
    outcome.err = contents(errFile.get());
    return outcome;
}

bool exitedWith(const Outcome& outcome, int code) {
    return WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == code;
}

// However it is started and wherever its output goes, it writes the same two lines and exits 0.
TEST(Program, WritesTheSameTwoLinesHoweverStarted) {
    struct Case {
        const char* what;
        Launch launch;
    };
    std::vector<Case> cases = {
        {"to a file", {}},
        {"to a pipe", {.out = Stdout::Pipe}},
        {"with arguments", {.args = {"--help", "-v", "two words", ""}}},
        {"with an empty environment", {.env = std::vector<std::string>{}}},
        {"with a German locale",
         {.env = std::vector<std::string>{"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}}},
        {"with standard input closed", {.closeStdin = true}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = run(c.launch);
        EXPECT_EQ(outcome.out, expectedOutput);
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(exitedWith(outcome, 0)) << "wait status " << outcome.status;
    }
}

// A write that fails is reported on standard error and in the exit status.
TEST(Program, ReportsAFailedWrite) {
    struct Case {
        Stdout out;
        int error;
    };
    for (const Case& c : {Case{Stdout::DevFull, ENOSPC}, Case{Stdout::Closed, EBADF}}) {
        const std::string diagnostic =
            std::string("classes: write error: ") + std::strerror(c.error) + "\n";
        SCOPED_TRACE(diagnostic);
        const Outcome outcome = run({.out = c.out});
        EXPECT_EQ(outcome.err, diagnostic);
        EXPECT_TRUE(exitedWith(outcome, 1)) << "wait status " << outcome.status;
    }
}

// Like other tools, it is ended by SIGPIPE when the reader of its output has gone.
TEST(Program, EndsBySigpipeWhenTheReaderIsGone) {
    const Outcome outcome = run({.out = Stdout::BrokenPipe});
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGPIPE)
        << "wait status " << outcome.status;
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
