// main, run in the test's own process: how it writes and when it flushes, and how the close of
// standard output reports what was lost. Nothing here depends on what the program writes:
// classes_output compares that with tests/expected_output.txt, and record_test.cpp holds what the
// exercise fixes about its records.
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
#include "support/temp_dir.h"
#include "support/test_buf.h"

namespace {

using namespace std::string_literals;

#ifdef _WIN32
const char* const nullDevice = "NUL";
#else
const char* const nullDevice = "/dev/null";
#endif

// For a death test's child: reopens a C stream on a file, ending the child, saying why, if it
// cannot be.
void reopen(const char* path, const char* mode, std::FILE* stream) {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the stream is the library's, not an owner
    if (std::freopen(path, mode, stream) == nullptr) {
        std::cerr << "cannot reopen a standard stream on " << path << ": " << std::strerror(errno);
        std::exit(2);
    }
}

// main closes the process's standard output when all is written, so these run main in a child
// process of their own (a death test), and the test runner's standard output is left alone. The
// child writes on standard error what it saw, then ends with main's status; anything main itself
// wrote there would show up in the comparison too.

// A death test child's standard streams, whatever the test runner's are (full, closed, a
// terminal): std::cout and std::wcout write into out and wideOut, std::cin reads from in, which
// holds nothing, and C's stdin and stdout are on the null device, or stdout on the file named.
struct ChildStreams {
    TestBuf<char> out;
    TestBuf<wchar_t> wideOut;
    TestBuf<char> in;

