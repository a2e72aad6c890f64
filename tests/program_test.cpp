// Runs the built classes executable as a user or a script does and checks the exact bytes it
// writes and the status it ends with, whatever its standard output is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__) && defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#define CLASSES_FAULTS  // system-call faults can be injected with a seccomp filter
#endif

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string recordLine = "Foo: inum = 42, sname =hello, dsize=3.14\n";
const std::string expectedOutput = "Classes: Velquorin(practice)\n" + recordLine;

// What the program's standard output is connected to.
enum class Stdout { File, Pipe, DevFull, Closed, BrokenPipe, Terminal };

// A system call on the program's standard output that is made to fail.
struct Fault {
    long syscall;           // its number, SYS_write or SYS_close
    int error;              // the errno it fails with
    std::size_t count = 0;  // for a write, only one of this many bytes; 0 for any
};

struct Launch {
    std::vector<std::string> args{};                // after the program's name
    std::optional<std::vector<std::string>> env{};  // when set, the whole environment
    bool closeStdin = false;                        // otherwise it reads from /dev/null
    Stdout out = Stdout::File;
    bool ignoreSigpipe = false;  // as some job runners leave it; otherwise the default action
    std::optional<Fault> fault{};
    bool watched = false;  // with the stdout watch preloaded (see stdout_watch.cpp)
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

#ifdef CLASSES_FAULTS
// A seccomp program that fails the faulty system call with its error when it is made on
// descriptor 1 (and, for a write with a count, with that count), and lets every other call through.
// Installed in the child before exec, it holds for the program that the child becomes, linked
// statically or not.
class FaultFilter {
public:
    explicit FaultFilter(const std::optional<Fault>& fault) {
        if (fault) {
            code = program(*fault);
        }
    }

    // In the child: async-signal-safe, and false if the filter could not be installed.
    bool install() {
        if (!code) {
            return true;
        }
        sock_fprog program{static_cast<unsigned short>(code->size()), code->data()};
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): prctl is the only way in
        return prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) == 0 &&
               // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
               prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    }

private:
    using Code = std::vector<sock_filter>;

    // Each check loads a word of the call's data and, if it is not the value wanted, skips to the
    // last instruction, which lets the call through; a call that passes every check fails.
    static Code program(Fault fault) {
        const std::size_t firstArgument = offsetof(seccomp_data, args);  // its low half
        std::vector<std::pair<std::size_t, std::uint32_t>> checks = {
            {offsetof(seccomp_data, arch), AUDIT_ARCH_X86_64},
            {offsetof(seccomp_data, nr), static_cast<std::uint32_t>(fault.syscall)},
            {firstArgument, STDOUT_FILENO},
        };
        if (fault.count != 0) {
            checks.emplace_back(firstArgument + 2 * sizeof(std::uint64_t),
                                static_cast<std::uint32_t>(fault.count));
        }
        Code code;
        for (std::size_t n = 0; n < checks.size(); ++n) {
            code.push_back(
                {BPF_LD | BPF_W | BPF_ABS, 0, 0, static_cast<std::uint32_t>(checks[n].first)});
            const auto rest = static_cast<std::uint8_t>(2 * (checks.size() - n - 1) + 1);
            code.push_back({BPF_JMP | BPF_JEQ | BPF_K, 0, rest, checks[n].second});
        }
        code.push_back(
            give(SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(fault.error) & SECCOMP_RET_DATA)));
        code.push_back(give(SECCOMP_RET_ALLOW));
        return code;
    }
    static constexpr sock_filter give(std::uint32_t action) {
        return {BPF_RET | BPF_K, 0, 0, action};
    }

    std::optional<Code> code;  // none when no fault is wanted
};
#else
// No fault can be injected here, and the cases that need one are not built.
class FaultFilter {
public:
    explicit FaultFilter(const std::optional<Fault>& /*fault*/) {}
    static bool install() { return true; }
};
#endif

// Makes fd the child's descriptor target, or closes target when fd is -1.
void redirect(int target, int fd) {
    if (fd < 0) {
        close(target);
    } else {
        dup2(fd, target);
    }
}

