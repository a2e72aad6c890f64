// main, run in the test's own process (source/program.h): how it writes and when it flushes, and
// how the close of standard output reports what was lost. Nothing here depends on what the program
// writes: classes_output compares that with tests/expected_output.txt, and record_test holds what
// the exercise fixes about its record.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/aside.h"
#include "common/temp_dir.h"
#include "common/text.h"
#include "source/child.h"
#include "source/program.h"
#include "source/test_buf.h"

#if defined(__linux__)
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#endif

namespace {

using namespace std::string_literals;

#ifdef _WIN32
const char* const nullDevice = "NUL";
#else
const char* const nullDevice = "/dev/null";
#endif

// In a child: reopens a C stream on a file, ending the child, saying why, if it cannot be.
void reopen(const char* path, const char* mode, std::FILE* stream) {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the stream is the library's, not an owner
    if (std::freopen(path, mode, stream) == nullptr) {
        std::cerr << "cannot reopen a standard stream on " << path << ": " << std::strerror(errno);
        std::exit(2);
    }
}

// main closes the process's standard output when all is written, so these run it in a child
// process of the test's own (source/child.h), and the test runner's standard output is left
// alone. The child writes on standard error what it saw, after anything main wrote there.

// A child's C streams, whatever the test runner's are (full, closed, a terminal): stdin on the
// null device, and stdout there too, or on the file named. std::cout and std::cin are then the
// test's own (CapturedStreams): the flushes seen are the program's, not those of a line on
// standard error or of a read, which are classes_output's and PlainRun.ReadsNothing's to hold.
void reopenCStreams(const char* stdoutPath = nullDevice) {
    reopen(nullDevice, "r", stdin);
    reopen(stdoutPath, "w", stdout);
}

// Where the child's verdict on how main wrote begins on its standard error: after it, to the line's
// end, nothing for a pass, "aside: " and why for a test that cannot tell, or what main did not do
// as it should. What follows that line (a sanitizer's report at exit, say) is not the verdict's.
const std::string verdictMark = "\n\x1e main_test's verdict: ";
const std::string asideMark = "aside: ";

// Whether the first flush came with only the title, the first line, written, where more followed.
bool titleFlushedAlone(const std::string& written, const std::string& firstFlush) {
    const std::size_t title = written.find('\n') + 1;
    return written.size() > title && firstFlush.size() <= title;
}

// What main did not do as it should, given what got through std::cout and what went around it.
std::string howItWrote(const TestBuf<char>& out, const TestBuf<wchar_t>& wideOut,
                       const std::string& aroundCout) {
    // Asked after main, this says what main left the setting at.
    if (!std::ios_base::sync_with_stdio(true)) {
        return asideMark +
               "main called std::ios::sync_with_stdio(false), which gives std::cout a buffer of "
               "its own in place of the one this test reads, so how main writes cannot be seen "
               "here, and the built program's tests hold what it writes";
    }
    if (!out.written.empty() && !wideOut.written.empty()) {
        return "main wrote through std::wcout as well as std::cout: standard output takes wide or "
               "narrow writes, whichever comes first, and loses the others. The program writes "
               "with std::cout alone.";
    }
    if (!aroundCout.empty()) {
        return "main wrote " + shown(aroundCout) +
               " around std::cout, through C's stdout (printf, puts or the like): the program, "
               "its record's print function too, writes with std::cout alone.";
    }
    if (!out.written.empty() && (out.syncs.empty() || out.syncs.back() != out.written)) {
        return "main did not flush std::cout after its last write: closeStandardOutput() must "
               "come after all that writes.";
    }
    if (!out.written.empty() && titleFlushedAlone(out.written, out.syncs.front()) &&
        (std::cout.flags() & std::ios_base::unitbuf) != 0) {
        return "std::cout was flushed with only " + shown(out.syncs.front()) +
               " written: main set std::unitbuf on it, which flushes it after every write, where "
               "the title is flushed with the line that follows it. Take std::unitbuf out: the "
               "output itself is right, and tests/expected_output.txt needs no change.";
    }
    if (!out.written.empty() && titleFlushedAlone(out.written, out.syncs.front())) {
        return "std::cout was flushed with only " + shown(out.syncs.front()) +
               " written: the title is not to be flushed on its own (no std::endl or std::flush "
               "after it, but '\\n'), but with the line that follows it. The output itself is "
               "right: tests/expected_output.txt needs no change.";
    }
    return "";
}

// In a child: runs main, then says after the verdict's mark how it wrote. C's stdout is kept in a
// file in DIR, the parent's, which removes it whether or not main returns, to see what went around
// std::cout. What main writes is compared with nothing but itself: classes_output holds it to
// tests/expected_output.txt.
int runMainAndSayHowItWrote(const TempDir& dir) {
    const std::string aroundCout = (dir.path() / "stdout.txt").string();
    reopenCStreams(aroundCout.c_str());
    const CapturedStreams streams;
    programMain();
    std::cerr << verdictMark << howItWrote(streams.out(), streams.wideOut(), contentsOf(aroundCout))
              << '\n';
    return 0;
}

#if defined(__linux__)
// In a child: runs main with its standard output a socket that keeps each write apart, a sequenced
// packet each, as a file or a pipe would take them, and then says after the verdict's mark whether
// the title went out in a write of its own, where more followed: what std::cout's flushes cannot
// show, C's stdout made line-buffered (std::setvbuf).
int runMainAndSayHowItsWritesWent() {
    std::array<int, 2> ends = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()) != 0) {
        std::cerr << verdictMark << "no socket of sequenced packets: " << std::strerror(errno)
                  << '\n';
        return 0;
    }
    reopen(nullDevice, "r", stdin);
    reopen(nullDevice, "w", stdout);  // so that the socket decides anew how stdout is buffered
    if (dup2(ends[1], STDOUT_FILENO) < 0) {
        std::cerr << verdictMark
                  << "cannot make the socket standard output: " << std::strerror(errno) << '\n';
        return 0;
    }
    close(ends[1]);
    std::cerr.tie(nullptr);
    std::cin.tie(nullptr);
    programMain();
    std::vector<std::string> writes;
    std::array<char, 1 << 16> packet{};
    ssize_t n = 0;
    while ((n = recv(ends[0], packet.data(), packet.size(), MSG_DONTWAIT)) > 0) {
        writes.emplace_back(packet.data(), static_cast<std::size_t>(n));
    }
    const bool titleAlone = writes.size() > 1 && writes[0].find('\n') + 1 == writes[0].size();
    std::cerr << verdictMark
              << (titleAlone
                      ? "To a file or a pipe the title went out in a write of its own, " +
                            shown(writes[0]) +
                            ", where std::cout flushed it with the line that follows: C's stdout "
                            "was made line-buffered (std::setvbuf, say), which writes each line "
                            "apart. Leave its buffering as it is."
                      : "")
              << '\n';
    return 0;
}
#endif

