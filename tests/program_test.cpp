// Runs the built classes executable as a user or a script does and checks the exact bytes it
// writes and the status it ends with, whatever its standard output is.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX's sigprocmask and the like
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): POSIX's posix_openpt and the like
#include <sys/wait.h>
#include <unistd.h>

#ifdef CLASSES_FAULTS
#include <seccomp.h>
#endif

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <version>  // says which standard library this is

#include "output_check.h"

// The process's environment, which exec passes on: POSIX's, though not every <unistd.h> says so.
// NOLINTNEXTLINE(readability-redundant-declaration,cppcoreguidelines-avoid-non-const-global-variables)
extern char** environ;

namespace {

using namespace std::string_literals;

// Skips the test, saying why, where the system cannot give what it needs. Under CI (the variable
// CI set, as .ci/run and hosted runners set it) every test that the build has is meant to run, so
// there it fails instead. What a build lacks by design is decided when it is configured, and its
// tests skip with GTEST_SKIP.
void skipOutsideCi(const std::string& why) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != '\0') {
        ADD_FAILURE() << why << "; under CI (CI=" << ci << "), every test of this build must run";
        return;
    }
    GTEST_SKIP() << why;
}

// Text as a terminal window shows it: each newline arrives as a carriage return and a newline.
std::string onScreen(const std::string& text) {
    std::string shown;
    for (const char ch : text) {
        if (ch == '\n') {
            shown += '\r';
        }
        shown += ch;
    }
    return shown;
}

// The command that starts the program: through the emulator when it is built for another machine.
#ifdef CLASSES_EMULATOR
const std::vector<std::string> command = {CLASSES_EMULATOR, CLASSES_EXE};
constexpr bool emulated = true;
#else
const std::vector<std::string> command = {CLASSES_EXE};
constexpr bool emulated = false;
#endif

// What the program's standard output is connected to.
enum class Stdout { File, Pipe, DevFull, Closed, BrokenPipe, Terminal };

// A system call on the program's standard output that is made to fail.
struct Fault {
    int syscall;             // its number, SCMP_SYS(write) or SCMP_SYS(close)
    int error;               // the errno it fails with
    std::size_t spared = 0;  // for a write: one of this many bytes is let through; 0 for none
};

struct Launch {
    std::vector<std::string> program = command;     // or a tool that a test needs, found on PATH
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
    int status = 0;          // as waitpid reports it
    std::string notStarted;  // what kept the child from becoming the program, if anything did
};

// A signal's name, for the ones a test may see.
std::string signalName(int sig) {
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

// How the run ended, in words: "exited with 0", "killed by SIGPIPE", or why it never started.
std::string statusOf(const Outcome& outcome) {
    if (!outcome.notStarted.empty()) {
        return "not started: " + outcome.notStarted;
    }
    if (WIFEXITED(outcome.status)) {
        return "exited with " + std::to_string(WEXITSTATUS(outcome.status));
    }
    if (WIFSIGNALED(outcome.status)) {
        return "killed by " + signalName(WTERMSIG(outcome.status));
    }
    return "stopped, with wait status " + std::to_string(outcome.status);
}

// A descriptor of the test's own, closed when it goes out of scope, on every path.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int owned) : fd(owned) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(std::exchange(other.fd, -1));
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    [[nodiscard]] int get() const { return fd; }
    void reset(int other = -1) {
        if (fd >= 0) {
            close(fd);
        }
        fd = other;
    }

private:
    int fd = -1;
};

struct CloseFile {
    void operator()(std::FILE* file) const {
        std::fclose(file);  // NOLINT(cppcoreguidelines-owning-memory): the unique_ptr owns it
    }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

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
// A seccomp filter that fails the faulty system call with its error when it is made on
// descriptor 1 (but for a write of as many bytes as are spared), and lets every other call
// through. Loaded in the child before exec, it holds for the program that the child becomes,
// linked statically or not.
class FaultFilter {
public:
    explicit FaultFilter(const std::optional<Fault>& fault) {
        if (!fault) {
            return;
        }
        wanted = true;
        filter.reset(seccomp_init(SCMP_ACT_ALLOW));
        std::vector<scmp_arg_cmp> match = {
            {.arg = 0, .op = SCMP_CMP_EQ, .datum_a = 1, .datum_b = 0}};
        if (fault->spared != 0) {
            match.push_back({.arg = 2, .op = SCMP_CMP_NE, .datum_a = fault->spared, .datum_b = 0});
        }
        const auto action = SCMP_ACT_ERRNO(static_cast<std::uint32_t>(fault->error));
        if (filter &&
            seccomp_rule_add_array(filter.get(), action, fault->syscall,
                                   static_cast<unsigned>(match.size()), match.data()) != 0) {
            filter.reset();
        }
    }

