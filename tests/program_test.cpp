// Runs the built classes executable as a user or a script does (run/launcher.h) and checks the
// exact bytes it writes and the status it ends with, whatever its standard output is. What it
// writes to a file is what every other way of running it is compared with; classes_output alone
// compares that with tests/expected_output.txt, so that a change of output is shown once, there.
#include <gtest/gtest.h>

#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX's sigprocmask and the like
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/aside.h"
#include "common/text.h"
#include "run/launcher.h"
#include "run/plain_run.h"

namespace {

using namespace std::string_literals;

// True, once the test is skipped (or failed, under CI), if the system could not give the launch
// what it asked for.
bool unavailable(const Outcome& outcome) {
    if (outcome.unavailable.empty()) {
        return false;
    }
    skipOutsideCi(outcome.unavailable);
    return true;
}

// The program leaves its input unread: it reads nothing, so that every run writes the same.
TEST(PlainRun, ReadsNothing) {
    EXPECT_EQ(withInputWaiting().unread, waitingInput)
        << "The program read its standard input: it is to read nothing (no std::cin), so that "
           "every run writes the same.";
}

// The program in other surroundings than its plain run: each test stands aside where the plain
// run already breaks a rule, and fails where the launcher could not start the program.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(toAFile().notStarted, "") << "the launcher could not start the program";
        const BrokenRule& broken = whyThePlainRunBreaksARule();
        if (broken.holder != nullptr) {
            CLASSES_STAND_ASIDE(broken.holder,
                                "the program, run to a file, already breaks a rule "
                                "that another test holds: " +
                                    broken.why);
        }
    }
};

// For EXPECT_PRED_FORMAT2: the program wrote `written`, where to a file it writes `toFile`, each
// shown on a line of its own.
::testing::AssertionResult isWhatItWritesToAFile(const char* /*writtenText*/,
                                                 const char* /*toFileText*/,
                                                 const std::string& written,
                                                 const std::string& toFile) {
    if (written == toFile) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "  it wrote:  " << shown(written) << "\n"
                                         << "  to a file: " << shown(toFile) << "\n";
}

// It writes what it writes to a file, the same on standard error, and ends as it does there. The
// rule broken, if it does not, is `rule`.
void expectAsToAFile(const Outcome& outcome, const std::string& rule) {
    EXPECT_EQ(statusOf(outcome), statusOf(toAFile())) << rule;
    EXPECT_PRED_FORMAT2(isWhatItWritesToAFile, outcome.out, toAFile().out) << rule;
    EXPECT_EQ(outcome.err, toAFile().err) << rule;
}

// The report of a failed write with the reason of error, or with none for 0.
std::string reportOf(int error) {
    return "classes: write error"s + (error != 0 ? ": "s + std::strerror(error) : "") + "\n";
}