// What a child running main said after the verdict's mark; where main did not return, the test
// stands aside, saying so.
struct Verdict {
    bool returned = false;
    std::string text;
};
Verdict verdictOf(const ChildOutcome& child) {
    const std::size_t mark = child.err.find(verdictMark);
    if (mark == std::string::npos) {
        return {};
    }
    const std::size_t start = mark + verdictMark.size();
    return {true, child.err.substr(start, child.err.find('\n', start) - start)};
}

// main writes with std::cout alone, flushes what it wrote last, and flushes the title only with
// the line that follows it, so that to a file or a pipe the two go out in one write (on Linux,
// seen at the writes themselves too). Where main does not return (it ends the process, or
// crashes), or gives std::cout a buffer of its own, this stands aside, saying which test to read.
TEST(Main, WritesThroughStdCoutAndFlushesTheTitleWithWhatFollows) {
    const TempDir dir;
    ASSERT_FALSE(dir.path().empty()) << dir.whyNone();
    const ChildOutcome child = runInAChild([&dir] { return runMainAndSayHowItWrote(dir); });
    const Verdict verdict = verdictOf(child);
    if (!verdict.returned) {
        CLASSES_STAND_ASIDE(CLASSES_HOLDER_OUTPUT, "main did not return (the process " + child.how +
                                                       "), so how it writes cannot be told");
    }
    if (verdict.text.rfind(asideMark, 0) == 0) {
        CLASSES_STAND_ASIDE(CLASSES_HOLDER_BUILT_PROGRAM, verdict.text.substr(asideMark.size()));
    }
    if (!verdict.text.empty()) {
        FAIL() << verdict.text;
    }
#if defined(__linux__)
    const Verdict writes = verdictOf(runInAChild(runMainAndSayHowItsWritesWent));
    if (!writes.returned || !writes.text.empty()) {
        ADD_FAILURE() << writes.text;
    }
#endif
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

// In a child: writes a line that is lost so, closes standard output, and ends with the close's
// status, having written on standard error each piece that the close wrote there, in brackets.
// main's own status is the built program's to show (program_test.cpp).
int closeLosing(const LostLine& lost) {
    reopenCStreams();
    CapturedStreams streams;
    streams.out().writesFail = streams.out().syncsFail = lost.streamFails;
    streams.out().error = lost.error;
    if (!lost.streamFails && !setStdoutErrorFlag()) {
        std::cerr << "cannot set stdout's error flag here";
        return 2;
    }
    errno = EDOM;  // left over from before: never the reason given
    std::cout << "a line\n";
    TestBuf<char> err;
    std::streambuf* console = std::cerr.rdbuf(&err);
    const int status = programClose();
    std::cerr.rdbuf(console);
    for (const std::string& piece : err.pieces) {
        std::cerr << "[" << piece << "]";
    }
    return status;
}

// A lost line is reported whatever errno holds, and the report reaches standard error in one
// piece, so that other processes writing there cannot split the line. (Between the children, no
// assertion is fatal: where the children are death tests', each runs the test again up to its own.)
TEST(Main, ReportsALostLineInOnePiece) {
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
        const ChildOutcome child = runInAChild([&c] { return closeLosing(c); });
        EXPECT_EQ(child.how, "exited with 1") << "the close is to return EXIT_FAILURE";
        EXPECT_EQ(child.err, "[" + c.report + "]")
            << "The close is to write on standard error, in brackets here a piece for each write, "
               "one line in one piece, "
            << shown(c.report)
            << ", put together before it is written, so that other processes writing there "
               "cannot split it.";
    }
}