    // In the child: false if the filter could not be made or loaded. libseccomp builds the
    // program as it loads it, so this allocates: safe after fork only because the test process
    // has a single thread.
    [[nodiscard]] bool load() const {
        return !wanted || (filter && seccomp_load(filter.get()) == 0);
    }

private:
    struct Release {
        void operator()(scmp_filter_ctx ctx) const { seccomp_release(ctx); }
    };
    bool wanted = false;                    // a fault is to be injected
    std::unique_ptr<void, Release> filter;  // null when none is wanted, or it could not be made
};
#else
// No fault can be injected here, and the cases that need one are not built.
class FaultFilter {
public:
    explicit FaultFilter(const std::optional<Fault>& /*fault*/) {}
    [[nodiscard]] static bool load() { return true; }
};
#endif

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
// where each newline arrives as a carriage return and a newline. The device is not open when the
// terminal could not be made.
struct Terminal {
    Descriptor device;
    Descriptor screen;
};

Terminal openTerminal() {
    Terminal terminal;
    terminal.screen = Descriptor(posix_openpt(O_RDWR | O_NOCTTY));
    const int screen = terminal.screen.get();
    if (screen >= 0 && grantpt(screen) == 0 && unlockpt(screen) == 0) {
        const char* name = ptsname(screen);
        if (name != nullptr) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open takes a mode only to create
            terminal.device = Descriptor(open(name, O_RDWR | O_NOCTTY));
        }
    }
    return terminal;
}

// A pipe: what is written to the second end is read from the first. Neither is open if the pipe
// could not be made.
std::array<Descriptor, 2> openPipe() {
    std::array<int, 2> fds = {-1, -1};
    if (pipe(fds.data()) != 0) {
        return {};
    }
    return {Descriptor(fds[0]), Descriptor(fds[1])};
}

// A step by which the child becomes the program.
enum class Step : std::uint8_t { Redirect, Filter, Exec };

const char* nameOf(Step step) {
    switch (step) {
        case Step::Redirect:
            return "giving it its descriptors";
        case Step::Filter:
            return "loading its seccomp filter";
        case Step::Exec:
            return "exec";
    }
    return "an unknown step";
}

// What the child tells the test, on a pipe that exec closes, when a step fails: as Python's
// subprocess does, so that a failure of the launcher's is not taken for one of the program's.
struct StartFailure {
    Step step;
    int error;  // errno as the step left it
};

[[noreturn]] void failToStart(int reportFd, Step step) {
    const StartFailure failure{step, errno};
    [[maybe_unused]] const ssize_t written = write(reportFd, &failure, sizeof failure);
    _exit(127);
}

// How long the program may run before SIGALRM ends it: a test fails, it never hangs.
constexpr unsigned timeLimitSeconds = 20;

// Closes every descriptor from 3 up but keep: those that /proc/self/fd (Linux) or /dev/fd (macOS,
// the BSDs) lists, as Python's subprocess does; where neither can be read, every number up to the
// limit on descriptors, which containers may set to a million or more.
void closeFrom3(int keep) {
    for (const char* listing : {"/proc/self/fd", "/dev/fd"}) {
        DIR* dir = opendir(listing);
        if (dir == nullptr) {
            continue;
        }
        std::vector<int> open;
        for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
            const int fd = std::atoi(&entry->d_name[0]);  // 0 for . and ..
            if (fd > 2 && fd != keep && fd != dirfd(dir)) {
                open.push_back(fd);
            }
        }
        closedir(dir);
        for (const int fd : open) {
            close(fd);
        }
        return;
    }
    const long openMax = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < openMax; ++fd) {
        if (fd != keep) {
            close(static_cast<int>(fd));
        }
    }
}

