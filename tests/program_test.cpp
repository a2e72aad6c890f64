// Runs the built classes executable as a user or a script does (launcher.h) and checks the exact
// bytes it writes and the status it ends with, whatever its standard output is. The tests whose
// suite's name has Output in it compare what it writes with tests/expected_output.txt: CTest runs
// them once classes_output has found that it writes what the file holds, to a file, so what they
// find is their case's own (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX's sigprocmask and the like
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): POSIX's mkdtemp
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "support/launcher.h"
#include "support/output_check.h"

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

// It writes what tests/expected_output.txt holds, as it does to a file, nothing on standard error,
// and exits 0. The rule broken, if it does not, is `rule`.
void expectTheExpectedRun(const Outcome& outcome, const std::string& rule) {
    EXPECT_EQ(statusOf(outcome), "exited with 0") << rule;
    EXPECT_PRED_FORMAT2(isTheExpected, outcome.out, expectedOutput()) << rule;
    EXPECT_EQ(outcome.err, "") << rule;
}

// The report of a failed write with the reason of error, or with none for 0.
std::string reportOf(int error) {
    return "classes: write error"s + (error != 0 ? ": "s + std::strerror(error) : "") + "\n";
}

// Its output was lost, and it said so on standard error with one of the reports given, the first
// the one with the reason, and in its status.
void expectReported(const Outcome& outcome, const std::vector<std::string>& reports) {
    if (statusOf(outcome) == "exited with 0") {
        ADD_FAILURE() << "Its output was lost, yet it exited with 0"
                      << (outcome.err.empty() ? " and said nothing" : "")
                      << ": main is to end with `return closeStandardOutput();`, which reports "
                         "the loss and returns 1.";
        return;
    }
    EXPECT_EQ(statusOf(outcome), "exited with 1");
    if (std::find(reports.begin(), reports.end(), outcome.err) == reports.end()) {
        ADD_FAILURE() << "It wrote on standard error " << shown(outcome.err) << ", not "
                      << shown(reports.front())
                      << (outcome.err == reportOf(0)
                              ? ". With no reason, the failure was C's stdout's alone, as when "
                                "the lost line went around std::cout (printf, puts): the program "
                                "writes with std::cout."
                              : ".");
    }
}