// The names, one after another, for a message.
std::string listOf(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// However it is started, it writes the same two lines and exits 0, taking nothing from its
// arguments, input or environment (its locale is IsTheSameInAnyLocale's). Where a case gives the
// program something, a helper started the same way shows that it is given.
TEST_F(Program, IsTheSameHoweverStarted) {
    struct Case {
        const char* what;
        Launch launch;
        std::vector<std::string> helper{};  // started as the program is, it prints
        std::string printed{};              // this
    };
    const std::vector<std::string> env = {"env"};
    // Whether standard input is open, and, of a pipe, its first line.
    const std::vector<std::string> input = {"sh", "-c",
                                            "if (exec 3<&0) 2>/dev/null; then read -r line; echo "
                                            "\"open: $line\"; else echo closed; fi"};
    std::vector<Case> cases = {
        {"to a file, with nothing to read", {}, input, "open: \n"},
        {"to a pipe", {.out = Stdout::Pipe}},
        {"with arguments",
         {.args = {"--help", "-v", "two words", ""}},
         {"printf", "[%s]"},
         "[--help][-v][two words][]"},
        {"with an empty environment", {.env = std::vector<std::string>{}}, env, ""},
        {"with standard input closed", {.in = Stdin::Closed}, input, "closed\n"},
        {"with input waiting, from a pipe that stays open",
         {.in = Stdin::Pipe, .input = "input\n"},
         input,
         "open: input\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectAsToAFile(run(c.launch),
                        "The program writes the same however it is started: it takes nothing "
                        "from its arguments, input or environment.");
        if (!c.helper.empty()) {
            Launch helper = c.launch;
            helper.program = c.helper;
            EXPECT_EQ(run(helper).out, c.printed) << "the launcher did not start it " << c.what;
        }
    }
}

// On a terminal, it writes what it writes to a file, each line end reaching the screen as CR LF.
TEST_F(Program, IsTheSameOnATerminal) {
    Outcome outcome = run({.out = Stdout::Terminal});
    if (!unavailable(outcome)) {
        outcome.out = fromScreen(outcome.out);
        expectAsToAFile(outcome, "On a terminal the program writes what it writes to a file.");
    }
}

// A write that fails, or a close that reports an earlier write as failed: one case of it.
struct WriteError {
    std::string name;
    Launch launch;
    int error;  // the errno that the report gives the reason of; 0 for a report with none
    // What reaches its standard output: all that it writes to a file, nothing, a part of that
    // (less than all), or what a device or a pipe takes, which the test cannot read back.
    enum class Kept : std::uint8_t { Everything, Nothing, Part, Unseen } kept;
    // The C library makes this error's text on the heap (glibc does for an errno it has no text
    // for), so with no memory left the report can give none.
    bool textNeedsMemory = false;
    // The loss may be recorded by the C stream's error flag alone, which carries no reason: the
    // report may rightly give none.
    bool reasonMayBeUnknown = false;
};
using Kept = WriteError::Kept;

#ifdef CLASSES_FAULTS
// An errno that no C library has a text for; a kernel's internal codes such as this one (Linux's
// ENOTSUPP) do reach programs.
constexpr int unknownError = 524;

// The first line of what it writes: the title.
std::string titleOf(const std::string& output) { return output.substr(0, output.find('\n') + 1); }

// The sizes of the lines after the title, each to its newline.
std::vector<std::size_t> sizesAfterTheTitle(const std::string& output) {
    std::vector<std::size_t> sizes;
    for (std::size_t start = titleOf(output).size(); start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size() - 1) + 1;
        sizes.push_back(end - start);
        start = end;
    }
    return sizes;
}

// A fault that loses a line after the title, where each line on a terminal is a write of its own,
// told apart by its size alone, as a seccomp filter sees it: every write fails but the title's, or,
// where a line after it has the title's size too, every write of another line's size. None where
// every line has the title's size.
std::optional<Fault> lineLost(const std::string& output) {
    const std::size_t title = titleOf(output).size();
    std::optional<std::size_t> other;  // the size of the first line after the title of another
    bool titleSized = false;           // a line after the title has its size
    for (const std::size_t size : sizesAfterTheTitle(output)) {
        titleSized = titleSized || size == title;
        if (!other && size != title) {
            other = size;
        }
    }
    if (!other) {
        return std::nullopt;
    }
    return titleSized ? Fault{Fault::Call::Write, EIO, *other}
                      : Fault{Fault::Call::Write, EIO, title, true};
}
#endif

