// Runs the built classes executable as a user or a script does and checks the exact bytes it
// writes and the status it ends with, whatever its standard output is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string expectedOutput =
    "Classes: Velquorin(practice)\n"
    "Foo: inum = 42, sname =hello, dsize=3.14\n";

// What the program's standard output is connected to.
enum class Stdout { File, Pipe, DevFull, Closed, BrokenPipe };

struct Launch {
    std::vector<std::string> args{};  // after the program's name
    std::vector<std::string> env = inheritedEnvironment();
    bool closeStdin = false;                            // otherwise it reads from /dev/null
    Stdout out = Stdout::File;

    static std::vector<std::string> inheritedEnvironment() {
        std::vector<std::string> vars;
        for (char** var = environ; *var != nullptr; ++var) {
            vars.emplace_back(*var);
        }
        return vars;
    }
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
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

Outcome run(Launch launch) {
    std::vector<std::string> argStrings = {CLASSES_EXE};
    argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv = pointersTo(argStrings);
    std::vector<char*> envp = pointersTo(launch.env);

    File outFile(std::tmpfile(), &std::fclose);
    File errFile(std::tmpfile(), &std::fclose);
    if (!outFile || !errFile) {
        ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
        return {};
    }
    int pipeFds[2] = {-1, -1};
    const bool piped = launch.out == Stdout::Pipe || launch.out == Stdout::BrokenPipe;
    if (piped && pipe(pipeFds) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    if (launch.out == Stdout::BrokenPipe) {
        close(pipeFds[0]);  // nobody will ever read
        pipeFds[0] = -1;
    }

    const pid_t pid = fork();
    if (pid == 0) {
        // In the child: only async-signal-safe calls until exec.
        signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this test runner ignores
        if (launch.closeStdin) {
            close(STDIN_FILENO);
        } else {
            dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        }
        switch (launch.out) {
            case Stdout::File: dup2(fileno(outFile.get()), STDOUT_FILENO); break;
            case Stdout::Pipe:
            case Stdout::BrokenPipe: dup2(pipeFds[1], STDOUT_FILENO); break;
            case Stdout::DevFull: dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO); break;
            case Stdout::Closed: close(STDOUT_FILENO); break;
        }
        dup2(fileno(errFile.get()), STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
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
        {"with an empty environment", {.env = {}}},
        {"with a German locale", {.env = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}}},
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
        const std::string diagnostic = std::string("classes: write error: ") + std::strerror(c.error) + "\n";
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