    explicit ChildStreams(const char* stdoutPath = nullDevice) {
        reopen(nullDevice, "r", stdin);
        reopen(stdoutPath, "w", stdout);
        std::cout.rdbuf(&out);
        std::wcout.rdbuf(&wideOut);
        std::cin.rdbuf(&in);
    }
    ChildStreams(const ChildStreams&) = delete;
    ChildStreams& operator=(const ChildStreams&) = delete;
    ChildStreams(ChildStreams&&) = delete;
    ChildStreams& operator=(ChildStreams&&) = delete;
    // The streams are left with no buffer, as the close leaves them, so that nothing at exit
    // reaches these once they are gone.
    ~ChildStreams() {
        std::cout.rdbuf(nullptr);
        std::wcout.rdbuf(nullptr);
        std::cin.rdbuf(nullptr);
    }
};

// Where program_test has its fault cases, it holds that the title is not written on its own, at
// the program's own writes, and this test leaves that to it, so that the rule is said once.
#ifdef CLASSES_PROGRAM_TEST_FAULTS
constexpr bool holdsTheTitlesFlush = false;
#else
constexpr bool holdsTheTitlesFlush = true;
#endif

// Whether the first flush came with only the title, the first line, written, where more followed.
bool titleFlushedAlone(const std::string& written, const std::string& firstFlush) {
    const std::size_t title = written.find('\n') + 1;
    return written.size() > title && firstFlush.size() <= title;
}

// In a death test's child: runs main, and says on standard error what it did not do as it should.
// C's stdout is kept in a file, to see what went around std::cout. What main writes is compared
// with nothing but itself: classes_output holds it to tests/expected_output.txt.
int runMainAndCheckHowItWrites() {
    const TempDir dir;
    if (dir.path().empty()) {
        std::cerr << dir.whyNone();
        return 2;
    }
    const std::string aroundCout = (dir.path() / "stdout.txt").string();
    ChildStreams streams(aroundCout.c_str());
    TestBuf<char> err;  // what main writes on std::cerr, which flushes std::cout, tied to it
    std::streambuf* console = std::cerr.rdbuf(&err);
    const int status = runMain();
    std::cerr.rdbuf(console);
    // Copies: were std::cout still writing to out, each write to std::cerr, which is tied to
    // std::cout, would flush it and add to what is being read.
    const std::string written = streams.out.written;
    const std::vector<std::string> syncs = streams.out.syncs;
    const std::string stdoutWritten = contentsOf(aroundCout.c_str());
    if (!err.written.empty()) {
        return status;  // classes_output says so, and writing there flushed std::cout
    }
    if (!stdoutWritten.empty()) {
        std::cerr << "main wrote " << shown(stdoutWritten)
                  << " around std::cout, through C's stdout (printf, puts or the like): the "
                     "program, printMe too, writes with std::cout alone.";
    } else if (!written.empty() && (syncs.empty() || syncs.back() != written)) {
        std::cerr << "main did not flush std::cout after its last write: closeStandardOutput() "
                     "must come after all that writes";
    } else if (holdsTheTitlesFlush && titleFlushedAlone(written, syncs.front())) {
        std::cerr << "std::cout was flushed with only " << shown(syncs.front())
                  << " written: the title is not to be flushed on its own (no std::endl or "
                     "std::flush after it, but '\\n'), but with the line that follows it. The "
                     "output itself is right: tests/expected_output.txt needs no change.";
    }
    return status;
}

// main writes with std::cout alone, flushes what it wrote last and, where program_test cannot see
// the program's writes, flushes the title only with the line that follows it.
TEST(MainDeathTest, WritesThroughStdCoutAndFlushesTheTitleWithWhatFollows) {
    EXPECT_EXIT(std::exit(runMainAndCheckHowItWrites()), ::testing::ExitedWithCode(0),
                ::testing::Matcher<const std::string&>(""));
}

// Sets stdout's error flag with a write that fails: stdout is reopened on the null device for
// reading only, and written to. For a child process only, as stdout is gone after. False if the
// flag could not be set so.
bool setStdoutErrorFlag() {
    reopen(nullDevice, "r", stdout);
    return std::fputc('x', stdout) == EOF && std::ferror(stdout) != 0;
}

// A line lost, for ReportsALostLineInOnePiece.
struct LostLine {
    const char* what;
    bool streamFails;  // std::cout is told of the failure; else only the C stream's flag
    int error;         // errno as the failed write leaves it
    std::string report;
};

// In a death test's child: writes a line that is lost so, closes standard output, and ends with
// the close's status, having written on standard error each piece that the close wrote there, in
// brackets. main's own status is the built program's to show (program_test.cpp).
[[noreturn]] void closeLosing(const LostLine& lost) {
    ChildStreams streams;
    streams.out.writesFail = streams.out.syncsFail = lost.streamFails;
    streams.out.error = lost.error;
    if (!lost.streamFails && !setStdoutErrorFlag()) {
        std::cerr << "cannot set stdout's error flag here";
        std::exit(2);
    }
    errno = EDOM;  // left over from before: never the reason given
    std::cout << "a line\n";
    TestBuf<char> err;
    std::streambuf* console = std::cerr.rdbuf(&err);
    const int status = closeStandardOutput();
    std::cerr.rdbuf(console);
    for (const std::string& piece : err.pieces) {
        std::cerr << "[" << piece << "]";
    }
    std::exit(status);
}

// A lost line is reported whatever errno holds, and the report reaches standard error in one
// piece, so that other processes writing there cannot split the line. The first case that fails
// says why.
TEST(MainDeathTest, ReportsALostLineInOnePiece) {
    const int longest = errnoOfLongestText();
    ASSERT_GE(std::strlen(std::strerror(longest)), std::strlen(std::strerror(ENOSPC)))
        << "errnoOfLongestText() gave " << longest << ", whose text is not the longest";
    const std::vector<LostLine> cases = {
        {"std::cout fails, errno unset", true, 0, "classes: write error\n"},
        {"std::cout fails with ENOSPC", true, ENOSPC,
         "classes: write error: "s + std::strerror(ENOSPC) + "\n"},
        {"std::cout fails with the errno of the longest text", true, longest,
         "classes: write error: "s + std::strerror(longest) + "\n"},
        // errno need not be the failed write's by then, so it is not given as the reason.
        {"only the C stream's error flag is set", false, 0, "classes: write error\n"},
    };
    for (const LostLine& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EXIT(closeLosing(c), ::testing::ExitedWithCode(EXIT_FAILURE),
                    ::testing::Matcher<const std::string&>("[" + c.report + "]"));
    }
}

// A line that a stream still holds as main's closing runs, for
// FlushesWhatTheStreamsStillHoldBeforeClosing.
struct HeldLine {
    const char* what;
    bool wide;  // the output is held by std::wcout; else by std::cout
    bool full;  // the flush fails, as on a full disk
    int status;
    std::string seen;  // the report, if any, then what was flushed
};

// In a death test's child: closes standard output with the line held so, and ends with the
// close's status, having written on standard error what was flushed, in brackets.
[[noreturn]] void closeHolding(const HeldLine& held) {
    ChildStreams streams;
    if (held.wide) {
        streams.wideOut.syncsFail = held.full;
        std::wcout << L"held line\n";
    } else {
        streams.out.syncsFail = held.full;
        std::cout << "held line\n";
    }
    const int status = closeStandardOutput();
    // The line is ASCII, so each wide character narrows to the same character.
    const TestBuf<char>& out = streams.out;
    const TestBuf<wchar_t>& wideOut = streams.wideOut;
    std::string flushed = out.syncs.empty() ? "" : out.syncs.back();
    const std::wstring wide = wideOut.syncs.empty() ? L"" : wideOut.syncs.back();
    for (const wchar_t ch : wide) {
        flushed += static_cast<char>(ch);
    }
    std::cerr << "[" << flushed << "]";
    std::exit(status);
}

// What std::cout or std::wcout still holds when main's closing runs is flushed first, or its loss
// reported: the closing does not depend on the caller's last flush.
TEST(MainDeathTest, FlushesWhatTheStreamsStillHoldBeforeClosing) {
    const std::string noSpace = "classes: write error: "s + std::strerror(ENOSPC) + "\n";
    const std::vector<HeldLine> cases = {
        {"std::cout's flush succeeds", false, false, EXIT_SUCCESS, "[held line\n]"},
        {"std::cout's flush fails", false, true, EXIT_FAILURE, noSpace + "[]"},
        {"std::wcout's flush succeeds", true, false, EXIT_SUCCESS, "[held line\n]"},
        {"std::wcout's flush fails", true, true, EXIT_FAILURE, noSpace + "[]"},
    };
    for (const HeldLine& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(closeHolding(c), ::testing::ExitedWithCode(c.status),
                    ::testing::Matcher<const std::string&>(c.seen));
    }
}

}  // namespace
