// How launcher.h starts a program: fork, then, in the child, its descriptors, its signal state,
// its fault and its time limit, then exec; a pipe that exec closes tells the test if a step failed.
// Not posix_spawn: its file actions and attributes give the descriptors and the signals' defaults,
// but cannot load the seccomp filter, set the alarm that exec keeps, or ignore SIGPIPE (a child
// only inherits that); a helper program to do those would report its failed steps as this does.
// The tests install no signal handler, so no call here is interrupted by one (EINTR): none is
// retried.
#include "launcher.h"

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

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "common/ending.h"
#include "common/temp_dir.h"

using namespace std::string_literals;

// The process's environment, which exec passes on: POSIX's, though not every <unistd.h> says so.
// NOLINTNEXTLINE(readability-redundant-declaration,cppcoreguidelines-avoid-non-const-global-variables)
extern char** environ;

const std::vector<std::string>& programCommand() {
#ifdef CLASSES_EMULATOR
    static const std::vector<std::string> command = {CLASSES_EMULATOR, CLASSES_EXE};
#else
    static const std::vector<std::string> command = {CLASSES_EXE};
#endif
    return command;
}

namespace {

// Whether the launch starts a program under test, not a helper.
bool underTest(const Launch& launch) {
    return launch.subject != Subject::Built || launch.program == programCommand();
}

// The seconds that the program under test has, from its exec on.
unsigned limitOf(const Launch& launch) {
    return launch.subject == Subject::Sanitized ? CLASSES_SANITIZED_RUN_LIMIT : runLimitSeconds;
}

}  // namespace

std::string fromScreen(const std::string& screen) {
    std::string text;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen.compare(i, 2, "\r\n") != 0) {
            text += screen[i];
        }
    }
    return text;
}

namespace {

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
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        ADD_FAILURE() << "cannot read back what the program wrote: " << std::strerror(errno);
        return "";
    }
    std::string text;
    for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
        text.push_back(static_cast<char>(ch));
    }
    return text;
}

// All that can be read from fd until its writers are gone (a pipe's end of file, or a terminal's
// EIO).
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

// Waits for the child to end.
bool waitFor(pid_t pid, int& status) { return waitpid(pid, &status, 0) == pid; }

// Where exec finds a program: its name as given if that has a slash, else the first executable of
// that name on the test's own PATH, which the environment given to the program does not change.
std::string pathOf(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (program.find('/') != std::string::npos || path == nullptr) {
        return program;
    }
    const std::string directories = path;
    for (std::size_t start = 0; start <= directories.size();) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const std::string directory = directories.substr(start, end - start);
        std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return program;  // found nowhere: exec fails, and says so
}

#ifdef CLASSES_FAULTS
// A seccomp filter that fails the faulty system call with its error when it is made on
// descriptor 1 (for a write, of the sizes the fault names), and lets every other call through.
// Loaded in the child before exec, it holds for the program that the child becomes, linked
// statically or not.
class FaultFilter {
public:
    explicit FaultFilter(const std::optional<Fault>& fault) {
        if (!fault) {
            return;
        }
        wanted = true;
        filter.reset(seccomp_init(SCMP_ACT_ALLOW));
        const std::array<scmp_arg_cmp, 2> match = {{
            {.arg = 0, .op = SCMP_CMP_EQ, .datum_a = 1, .datum_b = 0},
            {.arg = 2,
             .op = fault->allBut ? SCMP_CMP_NE : SCMP_CMP_EQ,
             .datum_a = fault->bytes,
             .datum_b = 0},
        }};
        const unsigned conditions = fault->bytes != 0 ? 2 : 1;  // the descriptor, and the size
        const auto action = SCMP_ACT_ERRNO(static_cast<std::uint32_t>(fault->error));
        const int call = fault->call == Fault::Call::Write ? SCMP_SYS(write) : SCMP_SYS(close);
        if (filter &&
            seccomp_rule_add_array(filter.get(), action, call, conditions, match.data()) != 0) {
            filter.reset();
        }
    }