std::vector<WriteError> writeErrors() {
    std::vector<WriteError> cases = {
#ifdef __linux__  // the one system here with a /dev/full
        {.name = "FullDevice",
         .launch = {.out = Stdout::DevFull},
         .error = ENOSPC,
         .kept = Kept::Unseen},
#endif
        {.name = "ClosedDescriptor",
         .launch = {.out = Stdout::Closed},
         .error = EBADF,
         .kept = Kept::Unseen},
        {.name = "PipeWithNoReaderAndSigpipeIgnored",
         .launch = {.out = Stdout::BrokenPipe, .ignoreSigpipe = true},
         .error = EPIPE,
         .kept = Kept::Unseen},
#ifdef CLASSES_FAULTS
        {.name = "WriteFailsWithEio",
         .launch = {.fault = Fault{Fault::Call::Write, EIO}},
         .error = EIO,
         .kept = Kept::Nothing},
        {.name = "WriteFailsWithAnUnknownErrno",
         .launch = {.fault = Fault{Fault::Call::Write, unknownError}},
         .error = unknownError,
         .kept = Kept::Nothing,
         .textNeedsMemory = true},
        {.name = "WriteFailsWithTheLongestText",
         .launch = {.fault = Fault{Fault::Call::Write, errnoOfLongestText()}},
         .error = errnoOfLongestText(),
         .kept = Kept::Nothing},
        {.name = "CloseFailsWithEio",
         .launch = {.fault = Fault{Fault::Call::Close, EIO}},
         .error = EIO,
         .kept = Kept::Everything},
        // Disk quotas and network filesystems report a write they could not make at its close.
        {.name = "CloseFailsWithEdquot",
         .launch = {.fault = Fault{Fault::Call::Close, EDQUOT}},
         .error = EDQUOT,
         .kept = Kept::Everything},
#endif
    };
#ifdef CLASSES_FAULTS
    // On a terminal the C library writes each line as it ends, so every write but the title's
    // fails: the title reaches the screen, and the rest is lost. How the loss shows depends on the
    // standard library: libstdc++ mostly writes a line's end with putc, which reports the failure,
    // errno and all; libc++, and GCC 11's <ostream>, hand it to fwrite, whose line-buffered flush
    // that fails still reports success, so only the C stream's error flag tells, with no reason. A
    // std::cout with a buffer of its own (sync_with_stdio(false)) writes both lines at once, and
    // the screen shows none. Every write fails but those of the title's size; where a line after
    // it has that size too, those of another line's size fail instead. A program whose every line
    // is of one size cannot be faulted so, and one that writes its title alone has no line after
    // it to lose (OutputRecords says that it printed no record).
    if (const std::optional<Fault> fault = lineLost(toAFile().out)) {
        cases.push_back({.name = "LineLostOnATerminal",
                         .launch = {.out = Stdout::Terminal, .fault = fault},
                         .error = EIO,
                         .kept = Kept::Part,
                         .reasonMayBeUnknown = true});
    }
#endif
    return cases;
}

// What reached its standard output is what the case keeps of what it writes to a file.
void expectKept(const WriteError& c, const Outcome& outcome) {
    const std::string out =
        c.launch.out == Stdout::Terminal ? fromScreen(outcome.out) : outcome.out;
    const std::string& whole = toAFile().out;
    switch (c.kept) {
        case Kept::Everything:
            EXPECT_PRED_FORMAT2(isWhatItWritesToAFile, out, whole);
            break;
        case Kept::Nothing:
            EXPECT_EQ(out, "");
            break;
        case Kept::Part:
            EXPECT_LT(out.size(), whole.size()) << "the fault lost nothing";
            break;
        case Kept::Unseen:
            break;
    }
}