// The signal state that a shell gives a program, whatever the test runner's is: no signal blocked,
// each with its default action, but SIGPIPE ignored when the case asks for it.
void resetSignals(bool ignoreSigpipe) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        signal(sig, SIG_DFL);  // refused, harmlessly, for SIGKILL, SIGSTOP and the C library's own
    }
    if (ignoreSigpipe) {
        signal(SIGPIPE, SIG_IGN);
    }
}

// Moves a descriptor above 2, where no redirection of 0, 1 or 2 can overwrite it, closed at exec.
int aboveTwo(int fd) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): fcntl is the way to duplicate above 2
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// In the child, between fork and exec: gives the program its descriptors 0, 1 and 2 from fds (-1
// for closed) and no other, its signal state, its fault and its time limit, and becomes it, with
// the environment envp, or with the tests' own if that is empty; or says on reportFd which step
// failed. Each descriptor is first moved above 2: with descriptor 0 closed in the test runner,
// say, a file of the test's may well be descriptor 0. The test process has a single thread, so
// what this allocates (the list of descriptors, the filter) is safe to allocate after fork.
[[noreturn]] void startProgram(const Launch& launch, int reportFd, std::array<int, 3> fds,
                               const FaultFilter& filter, std::vector<char*>& argv,
                               std::vector<char*>& envp) {
    resetSignals(launch.ignoreSigpipe);
    reportFd = aboveTwo(reportFd);
    if (reportFd < 0) {
        _exit(127);  // and the test, reading nothing, sees the status
    }
    for (int& fd : fds) {
        if (fd >= 0 && (fd = aboveTwo(fd)) < 0) {
            failToStart(reportFd, Step::Redirect);
        }
    }
    for (int target = 0; target < 3; ++target) {
        const int fd = fds.at(static_cast<std::size_t>(target));
        const bool done =
            fd < 0 ? close(target) == 0 || errno == EBADF : dup2(fd, target) == target;
        if (!done) {
            failToStart(reportFd, Step::Redirect);
        }
    }
    closeFrom3(reportFd);
    if (!filter.load()) {
        failToStart(reportFd, Step::Filter);
    }
    if (launch.program == command) {
        alarm(timeLimitSeconds);  // a helper, such as localedef, has CTest's limit alone
    }
    if (!envp.empty()) {
        environ = envp.data();  // what execvp passes on
    }
    execvp(argv[0], argv.data());
    failToStart(reportFd, Step::Exec);
}