// A line that a stream still holds as main's closing runs, for
// FlushesWhatTheStreamsStillHoldBeforeClosing.
struct HeldLine {
    const char* what;
    bool wide;  // the output is held by std::wcout; else by std::cout
    bool full;  // the flush fails, as on a full disk, and the loss is reported
    std::string flushed;
};

// In a child: closes standard output with the line held so, and ends with the close's status,
// having written on standard error what was flushed, in brackets.
int closeHolding(const HeldLine& held) {
    reopenCStreams();
    CapturedStreams streams;
    if (held.wide) {
        streams.wideOut().syncsFail = held.full;
        std::wcout << L"held line\n";
    } else {
        streams.out().syncsFail = held.full;
        std::cout << "held line\n";
    }
    const int status = programClose();
    // The line is ASCII, so each wide character narrows to the same character.
    std::string flushed = streams.out().syncs.empty() ? "" : streams.out().syncs.back();
    const std::wstring wide =
        streams.wideOut().syncs.empty() ? L"" : streams.wideOut().syncs.back();
    for (const wchar_t ch : wide) {
        flushed += static_cast<char>(ch);
    }
    std::cerr << "[" << flushed << "]";
    return status;
}

// What std::cout or std::wcout still holds when main's closing runs is flushed first, or its loss
// reported: the closing does not depend on the caller's last flush. What the report says is
// ReportsALostLineInOnePiece's to hold.
TEST(Main, FlushesWhatTheStreamsStillHoldBeforeClosing) {
    const std::vector<HeldLine> cases = {
        {"std::cout's flush succeeds", false, false, "held line\n"},
        {"std::cout's flush fails", false, true, ""},
        {"std::wcout's flush succeeds", true, false, "held line\n"},
        {"std::wcout's flush fails", true, true, ""},
    };
    for (const HeldLine& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildOutcome child = runInAChild([&c] { return closeHolding(c); });
        const std::size_t report = child.err.rfind('[');
        EXPECT_EQ(child.err.substr(report == std::string::npos ? 0 : report), "[" + c.flushed + "]")
            << "what the close flushed, in brackets";
        if (c.full) {
            EXPECT_EQ(child.how, "exited with 1") << "a flush that failed is a loss";
            EXPECT_EQ(child.err.rfind("classes: write error", 0), 0U) << "a loss is reported";
        } else {
            EXPECT_EQ(child.how, "exited with 0");
            EXPECT_EQ(child.err, "[" + c.flushed + "]");
        }
    }
}

}  // namespace