// Each case is reported on standard error, once and in one line, with the reason of its error
// (none where the loss may be on the C stream's flag alone), and in the exit status, 1. A rule
// that several cases break is said once, naming them.
TEST_F(Program, ReportsAFailedWriteOnStandardErrorAndInItsStatus) {
    std::vector<std::string> exitedWith0;
    std::vector<std::string> gaveNoReason;
    std::vector<std::string> notRun;
    for (const WriteError& c : writeErrors()) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.launch);
        if (!outcome.unavailable.empty()) {
            notRun.push_back(c.name + " (" + outcome.unavailable + ")");
            continue;
        }
        if (statusOf(outcome) == "exited with 0") {
            exitedWith0.push_back(c.name);
            continue;
        }
        EXPECT_EQ(statusOf(outcome), "exited with 1");
        if (outcome.err == reportOf(0) && c.error != 0 && !c.reasonMayBeUnknown) {
            gaveNoReason.push_back(c.name);
        } else if (outcome.err != reportOf(c.error) &&
                   !(c.reasonMayBeUnknown && outcome.err == reportOf(0))) {
            ADD_FAILURE() << "It wrote on standard error " << shown(outcome.err) << ", not "
                          << shown(reportOf(c.error)) << ": a lost output is reported in one "
                          << "line, with the reason.";
        }
        expectKept(c, outcome);
    }
    if (!exitedWith0.empty()) {
        ADD_FAILURE() << "Its output was lost, yet it exited with 0 (" << listOf(exitedWith0)
                      << "): main is to end with `return closeStandardOutput();`, which reports "
                         "the loss and returns 1.";
    }
    if (!gaveNoReason.empty()) {
        ADD_FAILURE() << "It gave no reason for the loss (" << listOf(gaveNoReason)
                      << "), so the failure was C's stdout's alone, as when the lost line went "
                         "around std::cout (printf, puts): the program writes with std::cout.";
    }
    if (!notRun.empty()) {
        skipOutsideCi("these cases cannot run here: " + listOf(notRun));
    }
}

// A German locale, which writes a decimal comma where the classic one writes a point: the
// settings of the environment that choose it, or why there is none.
struct GermanLocale {
    std::vector<std::string> environment = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
    std::string whyNone;
};

// What the system's locale tool says of the decimal point with this environment: a comma in a
// German locale, a point where the locale is not there; a failure of the tool is the test's.
std::string decimalPoint(const std::vector<std::string>& environment) {
    const Outcome locale =
        run({.program = {"locale", "decimal_point"}, .env = environmentWith(environment)});
    EXPECT_TRUE(statusOf(locale) == "exited with 0" && (locale.out == ",\n" || locale.out == ".\n"))
        << "the system's locale tool, asked for the decimal point, " << statusOf(locale)
        << ", writing " << shown(locale.out) << " and, on standard error, " << shown(locale.err);
    return locale.out;
}

// The system's own German locale, or, where it has none, the one that the build made in the build
// tree (tests/run/german_locale.cmake), which LOCPATH then names.
GermanLocale germanLocale() {
    GermanLocale german;
    if (decimalPoint(german.environment) == ",\n") {
        return german;
    }
    const std::string made = CLASSES_LOCALE_DIR;
    if (std::ifstream why(made + "/why"); why.is_open()) {
        std::ostringstream text;
        text << why.rdbuf();
        german.whyNone = "the system has none, and the build could not make one: " + text.str();
    } else if (made.find(':') != std::string::npos) {
        german.whyNone =
            "the system has none, and LOCPATH, which splits at colons, cannot name "
            "the one that the build made, in " +
            made;
    } else {
        german.environment.push_back("LOCPATH=" + made);
        if (decimalPoint(german.environment) != ",\n") {
            german.whyNone =
                "the system has none, and the one that the build made in " + made + " is not taken";
        }
    }
    return german;
}

// The user's locale changes nothing, not even one that does not exist: the program writes with the
// classic one, and in a German locale, which writes a decimal comma, it reports a failed write as
// it does in any other.
TEST_F(Program, IsTheSameInAnyLocale) {
    const std::string rule = "The program writes with the classic locale, whatever the user's.";
    expectAsToAFile(run({.env = environmentWith({"LC_ALL=xx_XX.UTF-8"})}), rule);
    const GermanLocale german = germanLocale();
    if (!german.whyNone.empty()) {
        skipOutsideCi("no German locale: " + german.whyNone);
        return;
    }
    expectAsToAFile(run({.env = environmentWith(german.environment)}), rule);
    Launch failing = writeErrors().front().launch;
    const Outcome plain = run(failing);
    failing.env = environmentWith(german.environment);
    const Outcome inGerman = run(failing);
    EXPECT_EQ(statusOf(inGerman), statusOf(plain)) << rule;
    EXPECT_EQ(inGerman.err, plain.err) << rule;
}