// The program's whole environment, or none to keep the tests' own. A watched program gets only
// what it needs for the watch: it reads no variable of its own.
std::optional<std::vector<std::string>> environmentOf(const Launch& launch) {
#ifdef CLASSES_WATCH
    if (launch.watched) {
        std::vector<std::string> env = launch.env.value_or(std::vector<std::string>{});
        env.emplace_back("LD_PRELOAD=" CLASSES_WATCH);
        return env;
    }
#endif
    return launch.env;
}

// A pseudo-terminal: the device the program writes to, and the side a terminal window reads,
// where each newline arrives as a carriage return and a newline. -1 for each when none is open.
struct Terminal {
    int device = -1;
    int screen = -1;
};

Terminal openTerminal() {
    Terminal terminal;
    terminal.screen = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.screen >= 0 && grantpt(terminal.screen) == 0 && unlockpt(terminal.screen) == 0) {
        const char* name = ptsname(terminal.screen);  // NOLINT(concurrency-mt-unsafe): one thread
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open takes a mode only to create
        terminal.device = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    }
    if (terminal.device < 0 && terminal.screen >= 0) {
        close(terminal.screen);
        terminal.screen = -1;
    }
    return terminal;
}

// In the child, between fork and exec, so with only async-signal-safe calls: gives the program
// its descriptors 0, 1 and 2 (-1 for closed), its SIGPIPE disposition and its fault, and
// becomes it, with the environment envp, or with the tests' own if that is empty.
[[noreturn]] void startProgram(const Launch& launch, const std::array<int, 3>& fds,
                               FaultFilter& filter, std::vector<char*>& argv,
                               std::vector<char*>& envp) {
    signal(SIGPIPE, launch.ignoreSigpipe ? SIG_IGN : SIG_DFL);  // whatever the runner has
    for (int target = 0; target < 3; ++target) {
        redirect(target, fds.at(static_cast<std::size_t>(target)));
    }
    if (!filter.install()) {
        _exit(126);
    }
    if (envp.empty()) {
        execv(argv[0], argv.data());
    } else {
        execve(argv[0], argv.data(), envp.data());
    }
    _exit(127);
}

