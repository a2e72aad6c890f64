// main, run in the test's own process: what it writes and when it flushes, checked against
// tests/expected_output.txt, and how it closes standard output and reports what was lost. Nothing
// here depends on what the program's records are; record_test.cpp holds what the exercise fixes
// about them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "support/output_check.h"
#include "support/program_source.h"
#include "support/test_buf.h"

namespace {

using namespace std::string_literals;

#ifdef _WIN32
const char* const nullDevice = "NUL";
#else
const char* const nullDevice = "/dev/null";
#endif

// For a death test's child: stdout reopened on the system's null device, which every system has
// and nobody has to clean up, so that the test runner's own standard output (full, closed, with
// its error flag set) changes nothing. Ends the child, saying why, if it cannot be.
void giveStdoutItsOwnDevice() {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): stdout is the library's, not an owner
    if (std::freopen(nullDevice, "w", stdout) == nullptr) {
        std::cerr << "cannot reopen stdout on " << nullDevice << ": " << std::strerror(errno);
        std::exit(2);
    }
}

// Sets stdout's error flag with a write that fails: stdout is reopened on the null device for
// reading only, and written to. For a child process only, as stdout is gone after. False if the
// flag could not be set so.
bool setStdoutErrorFlag() {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): stdout is the library's, not an owner
    return std::freopen(nullDevice, "r", stdout) != nullptr && std::fputc('x', stdout) == EOF &&
           std::ferror(stdout) != 0;
}

// main closes the process's standard output when all is written, so these run main in a child
// process of their own (a death test), and the test runner's standard output is left alone. The
// child writes on standard error what it saw, then ends with main's status; anything main itself
// wrote there would show up in the comparison too.

// In a death test's child: runs main with std::cout's output recorded, says on standard error
// what main did not do as it should, and ends with main's status.
[[noreturn]] void runMainAndCheckItsOutput() {
    const std::string& expected = expectedOutput();
    const std::string title = expectedTitle();
    giveStdoutItsOwnDevice();
    TestBuf<char> out;
    std::cout.rdbuf(&out);
    const int status = runMain();
    // Copies: were std::cout still writing to out, each write to std::cerr, which is tied to
    // std::cout, would flush it and add to what is being read.
    const std::string written = out.written;
    const std::vector<std::string> syncs = out.syncs;
    const ::testing::AssertionResult same =
        isTheExpectedOutput("what main wrote", "expected", written, expected);
    if (!same) {
        std::cerr << same.message();
    } else if (syncs.empty() || syncs.back() != written) {
        std::cerr << "main did not flush std::cout after its last write: closeStandardOutput() "
                     "must come after all that writes";
    } else if (syncs.front().size() <= title.size()) {
        std::cerr << "std::cout was flushed with only \"" << syncs.front()
                  << "\" written: the title is not to be flushed on its own, but with the line "
                     "that follows it";
    }
    std::exit(status);
}

// The title is not flushed on its own: the first flush comes once a line follows it, and the
// close flushes what was written last.
TEST(MainDeathTest, WritesTheExpectedOutputAndFlushesItAfterTheTitle) {
    EXPECT_EXIT(runMainAndCheckItsOutput(), ::testing::ExitedWithCode(0),
                ::testing::Matcher<const std::string&>(""));
}

// A lost line is reported whatever errno holds, and the report reaches standard error in one
// piece, so that other processes writing there cannot split the line.
TEST(MainDeathTest, ReportsALostLineInOnePiece) {
    struct Case {
        const char* what;
        bool streamFails;  // std::cout is told of the failure; else only the C stream's flag
        int error;         // errno as the failed write leaves it
        std::string report;
    };
    const int longest = errnoOfLongestText();
    const std::vector<Case> cases = {
        {"std::cout fails, errno unset", true, 0, "classes: write error\n"},
        {"std::cout fails with ENOSPC", true, ENOSPC,
         "classes: write error: "s + std::strerror(ENOSPC) + "\n"},
        {"std::cout fails with the errno of the longest text", true, longest,
         "classes: write error: "s + std::strerror(longest) + "\n"},
        // errno need not be the failed write's by then, so it is not given as the reason.
        {"only the C stream's error flag is set", false, 0, "classes: write error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                TestBuf<char> out;
                out.writesFail = out.syncsFail = c.streamFails;
                out.error = c.error;
                std::cout.rdbuf(&out);
                giveStdoutItsOwnDevice();
                if (!c.streamFails && !setStdoutErrorFlag()) {
                    std::cerr << "cannot set stdout's error flag here";
                    std::exit(2);
                }
                errno = EDOM;  // left over from before: never the reason given
                TestBuf<char> err;
                std::streambuf* console = std::cerr.rdbuf(&err);
                const int status = runMain();
                std::cerr.rdbuf(console);
                for (const std::string& piece : err.pieces) {
                    std::cerr << "[" << piece << "]";
                }
                std::exit(status);
            },
            ::testing::ExitedWithCode(EXIT_FAILURE),
            ::testing::Matcher<const std::string&>("[" + c.report + "]"));
    }
}

// What std::cout or std::wcout still holds when main's closing runs is flushed first, or its loss
// reported: the closing does not depend on the caller's last flush.
TEST(MainDeathTest, FlushesWhatTheStreamsStillHoldBeforeClosing) {
    struct Case {
        const char* what;
        bool wide;  // the output is held by std::wcout; else by std::cout
        bool full;  // the flush fails, as on a full disk
        int status;
        std::string seen;  // the report, if any, then what was flushed
    };
    const std::string noSpace = "classes: write error: "s + std::strerror(ENOSPC) + "\n";
    const std::vector<Case> cases = {
        {"std::cout's flush succeeds", false, false, EXIT_SUCCESS, "[held line\n]"},
        {"std::cout's flush fails", false, true, EXIT_FAILURE, noSpace + "[]"},
        {"std::wcout's flush succeeds", true, false, EXIT_SUCCESS, "[held line\n]"},
        {"std::wcout's flush fails", true, true, EXIT_FAILURE, noSpace + "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                TestBuf<char> out;
                TestBuf<wchar_t> wideOut;
                out.syncsFail = wideOut.syncsFail = c.full;
                giveStdoutItsOwnDevice();
                if (c.wide) {
                    std::wcout.rdbuf(&wideOut);
                    std::wcout << L"held line\n";
                } else {
                    std::cout.rdbuf(&out);
                    std::cout << "held line\n";
                }
                const int status = closeStandardOutput();
                // The line is ASCII, so each wide character narrows to the same character.
                std::string flushed = out.syncs.empty() ? "" : out.syncs.back();
                const std::wstring wide = wideOut.syncs.empty() ? L"" : wideOut.syncs.back();
                for (const wchar_t ch : wide) {
                    flushed += static_cast<char>(ch);
                }
                std::cerr << "[" << flushed << "]";
                std::exit(status);
            },
            ::testing::ExitedWithCode(c.status), ::testing::Matcher<const std::string&>(c.seen));
    }
}

}  // namespace
