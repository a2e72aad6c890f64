// Runs the built classes executable as a user or a script does (launcher.h) and checks the exact
// bytes it writes and the status it ends with, whatever its standard output is. What it writes to a
// file is what every other way of running it is compared with; classes_output alone compares that
// with tests/expected_output.txt, so that a change of output is shown once, there.
#include <gtest/gtest.h>

#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX's sigprocmask and the like
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/launcher.h"
#include "support/output_check.h"
#include "support/temp_dir.h"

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

// True, once the test is skipped (or failed, under CI), if the system could not give the launch
// what it asked for.
bool unavailable(const Outcome& outcome) {
    if (outcome.unavailable.empty()) {
        return false;
    }
    skipOutsideCi(outcome.unavailable);
    return true;
}

// The program run to a file, as a user runs it: what it writes, on standard output and standard
// error, and how it ends. Every other way of running it is held to this.
const Outcome& toAFile() {
    static const Outcome outcome = run({});
    return outcome;
}

// The first line of what it writes: the title.
std::string titleOf(const std::string& output) { return output.substr(0, output.find('\n') + 1); }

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

// However it is started, it writes the same two lines and exits 0, reading nothing and taking
// nothing from the environment: not its locale, not even one that does not exist. Where a case
// gives the program something, a helper started the same way shows that it is given.
TEST(Program, IsTheSameHoweverStarted) {
    struct Case {
        const char* what;
        Launch launch;
        std::vector<std::string> helper{};  // started as the program is, it prints
        std::string printed{};              // this
    };
    const std::vector<std::string> env = {"env"};
    std::vector<Case> cases = {
        {"to a file", {}},
        {"to a pipe", {.out = Stdout::Pipe}},
        {"with arguments",
         {.args = {"--help", "-v", "two words", ""}},
         {"printf", "[%s]"},
         "[--help][-v][two words][]"},
        {"with an empty environment", {.env = std::vector<std::string>{}}, env, ""},
        {"with a locale that does not exist",
         {.env = std::vector<std::string>{"LC_ALL=xx_XX.UTF-8"}},
         env,
         "LC_ALL=xx_XX.UTF-8\n"},
        {"with standard input closed", {.in = Stdin::Closed}},
        {"with input waiting, from a pipe that stays open",
         {.in = Stdin::Pipe, .input = "input\n"}},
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

// It leaves its input unread: it reads nothing, so that every run writes the same.
TEST(Program, ReadsNothing) {
    const std::string input = "42\ninput\n";
    const Outcome outcome = run({.in = Stdin::Pipe, .input = input});
    EXPECT_EQ(outcome.unread, input)
        << "The program read its standard input: it is to read nothing (no std::cin), so that "
           "every run writes the same.";
}

// On a terminal, it writes what it writes to a file, each line end reaching the screen as CR LF.
TEST(Program, IsTheSameOnATerminal) {
    Outcome outcome = run({.out = Stdout::Terminal});
    if (!unavailable(outcome)) {
        outcome.out = fromScreen(outcome.out);
        expectAsToAFile(outcome, "On a terminal the program writes what it writes to a file.");
    }
}

// A German locale, which writes a decimal comma where the classic one writes a point: the
// environment that chooses it, or why there is none, or how a helper failed that did not end as a
// tool does.
struct GermanLocale {
    std::vector<std::string> environment = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
    std::string whyNone;
    std::string helperFailure;
};

// Whether the C library, with this environment, has the locale, with its decimal comma: as the
// system's locale tool says.
bool writesDecimalComma(const std::vector<std::string>& environment) {
    return run({.program = {"locale", "decimal_point"}, .env = environment}).out == ",\n";
}

// The system's own German locale, or, where it has none, one made by localedef from the system's
// locale sources (on Debian, the package locales) in dir, which LOCPATH then names.
GermanLocale germanLocale(const TempDir& dir) {
    GermanLocale german;
    if (writesDecimalComma(german.environment)) {
        return german;
    }
    if (dir.path().empty()) {
        german.whyNone = dir.whyNone();
        return german;
    }
    const std::string made = dir.path().string();
    const Outcome localedef = run({.program = {"localedef", "--no-archive", "-i", "de_DE", "-f",
                                               "UTF-8", made + "/de_DE.UTF-8"}});
    german.environment.push_back("LOCPATH=" + made);
    if (statusOf(localedef).starts_with("killed")) {
        german.helperFailure = "localedef was " + statusOf(localedef);
    } else if (!writesDecimalComma(german.environment)) {
        german.whyNone =
            "the system has none, and localedef could not make one (on Debian, install the "
            "package locales): ";
        german.whyNone += localedef.err.empty() ? statusOf(localedef) : localedef.err;
    }
    return german;
}

// A German locale in the environment changes nothing: the program writes with the classic one,
// and reports a failed write as it does in any other.
TEST(Program, IsTheSameAndReportedAsEverywhereInAGermanLocale) {
    const TempDir dir(":");  // LOCPATH splits at colons
    const GermanLocale german = germanLocale(dir);
    ASSERT_EQ(german.helperFailure, "");
    if (!german.whyNone.empty()) {
        skipOutsideCi("no German locale: " + german.whyNone);
        return;
    }
    const std::string rule = "The program writes with the classic locale, whatever the user's.";
    expectAsToAFile(run({.env = german.environment}), rule);
    if (access("/dev/full", W_OK) == 0) {
        const Outcome plain = run({.out = Stdout::DevFull});
        const Outcome inGerman = run({.env = german.environment, .out = Stdout::DevFull});
        EXPECT_EQ(statusOf(inGerman), statusOf(plain)) << rule;
        EXPECT_EQ(inGerman.err, plain.err) << rule;
    }
}

// Once standard output is closed, nothing writes to it, to std::cout or std::wcout, or flushes its
// C stream, not even the standard library's flush at exit: the watch would say so on standard
// error.
TEST(Program, IsLeftAloneOnceClosed) {
    if (whyNoWatch() != nullptr) {
        GTEST_SKIP() << "cannot watch the program here: " << whyNoWatch();
    }
    const Outcome outcome = run({.watched = true});
    if (!unavailable(outcome)) {
        expectAsToAFile(outcome,
                        "Nothing writes once closeStandardOutput() has closed standard output, and "
                        "what is written then is lost: main ends with `return "
                        "closeStandardOutput();`, after every object that writes has gone.");
    }
}

#ifdef CLASSES_FAULTS
// What it writes to a file it writes as a whole: the title is never written on its own, as it
// would be if it were flushed alone, so a write of the title's size fails here. The title went
// out alone if that write was the first, when nothing had reached the file.
TEST(Program, NeverHasTheTitleWrittenOnItsOwnToAFile) {
    const std::string title = titleOf(toAFile().out);
    if (title.size() == toAFile().out.size()) {
        return;  // it writes a title alone, or nothing: classes_output says what it writes
    }
    const Outcome outcome = run({.fault = Fault{Fault::Call::Write, EIO, title.size()}});
    if (unavailable(outcome)) {
        return;
    }
    if (outcome.err == reportOf(EIO) && outcome.out.empty()) {
        ADD_FAILURE()
            << "The title was written on its own, in a write of its " << title.size()
            << " bytes, which this test makes fail: it is not to be flushed on its own (no "
               "std::endl or std::flush after it, but '\\n'), so that both lines go out in one "
               "write. The output itself is right: tests/expected_output.txt needs no change.";
        return;
    }
    if (outcome.err == reportOf(EIO)) {
        return;  // a later write of that size failed, once the title had gone out with more
    }
    expectAsToAFile(outcome, "The program writes its output to a file in one piece.");
}
#endif

// What still reaches the program's standard output when a write fails.
enum class Kept : std::uint8_t {
    Unseen,      // a device or a pipe that the test cannot read back
    Nothing,     // the file is empty
    Everything,  // the file holds all that it writes to a file
    Title,       // the terminal shows the title, but not all that follows it
};

// A write that fails, or a close that reports an earlier write as failed: one case of it.
struct WriteError {
    std::string name;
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

#ifdef CLASSES_FAULTS
// An errno that no C library has a text for; a kernel's internal codes such as this one (Linux's
// ENOTSUPP) do reach programs.
constexpr int unknownError = 524;
#endif

std::vector<WriteError> writeErrors() {
    return {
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
        // On a terminal the C library writes each line as it ends, so every write but the
        // title's fails. How the loss shows depends on the standard library: libstdc++ mostly
        // writes a line's end with putc, which reports the failure, errno and all; libc++, and
        // GCC 11's <ostream>, hand it to fwrite, whose line-buffered flush that fails still
        // reports success, so only the C stream's error flag tells, with no reason.
        {.name = "LineLostOnATerminal",
         .launch = {.out = Stdout::Terminal,
                    .fault = Fault{Fault::Call::Write, EIO, titleOf(toAFile().out).size(), true}},
         .error = EIO,
         .kept = Kept::Title,
         .reasonMayBeUnknown = true},
#endif
    };
}

// Why the case cannot run here, as far as can be told before it runs, or "".
std::string whyNotHere(const WriteError& c) {
    if (c.launch.out == Stdout::DevFull && access("/dev/full", W_OK) != 0) {
        return "/dev/full cannot be written: "s + std::strerror(errno);
    }
    return "";
}

// What reached its standard output is what the case keeps of what it writes to a file.
void expectKept(const WriteError& c, const Outcome& outcome) {
    const std::string out =
        c.launch.out == Stdout::Terminal ? fromScreen(outcome.out) : outcome.out;
    const std::string& whole = toAFile().out;
    switch (c.kept) {
        case Kept::Unseen:
            break;
        case Kept::Nothing:
            EXPECT_EQ(out, "");
            break;
        case Kept::Everything:
            EXPECT_PRED_FORMAT2(isWhatItWritesToAFile, out, whole);
            break;
        case Kept::Title:
            EXPECT_EQ(out.substr(0, titleOf(whole).size()), titleOf(whole));
            EXPECT_NE(out, whole);
            break;
    }
}

// Each case is reported on standard error, once and in one line, with the reason of its error
// (none where the loss may be on the C stream's flag alone), and in the exit status, 1. A rule
// that several cases break is said once, naming them.
TEST(Program, ReportsAFailedWriteOnStandardErrorAndInItsStatus) {
    std::vector<std::string> exitedWith0;
    std::vector<std::string> gaveNoReason;
    std::vector<std::string> notRun;
    for (const WriteError& c : writeErrors()) {
        SCOPED_TRACE(c.name);
        std::string why = whyNotHere(c);
        const Outcome outcome = why.empty() ? run(c.launch) : Outcome{};
        if (why.empty()) {
            why = outcome.unavailable;
        }
        if (!why.empty()) {
            notRun.push_back(c.name + " (" + why + ")");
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

// The report needs no memory: with the watch, every allocation fails once the program has begun
// to report a failed write. Each case ends as it does with memory, but for the reason whose text
// the C library makes on the heap. What the watch notes of a write after the close is
// IsLeftAloneOnceClosed's to hold.
TEST(Program, ReportsAFailedWriteEvenWithNoMemoryLeft) {
    if (whyNoWatch() != nullptr) {
        GTEST_SKIP() << "cannot watch the program here: " << whyNoWatch();
    }
    const std::string rule =
        "With no memory left, the report is the same: it is put together on the stack, as "
        "memory may be what ran out.";
    std::vector<std::string> notRun;
    for (const WriteError& c : writeErrors()) {
        SCOPED_TRACE(c.name);
        Launch launch = c.launch;
        launch.watched = true;
        std::string why = whyNotHere(c);
        const Outcome withMemory = why.empty() ? run(c.launch) : Outcome{};
        const Outcome without = why.empty() ? run(launch) : Outcome{};
        if (why.empty()) {
            why = without.unavailable;
        }
        if (!why.empty()) {
            notRun.push_back(c.name + " (" + why + ")");
            continue;
        }
        std::string err = without.err;
        for (std::size_t note = err.find("stdout_watch: "); note != std::string::npos;
             note = err.find("stdout_watch: ")) {
            err.erase(note, err.find('\n', note) + 1 - note);
        }
        EXPECT_EQ(statusOf(without), statusOf(withMemory)) << rule;
        if (c.textNeedsMemory && withMemory.err == reportOf(c.error)) {
            // glibc before 2.32 gives the text of no errno at all
            EXPECT_TRUE(err == reportOf(0) || err == "classes: write error: Unknown error\n")
                << "It wrote on standard error " << shown(err) << ". " << rule;
        } else {
            EXPECT_EQ(err, withMemory.err) << rule;
        }
        if (c.kept != Kept::Unseen) {
            EXPECT_EQ(without.out, withMemory.out) << rule;
        }
    }
    if (!notRun.empty()) {
        skipOutsideCi("these cases cannot run here: " + listOf(notRun));
    }
}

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