// What the child said on the report pipe: why it could not become the program, or nothing.
std::string whyNotStarted(int reportFd, const std::string& program) {
    StartFailure failure{};
    ssize_t reported = 0;
    while ((reported = read(reportFd, &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (reported != sizeof failure) {
        return "";
    }
    return std::string(nameOf(failure.step)) + " failed for " + program + ": " +
           std::strerror(failure.error);
}

// Waits for the child to end, through any signal that interrupts the wait.
bool waitFor(pid_t pid, int& status) {
    pid_t waited = -1;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid;
}

Outcome run(const Launch& launch) {
    std::vector<std::string> argStrings = launch.program;
    argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv = pointersTo(argStrings);
    std::optional<std::vector<std::string>> envStrings = environmentOf(launch);
    std::vector<char*> envp = envStrings ? pointersTo(*envStrings) : std::vector<char*>{};

    const File input(launch.closeStdin ? nullptr : std::fopen("/dev/null", "r"));
    const File outFile(launch.out == Stdout::DevFull ? std::fopen("/dev/full", "w")
                                                     : std::tmpfile());
    const File errFile(std::tmpfile());
    const bool piped = launch.out == Stdout::Pipe || launch.out == Stdout::BrokenPipe;
    std::array<Descriptor, 2> pipeEnds = piped ? openPipe() : std::array<Descriptor, 2>{};
    Terminal terminal = launch.out == Stdout::Terminal ? openTerminal() : Terminal{};
    const FaultFilter filter(launch.fault);
    std::array<Descriptor, 2> report = openPipe();
    if (!outFile || !errFile || (!input && !launch.closeStdin) || report[1].get() < 0 ||
        (piped && pipeEnds[1].get() < 0) ||
        (launch.out == Stdout::Terminal && terminal.device.get() < 0)) {
        ADD_FAILURE() << "cannot set up the program's files: " << std::strerror(errno);
        return {};
    }
    if (launch.out == Stdout::BrokenPipe) {
        pipeEnds[0].reset();  // nobody will ever read
    }
    int stdoutFd = fileno(outFile.get());
    if (piped) {
        stdoutFd = pipeEnds[1].get();
    } else if (launch.out == Stdout::Closed) {
        stdoutFd = -1;
    } else if (launch.out == Stdout::Terminal) {
        stdoutFd = terminal.device.get();
    }

    const int stdinFd = input ? fileno(input.get()) : -1;
    const pid_t pid = fork();
    if (pid == 0) {
        startProgram(launch, report[1].get(), {stdinFd, stdoutFd, fileno(errFile.get())}, filter,
                     argv, envp);
    }

    // Only the child writes to the pipes and the terminal: reading them ends when it does. The
    // report pipe ends at exec, with nothing on it if all went well.
    Outcome outcome;
    report[1].reset();
    pipeEnds[1].reset();
    terminal.device.reset();
    outcome.notStarted = whyNotStarted(report[0].get(), argStrings[0]);
    if (launch.out == Stdout::Pipe) {
        outcome.out = drain(pipeEnds[0].get());
    }
    if (pid < 0 || !waitFor(pid, outcome.status)) {
        ADD_FAILURE() << "could not run " << argStrings[0] << ": " << std::strerror(errno);
        return {};
    }
    if (launch.out == Stdout::File) {
        outcome.out = contents(outFile.get());
    }
    if (launch.out == Stdout::Terminal) {
        outcome.out = drain(terminal.screen.get());  // what it holds; then, with no writer, EIO
    }
    outcome.err = contents(errFile.get());
    return outcome;
}

// However it is started and wherever its output goes, it writes the same two lines and exits 0.
TEST(Program, WritesTheSameTwoLinesHoweverStarted) {
    const std::string& expected = expectedOutput();
    struct Case {
        const char* what;
        Launch launch;
        std::string out;
    };
    std::vector<Case> cases = {
        {"to a file", {}, expected},
        {"to a pipe", {.out = Stdout::Pipe}, expected},
        {"to a terminal", {.out = Stdout::Terminal}, onScreen(expected)},
        {"with arguments", {.args = {"--help", "-v", "two words", ""}}, expected},
        {"with an empty environment", {.env = std::vector<std::string>{}}, expected},
        {"with standard input closed", {.closeStdin = true}, expected},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = run(c.launch);
        EXPECT_EQ(statusOf(outcome), "exited with 0");
        EXPECT_PRED_FORMAT2(isTheExpectedOutput, outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
}

// A German locale, which writes 3,14 where the classic one writes 3.14: the system's own, or, where
// it has none, one made by localedef from the system's locale sources (on Debian, the package
// locales) in a directory of the test's own, which LOCPATH points to. whyNone() says why there is
// none, if there is none.
class GermanLocale {
public:
    GermanLocale() {
        if (writesDecimalComma(env)) {
            return;
        }
        std::error_code noTmpdir;  // TMPDIR unset, or not a directory
        std::filesystem::path tmp = std::filesystem::temp_directory_path(noTmpdir);
        std::string made = (noTmpdir ? "/tmp" : tmp) / "classes-locale-XXXXXX";
        if (mkdtemp(made.data()) == nullptr) {
            whyNot = "cannot make a directory for one: "s + std::strerror(errno);
            return;
        }
        dir = made;
        const Outcome localedef = run({.program = {"localedef", "--no-archive", "-i", "de_DE", "-f",
                                                   "UTF-8", made + "/de_DE.UTF-8"}});
        env.push_back("LOCPATH=" + made);
        if (WIFSIGNALED(localedef.status)) {
            helperFailed = "localedef was " + statusOf(localedef);
        } else if (!writesDecimalComma(env)) {
            whyNot =
                "the system has none, and localedef could not make one (on Debian, install "
                "the package locales): ";
            whyNot += localedef.err.empty() ? statusOf(localedef) : localedef.err;
        }
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;
    GermanLocale(GermanLocale&&) = delete;
    GermanLocale& operator=(GermanLocale&&) = delete;
    ~GermanLocale() {
        if (!dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }

    [[nodiscard]] const std::vector<std::string>& environment() const { return env; }
    [[nodiscard]] const std::string& whyNone() const { return whyNot; }
    [[nodiscard]] const std::string& failure() const { return helperFailed; }

private:
    std::vector<std::string> env = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
    std::string whyNot;
    std::string helperFailed;  // a helper that ended by a signal: the test's own failure
    std::string dir;           // the one made for the test, if any

    // Whether the C library, with this environment, has the locale, with its decimal comma: as
    // the system's locale tool says.
    static bool writesDecimalComma(const std::vector<std::string>& environment) {
        return run({.program = {"locale", "decimal_point"}, .env = environment}).out == ",\n";
    }
};

// A German locale in the environment changes nothing: the program writes with the classic one.
TEST(Program, WritesTheSameTwoLinesInAGermanLocale) {
    const GermanLocale german;
    ASSERT_EQ(german.failure(), "");
    if (!german.whyNone().empty()) {
        skipOutsideCi("no German locale: " + german.whyNone());
        return;
    }
    const Outcome outcome = run({.env = german.environment()});
    EXPECT_EQ(statusOf(outcome), "exited with 0");
    EXPECT_PRED_FORMAT2(isTheExpectedOutput, outcome.out, expectedOutput());
    EXPECT_EQ(outcome.err, "");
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
    EXPECT_EQ(statusOf(outcome), "exited with 0");
    EXPECT_PRED_FORMAT2(isTheExpectedOutput, outcome.out, expectedOutput());
    EXPECT_EQ(outcome.err, "");
}

// What still reaches the program's standard output when a write fails.
enum class Kept : std::uint8_t {
    Unseen,      // a device or a pipe that the test cannot read back
    Nothing,     // the file is empty
    Everything,  // the file holds all that tests/expected_output.txt holds
    Title,       // the terminal shows the title, but not all that follows it
};

// A write that fails, or a close that reports an earlier write as failed: one case of it.
struct WriteError {
    const char* name;
    Launch launch;
    int error;  // the errno that the report gives the reason of; 0 for a report with none
    Kept kept;
    // The C library makes this error's text on the heap (glibc does for an errno it has no text
    // for), so with no memory left the report can give none.
    bool textNeedsMemory = false;
    // The loss may be recorded by the C stream's error flag alone, which carries no reason: the
    // report may rightly give none.
    bool reasonMayBeUnknown = false;
};

class ReportsAFailedWrite : public ::testing::TestWithParam<WriteError> {
protected:
    // It is reported on standard error, once and in one line, with the reason of error (none for
    // 0), and in the exit status.
    static void expectReport(const Launch& launch, int error) {
        const WriteError& c = GetParam();
        if (c.launch.out == Stdout::DevFull && access("/dev/full", W_OK) != 0) {
#ifdef __linux__
            skipOutsideCi("/dev/full cannot be written: "s + std::strerror(errno));
            return;
#else
            GTEST_SKIP() << "this system has no /dev/full";
#endif
        }
        if (emulated && c.launch.fault) {
            GTEST_SKIP() << "a seccomp filter cannot be set under the emulator (qemu-user "
                            "refuses a guest's filter)";
        }
        const Outcome outcome = run(launch);
        const std::string report =
            "classes: write error"s + (error != 0 ? ": "s + std::strerror(error) : "") + "\n";
        EXPECT_EQ(statusOf(outcome), "exited with 1");
        if (!c.reasonMayBeUnknown || outcome.err != "classes: write error\n") {
            EXPECT_EQ(outcome.err, report);
        }
        const std::string screenTitle = onScreen(expectedTitle());
        switch (c.kept) {
            case Kept::Unseen:
                break;
            case Kept::Nothing:
                EXPECT_EQ(outcome.out, "");
                break;
            case Kept::Everything:
                EXPECT_PRED_FORMAT2(isTheExpectedOutput, outcome.out, expectedOutput());
                break;
            case Kept::Title:
                EXPECT_EQ(outcome.out.substr(0, screenTitle.size()), screenTitle);
                EXPECT_NE(outcome.out, onScreen(expectedOutput()));
                break;
        }
    }
};

TEST_P(ReportsAFailedWrite, OnStandardErrorAndInTheStatus) {
    expectReport(GetParam().launch, GetParam().error);
}

// The report needs no memory: with the watch, every allocation fails once the write has.
TEST_P(ReportsAFailedWrite, EvenWithNoMemoryLeft) {
    if (noWatch != nullptr) {
        GTEST_SKIP() << "cannot watch the program here: " << noWatch;
    }
    Launch launch = GetParam().launch;
    launch.watched = true;
    expectReport(launch, GetParam().textNeedsMemory ? 0 : GetParam().error);
}

#ifdef CLASSES_FAULTS
// An errno that no C library has a text for; a kernel's internal codes such as this one (Linux's
// ENOTSUPP) do reach programs.
constexpr int unknownError = 524;
#endif

std::vector<WriteError> writeErrors() {
    return {
        {"FullDevice", {.out = Stdout::DevFull}, ENOSPC, Kept::Unseen},
        {"ClosedDescriptor", {.out = Stdout::Closed}, EBADF, Kept::Unseen},
        {"PipeWithNoReaderAndSigpipeIgnored",
         {.out = Stdout::BrokenPipe, .ignoreSigpipe = true},
         EPIPE,
         Kept::Unseen},
#ifdef CLASSES_FAULTS
        {"WriteFailsWithEio", {.fault = Fault{SCMP_SYS(write), EIO}}, EIO, Kept::Nothing},
        {"WriteFailsWithAnUnknownErrno",
         {.fault = Fault{SCMP_SYS(write), unknownError}},
         unknownError,
         Kept::Nothing,
         true},
        {"WriteFailsWithTheLongestText",
         {.fault = Fault{SCMP_SYS(write), errnoOfLongestText()}},
         errnoOfLongestText(),
         Kept::Nothing},
        {"CloseFailsWithEio", {.fault = Fault{SCMP_SYS(close), EIO}}, EIO, Kept::Everything},
        // Disk quotas and network filesystems report a write they could not make at its close.
        {"CloseFailsWithEdquot",
         {.fault = Fault{SCMP_SYS(close), EDQUOT}},
         EDQUOT,
         Kept::Everything},
        // On a terminal the C library writes each line as it ends, so every write but the
        // title's fails. How the loss shows depends on the standard library: libstdc++ mostly
        // writes a line's end with putc, which reports the failure, errno and all; libc++, and
        // GCC 11's <ostream>, hand it to fwrite, whose line-buffered flush that fails still
        // reports success, so only the C stream's error flag tells, with no reason.
        {"LineLostOnATerminal",
         {.out = Stdout::Terminal, .fault = Fault{SCMP_SYS(write), EIO, expectedTitle().size()}},
         EIO,
         Kept::Title,
         false,
         true},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Program, ReportsAFailedWrite, ::testing::ValuesIn(writeErrors()),
                         [](const auto& c) { return std::string(c.param.name); });

// The test runner's way with SIGPIPE, for a case's length: blocked, ignored, or left as it is.
class RunnerSigpipe {
public:
    RunnerSigpipe(bool block, bool ignore) {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &pipeOnly, &savedMask);
        struct sigaction action = {};
        action.sa_handler = ignore ? SIG_IGN : SIG_DFL;
        sigaction(SIGPIPE, &action, &savedAction);
    }
    RunnerSigpipe(const RunnerSigpipe&) = delete;
    RunnerSigpipe& operator=(const RunnerSigpipe&) = delete;
    RunnerSigpipe(RunnerSigpipe&&) = delete;
    RunnerSigpipe& operator=(RunnerSigpipe&&) = delete;
    ~RunnerSigpipe() {
        sigaction(SIGPIPE, &savedAction, nullptr);
        sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    }

private:
    sigset_t savedMask{};
    struct sigaction savedAction = {};
};

// Like other tools, it is ended by SIGPIPE when the reader of its output has gone, whatever the
// test runner does with that signal.
TEST(Program, EndsBySigpipeWhenTheReaderIsGone) {
    struct Case {
        const char* what;
        bool block;
        bool ignore;
    };
    for (const Case& c : {Case{"the runner leaves SIGPIPE alone", false, false},
                          Case{"the runner blocks SIGPIPE", true, false},
                          Case{"the runner ignores SIGPIPE", false, true}}) {
        SCOPED_TRACE(c.what);
        const RunnerSigpipe runner(c.block, c.ignore);
        const Outcome outcome = run({.out = Stdout::BrokenPipe});
        EXPECT_EQ(statusOf(outcome), "killed by SIGPIPE");
        EXPECT_EQ(outcome.err, "");
    }
}

}  // namespace