Outcome run(const Launch& launch) {
    std::vector<std::string> argStrings = {CLASSES_EXE};
    argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv = pointersTo(argStrings);
    std::optional<std::vector<std::string>> envStrings = environmentOf(launch);
    std::vector<char*> envp = envStrings ? pointersTo(*envStrings) : std::vector<char*>{};

    const File input(launch.closeStdin ? nullptr : std::fopen("/dev/null", "r"), &std::fclose);
    const File outFile(
        launch.out == Stdout::DevFull ? std::fopen("/dev/full", "w") : std::tmpfile(),
        &std::fclose);
    const File errFile(std::tmpfile(), &std::fclose);
    std::array<int, 2> pipeFds = {-1, -1};
    const bool piped = launch.out == Stdout::Pipe || launch.out == Stdout::BrokenPipe;
    const Terminal terminal = launch.out == Stdout::Terminal ? openTerminal() : Terminal{};
    if (!outFile || !errFile || (!input && !launch.closeStdin) ||
        (piped && pipe(pipeFds.data()) != 0) ||
        (launch.out == Stdout::Terminal && terminal.device < 0)) {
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
    } else if (launch.out == Stdout::Terminal) {
        stdoutFd = terminal.device;
    }

    FaultFilter filter(launch.fault);
    const int stdinFd = input ? fileno(input.get()) : -1;
    const pid_t pid = fork();
    if (pid == 0) {
        startProgram(launch, {stdinFd, stdoutFd, fileno(errFile.get())}, filter, argv, envp);
    }

    Outcome outcome;
    if (piped) {
        close(pipeFds[1]);
    }
    if (launch.out == Stdout::Terminal) {
        close(terminal.device);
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
    if (launch.out == Stdout::Terminal) {
        outcome.out = drain(terminal.screen);  // what it holds; then, with no writer left, EIO
        close(terminal.screen);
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

// Why the program cannot be watched in this build, or null if it can.
#ifdef CLASSES_NO_WATCH
const char* const noWatch = CLASSES_NO_WATCH;
#else
const char* const noWatch = nullptr;
#endif

// Once standard output is closed, nothing writes to or flushes its C stream, not even the
// standard library's flush at exit: the watch would say so on standard error.
TEST(Program, LeavesStandardOutputAloneOnceClosed) {
    if (noWatch != nullptr) {
        GTEST_SKIP() << "cannot watch the program here: " << noWatch;
    }
    const Outcome outcome = run({.watched = true});
    EXPECT_EQ(outcome.out, expectedOutput);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(exitedWith(outcome, 0)) << "wait status " << outcome.status;
}

// A write that fails, or a close that reports an earlier write as failed: one case of it.
struct WriteError {
    const char* name;
    Launch launch;
    int error;        // the errno that the report gives the reason of; 0 for a report with none
    std::string out;  // what still reaches the file or the terminal
};

void PrintTo(const WriteError& c, std::ostream* os) { *os << c.name; }

class ReportsAFailedWrite : public ::testing::TestWithParam<WriteError> {
protected:
    // It is reported on standard error, once and in one line, and in the exit status.
    static void expectReport(const Launch& launch) {
        const WriteError& c = GetParam();
        if (c.launch.out == Stdout::DevFull && access("/dev/full", W_OK) != 0) {
            GTEST_SKIP() << "this system has no /dev/full";
        }
        const Outcome outcome = run(launch);
        const std::string reason = c.error != 0 ? std::string(": ") + std::strerror(c.error) : "";
        EXPECT_EQ(outcome.err, "classes: write error" + reason + "\n");
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_TRUE(exitedWith(outcome, 1)) << "wait status " << outcome.status;
    }
};

TEST_P(ReportsAFailedWrite, OnStandardErrorAndInTheStatus) { expectReport(GetParam().launch); }

// The report needs no memory: with the watch, every allocation fails once the write has.
TEST_P(ReportsAFailedWrite, EvenWithNoMemoryLeft) {
    if (noWatch != nullptr) {
        GTEST_SKIP() << "cannot watch the program here: " << noWatch;
    }
    Launch launch = GetParam().launch;
    launch.watched = true;
    expectReport(launch);
}

// On a terminal the C library writes each line as it comes. libc++, which the static build uses,
// hands it the record line with fwrite, and a line-buffered fwrite that fails to write still
// reports success: only the C stream's error flag tells, and carries no reason. libstdc++ writes
// the line's end with putc, which does report the failure, errno and all.
constexpr int terminalError = CLASSES_STATIC ? 0 : EIO;

const std::vector<WriteError> writeErrors = {
    {"FullDevice", {.out = Stdout::DevFull}, ENOSPC, ""},
    {"ClosedDescriptor", {.out = Stdout::Closed}, EBADF, ""},
    {"PipeWithNoReaderAndSigpipeIgnored",
     {.out = Stdout::BrokenPipe, .ignoreSigpipe = true},
     EPIPE,
     ""},
#ifdef CLASSES_FAULTS
    {"WriteFailsWithEio", {.fault = Fault{SYS_write, EIO}}, EIO, ""},
    {"CloseFailsWithEio", {.fault = Fault{SYS_close, EIO}}, EIO, expectedOutput},
    {"RecordLineLostOnATerminal",
     {.out = Stdout::Terminal, .fault = Fault{SYS_write, EIO, recordLine.size()}},
     terminalError,
     "Classes: Velquorin(practice)\r\n"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Program, ReportsAFailedWrite, ::testing::ValuesIn(writeErrors),
                         [](const auto& c) { return std::string(c.param.name); });

// Like other tools, it is ended by SIGPIPE when the reader of its output has gone.
TEST(Program, EndsBySigpipeWhenTheReaderIsGone) {
    const Outcome outcome = run({.out = Stdout::BrokenPipe});
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGPIPE)
        << "wait status " << outcome.status;
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