#ifdef CLASSES_WATCH
// The notes that the watch wrote on standard error, a line each, taken out of it.
std::string takeWatchNotes(std::string& err) {
    std::string notes;
    for (std::size_t note = err.find("stdout_watch: "); note != std::string::npos;
         note = err.find("stdout_watch: ")) {
        const std::size_t end = err.find('\n', note) + 1;
        notes += err.substr(note, end - note);
        err.erase(note, end - note);
    }
    return notes;
}

// Once standard output is closed, nothing writes to it, to std::cout or std::wcout, or flushes its
// C stream, not even the standard library's flush at exit, whether the output got out or not:
// the watch would say so on standard error.
TEST_F(Program, IsLeftAloneOnceClosed) {
    std::vector<Launch> paths = {{}};
    std::vector<std::string> names = {"all written"};
    for (const WriteError& c : writeErrors()) {
        paths.push_back(c.launch);
        names.push_back(c.name);
    }
    std::vector<std::string> touched;
    std::vector<std::string> notRun;
    for (std::size_t n = 0; n < paths.size(); ++n) {
        Launch launch = paths[n];
        launch.watched = true;
        Outcome outcome = run(launch);
        if (!outcome.unavailable.empty()) {
            notRun.push_back(names[n] + " (" + outcome.unavailable + ")");
        } else if (const std::string notes = takeWatchNotes(outcome.err); !notes.empty()) {
            touched.push_back(names[n] + ": " + notes);
        }
    }
    EXPECT_TRUE(touched.empty())
        << "Nothing writes once closeStandardOutput() has closed standard output, and what is "
           "written then is lost: main ends with `return closeStandardOutput();`, after every "
           "object that writes has gone, and the close leaves std::cout and std::wcout with no "
           "buffer, on every path. The watch saw, as the program ran so:\n"
        << listOf(touched);
    if (!notRun.empty()) {
        skipOutsideCi("these cases cannot run here: " + listOf(notRun));
    }
}

// The report needs no memory: with the watch, every allocation fails once the program has begun
// to report a failed write. Each case ends as it does with memory, but for the reason whose text
// the C library makes on the heap. What the watch notes of a write after the close is
// IsLeftAloneOnceClosed's to hold.
TEST_F(Program, ReportsAFailedWriteEvenWithNoMemoryLeft) {
    const std::string rule =
        "With no memory left, the report is the same: it is put together on the stack, as "
        "memory may be what ran out.";
    std::vector<std::string> notRun;
    for (const WriteError& c : writeErrors()) {
        SCOPED_TRACE(c.name);
        Launch launch = c.launch;
        launch.watched = true;
        const Outcome withMemory = run(c.launch);
        Outcome without = run(launch);
        if (!without.unavailable.empty()) {
            notRun.push_back(c.name + " (" + without.unavailable + ")");
            continue;
        }
        takeWatchNotes(without.err);
        EXPECT_EQ(statusOf(without), statusOf(withMemory)) << rule;
        if (c.textNeedsMemory && withMemory.err == reportOf(c.error)) {
            // glibc before 2.32 gives the text of no errno at all
            EXPECT_TRUE(without.err == reportOf(0) ||
                        without.err == "classes: write error: Unknown error\n")
                << "It wrote on standard error " << shown(without.err) << ". " << rule;
        } else {
            EXPECT_EQ(without.err, withMemory.err) << rule;
        }
        if (c.kept != Kept::Unseen) {
            EXPECT_EQ(without.out, withMemory.out) << rule;
        }
    }
    if (!notRun.empty()) {
        skipOutsideCi("these cases cannot run here: " + listOf(notRun));
    }
}
#endif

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
TEST_F(Program, EndsBySigpipeWhenTheReaderIsGone) {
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