    // In the child: false if the filter could not be made or loaded. libseccomp builds the
    // program as it loads it, so this allocates after fork (see startProgram).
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

// Why this system loads no seccomp filter (WSL 1 and some sandboxes refuse them), or "" if it
// does: a child of the test's tries one, once.
const std::string& whySeccompRefused() {
    static const std::string why = [] {
        const FaultFilter filter(Fault{Fault::Call::Close, EIO});
        const pid_t pid = fork();
        if (pid == 0) {
            _exit(filter.load() ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || !waitFor(pid, status)) {
            return "cannot start a child to try a seccomp filter in: "s + std::strerror(errno);
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0
                   ? ""s
                   : "this system refuses a seccomp filter (so it is under WSL 1, or a sandbox)"s;
    }();
    return why;
}
#else
// No fault can be injected here, and the cases that need one are not built.
class FaultFilter {
public:
    explicit FaultFilter(const std::optional<Fault>& /*fault*/) {}
    [[nodiscard]] static bool load() { return true; }
};

const std::string& whySeccompRefused() {
    static const std::string why = "this build injects no faults";
    return why;
}
#endif

// The settings of the environment that preload the library, or none if it cannot be preloaded.
// LD_PRELOAD splits at blanks and colons: where the library's path has one, LD_PRELOAD names the
// library alone, to be found in its directory, which LD_LIBRARY_PATH names, as that splits at
// colons only; where that has a colon too, LD_PRELOAD names a link to it in a directory of the
// test's own, which goes when the test process ends.
#ifdef CLASSES_PRELOAD
class PreloadSettings {
public:
    explicit PreloadSettings(const std::filesystem::path& library) {
        const std::string name = library.filename().string();
        const std::string directory = library.parent_path().string();
        if (library.string().find_first_of(unsafe) == std::string::npos) {
            settings = {"LD_PRELOAD=" + library.string()};
        } else if (name.find_first_of(unsafe) == std::string::npos &&
                   directory.find_first_of(":\n") == std::string::npos) {
            settings = {"LD_PRELOAD=" + name, "LD_LIBRARY_PATH=" + directory};
        } else {
            const std::string link = (dir.emplace(unsafe).path() / "preload.so").string();
            if (!dir->path().empty() && symlink(library.c_str(), link.c_str()) == 0) {
                settings = {"LD_PRELOAD=" + link};
            }
        }
    }

    [[nodiscard]] const std::vector<std::string>& get() const { return settings; }

private:
    static constexpr const char* unsafe = " \t\n:";
    std::optional<TempDir> dir;  // the link's, where one is needed
    std::vector<std::string> settings;
};
#endif

// Sets each of the VAR=VALUE settings in environment, in place of any variable of that name.
void setIn(std::vector<std::string>& environment, const std::vector<std::string>& settings) {
    const auto name = [](const std::string& variable) {
        return variable.substr(0, variable.find('=') + 1);
    };
    for (const std::string& setting : settings) {
        std::erase_if(environment, [&](const std::string& v) { return name(v) == name(setting); });
        environment.push_back(setting);
    }
}

// The program's whole environment, or none to keep the tests' own, or why it cannot be given: the
// program under test, not a helper, gets its environment with the preloaded library (preload.cpp),
// where the build has one, its clock at its instant, and the watch where the launch asks for it.
std::optional<std::vector<std::string>> environmentOf(const Launch& launch, std::string& whyNot) {
#ifdef CLASSES_PRELOAD
    if (!underTest(launch) || launch.subject == Subject::Sanitized) {
        return launch.env;
    }
    static const PreloadSettings preload(CLASSES_PRELOAD);  // its link, if any, stays till the end
    if (preload.get().empty()) {
        whyNot = "cannot give LD_PRELOAD the path of the library preloaded, " +
                 std::string(CLASSES_PRELOAD) +
                 ", as it has a colon, and no directory for a link to it could be made";
        return launch.env;
    }
    std::vector<std::string> settings = preload.get();
    settings.push_back("CLASSES_CLOCK_DAYS=" + std::to_string(launch.clockDays));
#ifdef CLASSES_WATCH
    if (launch.watched) {
        settings.emplace_back("CLASSES_WATCH=1");
    }
#endif
    if (!launch.env) {
        return environmentWith(settings);
    }
    std::vector<std::string> env = *launch.env;
    setIn(env, settings);
    return env;
#else
    static_cast<void>(whyNot);
    return launch.env;
#endif
}

// A pseudo-terminal: the device the program writes to, and the side a terminal window reads,
// where each newline arrives as a carriage return and a newline. The device is not open, and
// error holds why, when the terminal could not be made.
struct Terminal {
    Descriptor device;
    Descriptor screen;
    int error = 0;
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
    terminal.error = terminal.device.get() < 0 ? errno : 0;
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
enum class Step : std::uint8_t { Redirect, CloseOthers, Filter, Exec };

const char* nameOf(Step step) {
    switch (step) {
        case Step::Redirect:
            return "giving it its descriptors";
        case Step::CloseOthers:
            return "closing its descriptors from 3 up";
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

// Where no directory lists the open descriptors, they are closed up to this many at the most:
// containers may set the limit to a million or more, and sysconf may know none.
constexpr long mostDescriptorsClosed = 65536;

// The directory that lists this process's open descriptors, as Python's subprocess reads it, or
// null where none is known to list them all (FreeBSD's /dev/fd, without fdescfs, lists 0 to 2).
#if defined(__linux__)
const char* const openDescriptors = "/proc/self/fd";
#elif defined(__APPLE__)
const char* const openDescriptors = "/dev/fd";
#else
const char* const openDescriptors = nullptr;
#endif

// The descriptors from 3 up that this process has open, but keep: those that openDescriptors
// lists; where it cannot be read, those that fcntl finds open up to the limit on descriptors, or
// mostDescriptorsClosed.
std::vector<int> openFrom3(int keep) {
    std::vector<int> open;
    if (DIR* dir = openDescriptors != nullptr ? opendir(openDescriptors) : nullptr;
        dir != nullptr) {
        for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
            const int fd = std::atoi(&entry->d_name[0]);  // 0 for . and ..
            if (fd > 2 && fd != keep && fd != dirfd(dir)) {
                open.push_back(fd);
            }
        }
        closedir(dir);
        return open;
    }
    const long limit = sysconf(_SC_OPEN_MAX);
    const long openMax = limit < 0 ? mostDescriptorsClosed : std::min(limit, mostDescriptorsClosed);
    for (int fd = 3; fd < openMax; ++fd) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): fcntl is the way to ask
        if (fd != keep && fcntl(fd, F_GETFD) != -1) {
            open.push_back(fd);
        }
    }
    return open;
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
// for closed) and no other, its signal state, its fault and its time limit, and becomes the
// program at path, with the environment envp, or with the tests' own if that is empty; or says on
// reportFd which step failed. Each descriptor is first moved above 2: with descriptor 0 closed in
// the test runner, say, a file of the test's may well be descriptor 0. What this allocates (the
// list of descriptors, the filter) it may: the tests start no thread that could hold a lock at
// the fork, and the C library's fork, like a sanitizer's, which may run a thread of its own,
// leaves the allocator usable in the child.
[[noreturn]] void startProgram(const Launch& launch, int reportFd, std::array<int, 3> fds,
                               const FaultFilter& filter, const std::string& path,
                               std::vector<char*>& argv, std::vector<char*>& envp) {
    resetSignals(launch.ignoreSigpipe);
    reportFd = aboveTwo(reportFd);
    if (reportFd < 0) {
        _exit(127);  // and the test, reading nothing, sees the status
    }
    for (int& fd : fds) {
        if (fd >= 0) {
            fd = aboveTwo(fd);
            if (fd < 0) {
                failToStart(reportFd, Step::Redirect);
            }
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
    for (const int fd : openFrom3(reportFd)) {
        close(fd);
    }
    if (!openFrom3(reportFd).empty()) {  // the program is to start with 0, 1 and 2 alone
        errno = 0;
        failToStart(reportFd, Step::CloseOthers);
    }
    if (!filter.load()) {
        failToStart(reportFd, Step::Filter);
    }
    if (underTest(launch)) {
        alarm(limitOf(launch));  // a helper (sh, env, locale) has the test's time alone
    }
    execve(path.c_str(), argv.data(), envp.empty() ? environ : envp.data());
    failToStart(reportFd, Step::Exec);
}

// What the child said on the report pipe: why it could not become the program, or nothing.
std::string whyNotStarted(int reportFd, const std::string& program) {
    StartFailure failure{};
    if (read(reportFd, &failure, sizeof failure) != sizeof failure) {
        return "";
    }
    return std::string(nameOf(failure.step)) + " failed for " + program +
           (failure.error != 0 ? ": "s + std::strerror(failure.error) : "");
}

// A file of the run's own, made empty in its directory, to be written and read back.
File fileIn(const TempDir& dir, const char* name) {
    return File(std::fopen((dir.path() / name).string().c_str(), "w+"));
}

// The program's standard input, as the launch asks: all that is decided for it is decided here,
// as it is made. The pipe's writing end stays open until the program has ended, so that a
// program that reads its input to the end would never end; what it left unread is read back then.
class Input {
public:
    explicit Input(const Launch& launch) {
        switch (launch.in) {
            case Stdin::Null:
                file = File(std::fopen("/dev/null", "r"));
                failed = !file;
                fd = failed ? -1 : fileno(file.get());
                break;
            case Stdin::Closed:
                break;
            case Stdin::Pipe:
                ends = openPipe();
                fd = ends[0].get();
                // Small enough for the pipe to hold it all at once.
                failed = ends[1].get() < 0 ||
                         write(ends[1].get(), launch.input.data(), launch.input.size()) !=
                             static_cast<ssize_t>(launch.input.size());
                break;
        }
        error = failed ? errno : 0;
    }

    // Why it could not be set up, or "".
    [[nodiscard]] std::string whyNot() const {
        return failed ? "cannot set up the program's standard input: "s + std::strerror(error) : "";
    }
    // The descriptor the program gets as 0; -1 for none.
    [[nodiscard]] int forProgram() const { return fd; }
    // Once the program has ended: what it left unread of a pipe.
    std::string unread() {
        if (ends[1].get() < 0) {
            return "";
        }
        ends[1].reset();
        return drain(ends[0].get());
    }

private:
    File file;                       // /dev/null
    std::array<Descriptor, 2> ends;  // the pipe
    int fd = -1;
    bool failed = false;
    int error = 0;  // errno, as the failure left it
};

// The program's standard output, as the launch asks: all that is decided for it is decided here,
// as it is made. The test's copies of a pipe's or a terminal's writing end are closed once the
// program has them, so that reading ends when the program does; what reaches them is read while
// the program runs, so that a long line cannot fill them and stop it.
class Output {
public:
    Output(const Launch& launch, const TempDir& dir) {
        switch (launch.out) {
            case Stdout::File:
                file = fileIn(dir, "stdout");
                failed = !file;
                readBack = true;
                break;
            case Stdout::DevFull:
                file = File(std::fopen("/dev/full", "w"));
                if (!file) {
                    unavailable = "/dev/full cannot be written: "s + std::strerror(errno);
                }
                break;
            case Stdout::Closed:
                break;
            case Stdout::Pipe:
            case Stdout::BrokenPipe:
                ends = openPipe();
                failed = ends[1].get() < 0;
                fd = ends[1].get();
                reading = ends[0].get();
                if (launch.out == Stdout::BrokenPipe) {
                    ends[0].reset();  // nobody will ever read
                    reading = -1;
                }
                break;
            case Stdout::Terminal:
                terminal = openTerminal();
                fd = terminal.device.get();
                reading = terminal.screen.get();  // until, with no writer left, EIO
                if (fd < 0) {
                    unavailable =
                        "no pseudo-terminal could be opened: "s + std::strerror(terminal.error);
                }
                break;
        }
        if (file) {
            fd = fileno(file.get());
        }
        error = failed ? errno : 0;
    }

    // Why the system cannot give it (a terminal, /dev/full), or "".
    [[nodiscard]] const std::string& whyUnavailable() const { return unavailable; }
    // Why it could not be set up, or "".
    [[nodiscard]] std::string whyNot() const {
        return failed ? "cannot set up the program's standard output: "s + std::strerror(error)
                      : "";
    }
    // The descriptor the program gets as 1; -1 for none.
    [[nodiscard]] int forProgram() const { return fd; }
    // While the program runs, once it has its descriptors: what reaches a pipe or a terminal.
    std::string readWhileRunning() {
        ends[1].reset();
        terminal.device.reset();
        return reading >= 0 ? drain(reading) : "";
    }
    // Once the program has ended: all that reached it, given what was read while it ran.
    [[nodiscard]] std::string written(std::string whileRunning) const {
        return readBack ? contents(file.get()) : std::move(whileRunning);
    }

private:
    File file;                       // a file, or /dev/full
    std::array<Descriptor, 2> ends;  // the pipe
    Terminal terminal;
    int fd = -1;            // the program's
    int reading = -1;       // what the test reads while the program runs
    bool readBack = false;  // the file is read back once the program has ended
    std::string unavailable;
    bool failed = false;
    int error = 0;  // errno, as the failure left it
};

// Why no fault can be injected, if the launch asks for one, or "".
std::string whyNoFault(const Launch& launch) {
    if (launch.fault && !whySeccompRefused().empty()) {
        return "no fault can be injected: " + whySeccompRefused();
    }
    return "";
}

}  // namespace

Outcome run(const Launch& launch) {
    Outcome outcome;
    const TempDir dir;  // for the files of this run: its standard error, its output to a file
    if (dir.path().empty()) {
        ADD_FAILURE() << dir.whyNone();
        return outcome;
    }
    Input input(launch);
    Output output(launch, dir);
    const File err = fileIn(dir, "stderr");
    outcome.unavailable = whyNoFault(launch) + output.whyUnavailable();
    std::optional<std::vector<std::string>> envStrings = environmentOf(launch, outcome.unavailable);
    if (!outcome.unavailable.empty()) {
        return outcome;
    }
    if (const std::string why = input.whyNot() + output.whyNot(); !why.empty() || !err) {
        ADD_FAILURE() << (why.empty() ? "cannot make a file for standard error" : why);
        return outcome;
    }
    std::vector<std::string> argStrings = launch.program;
    argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv = pointersTo(argStrings);
    std::vector<char*> envp = envStrings ? pointersTo(*envStrings) : std::vector<char*>{};
    const FaultFilter filter(launch.fault);
    std::array<Descriptor, 2> report = openPipe();
    if (report[1].get() < 0) {
        ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
        return outcome;
    }

    const std::string path = pathOf(argStrings[0]);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << path << ": fork failed: " << std::strerror(errno);
        return outcome;
    }
    if (pid == 0) {
        startProgram(launch, report[1].get(),
                     {input.forProgram(), output.forProgram(), fileno(err.get())}, filter, path,
                     argv, envp);
    }
    // The report pipe ends at exec, with nothing on it if all went well.
    report[1].reset();
    outcome.notStarted = whyNotStarted(report[0].get(), path);
    std::string whileRunning = output.readWhileRunning();
    int status = 0;
    if (!waitFor(pid, status)) {
        ADD_FAILURE() << "cannot wait for " << path << ": " << std::strerror(errno);
        return {};
    }
    outcome.ending = endingOf(status, underTest(launch) ? limitOf(launch) : runLimitSeconds);
    outcome.unread = input.unread();
    outcome.out = output.written(std::move(whileRunning));
    outcome.err = contents(err.get());
    return outcome;
}

std::string statusOf(const Outcome& outcome) {
    return outcome.notStarted.empty() ? outcome.ending : "not started: " + outcome.notStarted;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> environment;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): a C array, null-ended
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    setIn(environment, settings);
    return environment;
}