// However it is started, it writes the same two lines and exits 0, reading nothing and taking
// nothing from the environment: not its locale, not even one that does not exist.
TEST(ProgramOutput, IsTheSameHoweverStarted) {
    struct Case {
        const char* what;
        Launch launch;
    };
    std::vector<Case> cases = {
        {"to a file", {}},
        {"to a pipe", {.out = Stdout::Pipe}},
        {"with arguments", {.args = {"--help", "-v", "two words", ""}}},
        {"with an empty environment", {.env = std::vector<std::string>{}}},
        {"with a locale that does not exist",
         {.env = std::vector<std::string>{"LC_ALL=xx_XX.UTF-8"}}},
        {"with standard input closed", {.closeStdin = true}},
        {"with input waiting, from a pipe that stays open", {.input = "input\n"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectTheExpectedRun(run(c.launch),
                             "The program writes the same however it is started: it takes "
                             "nothing from its arguments, input or environment.");
    }
}

// It leaves its input unread: it reads nothing, so that every run writes the same.
TEST(Program, ReadsNothing) {
    const std::string input = "42\ninput\n";
    const Outcome outcome = run({.input = input});
    EXPECT_EQ(outcome.unread, input)
        << "The program read its standard input: it is to read nothing (no std::cin), so that "
           "every run writes the same.";
}

// On a terminal, it writes what it writes to a file, each line end reaching the screen as CR LF.
TEST(ProgramOutput, IsTheSameOnATerminal) {
    Outcome outcome = run({.out = Stdout::Terminal});
    if (!unavailable(outcome)) {
        outcome.out = fromScreen(outcome.out);
        expectTheExpectedRun(outcome, "On a terminal the program writes what it writes to a file.");
    }
}

// A German locale, which writes a decimal comma where the classic one writes a point: the
// system's own, or, where it has none, one made by localedef from the system's locale sources (on
// Debian, the package locales) in a directory of the test's own, which LOCPATH points to.
// whyNone() says why there is none, if there is none; failure(), if a helper did not end as a
// tool does.
class GermanLocale {
public:
    GermanLocale() {
        if (writesDecimalComma(env)) {
            return;
        }
        std::error_code noTmpdir;  // TMPDIR names no directory
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(noTmpdir);
        std::string made = (noTmpdir ? "/tmp" : tmp) / "classes-locale-XXXXXX";
        if (mkdtemp(made.data()) == nullptr) {
            whyNot = "cannot make a directory for one: "s + std::strerror(errno);
            return;
        }
        dir = made;
        const Outcome localedef = run({.program = {"localedef", "--no-archive", "-i", "de_DE", "-f",
                                                   "UTF-8", made + "/de_DE.UTF-8"}});
        env.push_back("LOCPATH=" + made);
        if (statusOf(localedef).starts_with("killed")) {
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
    std::string helperFailed;
    std::string dir;  // the one made for the test, if any

    // Whether the C library, with this environment, has the locale, with its decimal comma: as
    // the system's locale tool says.
    static bool writesDecimalComma(const std::vector<std::string>& environment) {
        return run({.program = {"locale", "decimal_point"}, .env = environment}).out == ",\n";
    }
};

// A German locale in the environment changes nothing: the program writes with the classic one,
// and reports a failed write as it does in any other.
TEST(ProgramOutput, IsTheSameAndReportedAsEverywhereInAGermanLocale) {
    const GermanLocale german;
    ASSERT_EQ(german.failure(), "");
    if (!german.whyNone().empty()) {
        skipOutsideCi("no German locale: " + german.whyNone());
        return;
    }
    const std::string rule = "The program writes with the classic locale, whatever the user's.";
    expectTheExpectedRun(run({.env = german.environment()}), rule);
    if (access("/dev/full", W_OK) == 0) {
        expectReported(run({.env = german.environment(), .out = Stdout::DevFull}),
                       {reportOf(ENOSPC)});
    }
}

// Once standard output is closed, nothing writes to or flushes its C stream, not even the
// standard library's flush at exit: the watch would say so on standard error.
TEST(ProgramOutput, IsLeftAloneOnceClosed) {
    if (whyNoWatch() != nullptr) {
        GTEST_SKIP() << "cannot watch the program here: " << whyNoWatch();
    }
    const Outcome outcome = run({.watched = true});
    if (!unavailable(outcome)) {
        expectTheExpectedRun(outcome,
                             "Nothing writes once closeStandardOutput() has closed standard "
                             "output: it is the last thing main does, after every object that "
                             "writes has gone.");
    }
}

#ifdef CLASSES_FAULTS
// What it writes to a file it writes as a whole: the title is never written on its own, as it
// would be if standard output wrote each line as it ends, so a write of its size fails here.
TEST(ProgramOutput, NeverHasTheTitleWrittenOnItsOwnToAFile) {
    const std::size_t title = expectedTitle().size();
    const Outcome outcome = run({.fault = Fault{Fault::Call::Write, EIO, title}});
    if (unavailable(outcome)) {
        return;
    }
    if (outcome.err == reportOf(EIO)) {
        ADD_FAILURE() << "The title was written on its own, in a write of its " << title
                      << " bytes, which this test makes fail: it is not to be flushed on its own "
                         "(no std::endl or std::flush after it, but '\\n'), so that both lines go "
                         "out in one write. The output itself is right: tests/expected_output.txt "
                         "needs no change.";
        return;
    }
    expectTheExpectedRun(outcome, "The program writes its output to a file in one piece.");
}
#endif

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

[[maybe_unused]] void PrintTo(const WriteError& c, std::ostream* os) { *os << c.name; }

class ReportsAFailedWrite : public ::testing::TestWithParam<WriteError> {
protected:
    // It is reported on standard error, once and in one line, with the reason of error (none for
    // 0, or glibc's text without memory), and in the exit status.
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
        const Outcome outcome = run(launch);
        if (unavailable(outcome)) {
            return;
        }
        // Also right: no reason where the loss may be on the C stream's flag alone; where the
        // reason's text needs memory and there is none, the text that glibc before 2.32 gives.
        std::vector<std::string> reports = {reportOf(error)};
        if (c.reasonMayBeUnknown) {
            reports.push_back(reportOf(0));
        }
        if (c.textNeedsMemory && error == 0) {
            reports.emplace_back("classes: write error: Unknown error\n");
        }
        expectReported(outcome, reports);
        const std::string out =
            c.launch.out == Stdout::Terminal ? fromScreen(outcome.out) : outcome.out;
        switch (c.kept) {
            case Kept::Unseen:
                break;
            case Kept::Nothing:
                EXPECT_EQ(out, "");
                break;
            case Kept::Everything:
                EXPECT_PRED_FORMAT2(isTheExpected, out, expectedOutput());
                break;
            case Kept::Title:
                EXPECT_EQ(out.substr(0, expectedTitle().size()), expectedTitle());
                EXPECT_NE(out, expectedOutput());
                break;
        }
    }
};

TEST_P(ReportsAFailedWrite, OnStandardErrorAndInTheStatus) {
    expectReport(GetParam().launch, GetParam().error);
}

// The report needs no memory: with the watch, every allocation fails once the write has.
TEST_P(ReportsAFailedWrite, EvenWithNoMemoryLeft) {
    if (whyNoWatch() != nullptr) {
        GTEST_SKIP() << "cannot watch the program here: " << whyNoWatch();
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
        {"WriteFailsWithEio", {.fault = Fault{Fault::Call::Write, EIO}}, EIO, Kept::Nothing},
        {"WriteFailsWithAnUnknownErrno",
         {.fault = Fault{Fault::Call::Write, unknownError}},
         unknownError,
         Kept::Nothing,
         true},
        {"WriteFailsWithTheLongestText",
         {.fault = Fault{Fault::Call::Write, errnoOfLongestText()}},
         errnoOfLongestText(),
         Kept::Nothing},
        {"CloseFailsWithEio", {.fault = Fault{Fault::Call::Close, EIO}}, EIO, Kept::Everything},
        // Disk quotas and network filesystems report a write they could not make at its close.
        {"CloseFailsWithEdquot",
         {.fault = Fault{Fault::Call::Close, EDQUOT}},
         EDQUOT,
         Kept::Everything},
        // On a terminal the C library writes each line as it ends, so every write but the
        // title's fails. How the loss shows depends on the standard library: libstdc++ mostly
        // writes a line's end with putc, which reports the failure, errno and all; libc++, and
        // GCC 11's <ostream>, hand it to fwrite, whose line-buffered flush that fails still
        // reports success, so only the C stream's error flag tells, with no reason.
        {"LineLostOnATerminal",
         {.out = Stdout::Terminal,
          .fault = Fault{Fault::Call::Write, EIO, expectedTitle().size(), true}},
         EIO,
         Kept::Title,
         false,
         true},
#endif
    };
}

// The cases in which the output, or its title, still arrives need the output to be right; the
// others hold whatever the program writes.
std::vector<WriteError> writeErrorsKeeping(bool output) {
    std::vector<WriteError> chosen;
    for (const WriteError& c : writeErrors()) {
        if ((c.kept == Kept::Everything || c.kept == Kept::Title) == output) {
            chosen.push_back(c);
        }
    }
    return chosen;
}

std::string nameOf(const ::testing::TestParamInfo<WriteError>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Program, ReportsAFailedWrite,
                         ::testing::ValuesIn(writeErrorsKeeping(false)), nameOf);
#ifdef CLASSES_FAULTS  // the only cases that keep any output
INSTANTIATE_TEST_SUITE_P(ProgramOutput, ReportsAFailedWrite,
                         ::testing::ValuesIn(writeErrorsKeeping(true)), nameOf);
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
