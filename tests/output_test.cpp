// The built program's output, held to tests/expected_output.txt (classes_output), the program that
// `cmake --install` installs, held to the built one (classes_installed_output), and the program
// built with the sanitizers, whose reports it explains (classes_sanitized): each run as a user
// runs it (run/launcher.h), its clock stopped. Each failure says the rule that the run broke, last.
// Every other test compares the program with itself: this is the one that compares its output
// with the file, which it reads as it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/aside.h"
#include "common/temp_dir.h"
#include "common/text.h"
#include "run/launcher.h"
#include "run/plain_run.h"

namespace {

const std::string ruleMark = "The rule it breaks: ";
const std::string expectedPath = CLASSES_EXPECTED_OUTPUT;

// The rule that classes_output holds.
std::string outputRule() {
    return ruleMark + "the program writes exactly what " + expectedPath +
           " holds, nothing on standard error, and ends with status 0 within " +
           std::to_string(CLASSES_RUN_LIMIT) + " s, the same on every run.";
}

// At most `most` bytes of the file at its start, and its whole size; -1 as the size where it
// cannot be read.
struct Start {
    std::string bytes;
    std::intmax_t size = -1;
};
Start startOf(const std::string& path, std::size_t most) {
    Start start;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file.is_open()) {
        return start;
    }
    start.size = static_cast<std::intmax_t>(size);
    start.bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, most)));
    file.read(start.bytes.data(), static_cast<std::streamsize>(start.bytes.size()));
    start.bytes.resize(static_cast<std::size_t>(file.gcount()));
    return start;
}

// The lines of a text, each to its newline, as shown() writes it; a last one without its newline
// is marked so.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(shown(text.substr(start)) + "  (no line end)");
            break;
        }
        lines.push_back(shown(text.substr(start, end + 1 - start)));
        start = end + 1;
    }
    return lines;
}

// Two texts side by side, line by line: a line that both have, once; each of a pair that differ,
// marked with the label of the text it comes from; at most so many lines, the rest counted.
std::string sideBySide(const std::string& a, const std::string& aLabel, const std::string& b,
                       const std::string& bLabel) {
    constexpr std::size_t most = 40;
    const std::vector<std::string> as = linesOf(a);
    const std::vector<std::string> bs = linesOf(b);
    const std::size_t lines = std::max(as.size(), bs.size());
    std::string shownLines;
    for (std::size_t n = 0; n < std::min(lines, most); ++n) {
        const std::string& aLine = n < as.size() ? as[n] : "";
        const std::string& bLine = n < bs.size() ? bs[n] : "";
        if (aLine == bLine) {
            shownLines.append("              ").append(aLine).append("\n");
            continue;
        }
        if (!aLine.empty()) {
            shownLines.append("  ").append(aLabel).append(" ").append(aLine).append("\n");
        }
        if (!bLine.empty()) {
            shownLines.append("  ").append(bLabel).append(" ").append(bLine).append("\n");
        }
    }
    if (lines > most) {
        shownLines += "  ... and " + std::to_string(lines - most) + " lines more\n";
    }
    return shownLines;
}

// The first report of a sanitizer in the text, from the line that says what went wrong
// ("==1234==ERROR: ...", or "main.cpp:40:5: runtime error: ...") to the end; "" where there is
// none.
std::string sanitizerReport(const std::string& text) {
    const std::size_t at = std::min(text.find("==ERROR: "), text.find(": runtime error: "));
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t line = text.rfind('\n', at);
    return text.substr(line == std::string::npos ? 0 : line + 1);
}

// What the run of `who` wrote on standard error and how it ended, where that is anything but
// nothing and status 0, said as the root of what its output lacks: an exception that nothing
// caught first, as the C++ runtime reports it there; or "".
std::string howItEnded(const std::string& who, const Outcome& outcome) {
    std::string said;
    const std::string& err = outcome.err;
    if (err.find("terminate called after throwing") != std::string::npos ||
        err.find("terminating due to uncaught exception") != std::string::npos) {
        std::string lines;
        for (const std::string& line : linesOf(err)) {
            lines += line + "\n";
        }
        said += who +
                " ended with an exception that nothing caught, as the C++ runtime says on "
                "standard error:\n" +
                lines +
                "An exception that leaves main ends the program before it returns. Catch it "
                "where it can be handled, or make the call so that it cannot throw (a value the "
                "record cannot take, say): main ends by returning `closeStandardOutput()`.\n";
    } else if (!err.empty()) {
        std::string lines;
        for (const std::string& line : linesOf(err)) {
            lines += line + "\n";
        }
        said += who + " wrote on standard error, where it is to write nothing:\n" + lines +
                "Its lines go to standard output alone: take out what writes on std::cerr or "
                "std::clog (a debug line, say) before the tests run.\n";
    }
    const std::string ending = statusOf(outcome);
    if (ending == "exited with 0") {
        return said;
    }
    if (ending.starts_with("exited with ")) {
        said += who + " ended with " + ending.substr(std::string("exited with ").size()) +
                ", not with status 0: main is to end with `return closeStandardOutput();`, which "
                "gives 0 once the lines got out.\n";
    } else if (ending.starts_with("did not end within")) {
        said += who + " " + ending +
                ", the time that a run of the program has: a loop that never ends (a counter "
                "never moved on, say), a read of input that never comes, or a sleep kept it "
                "running. The debugger shows where (BUILDING.md).\n";
    } else {
        said += who + " was ended before main returned (" + ending +
                "), not with status 0. The debugger shows where it stopped (BUILDING.md).\n";
    }
    return said;
}

// The expected output, each line end written as the program writes it on this system.
std::string asWritten(std::string expected) {
#ifdef _WIN32
    for (std::size_t at = expected.find('\n'); at != std::string::npos;
         at = expected.find('\n', at + 2)) {
        expected.insert(at, 1, '\r');
    }
#endif
    return expected;
}

// What is wrong with the plain run's output, held to the expected output, said; or "".
std::string differenceFromTheFile(const std::string& out) {
    // Enough of the file to tell where it differs and to show it, however long it is.
    const Start file = startOf(expectedPath, out.size() + 4096);
    if (file.size < 0) {
        return expectedPath +
               ", which holds what the program is to write, is not there. `git restore "
               "tests/expected_output.txt` brings it back; where the program is to write "
               "something new, make the file hold that, as `./build/default/classes > "
               "tests/expected_output.txt` makes it hold what the program writes.\n";
    }
    const std::string expected = asWritten(file.bytes);
    const bool whole = static_cast<std::size_t>(file.size) == file.bytes.size();
    if (whole && out == expected) {
        return "";
    }
    std::string withLf = expected;
    std::erase(withLf, '\r');
#ifndef _WIN32
    if (whole && out == withLf && expected.find("\r\n") != std::string::npos) {
        return expectedPath +
               " ends its lines with CR LF, as an editor on Windows may save it, where the "
               "program ends them with LF alone; the output is the file's otherwise. Save the "
               "file with LF line ends (the editor's line-ending setting), and change nothing in "
               "the program.\n";
    }
#endif
    if (whole && expected.size() > out.size() && expected.starts_with(out) &&
        expected.find_first_not_of("\r\n", out.size()) == std::string::npos) {
        return expectedPath +
               " ends with an empty line, or more, that the program does not write; the output "
               "is the file's otherwise. Take the empty lines at the file's end out (an editor "
               "may add one), and change nothing in the program.\n";
    }
    std::string said = "The program did not write what " + expectedPath + " holds";
    if (!whole) {
        said += ", which is " + std::to_string(file.size) +
                " bytes long, far longer than what the program wrote, of which the start is "
                "shown";
    }
    said += ". Line by line:\n" + sideBySide(out, "it wrote: ", expected, "the file: ");
    const auto lines = [](const std::string& text) {
        std::size_t count = 0;  // no std::ranges::count in libc++ 14
        for (const char ch : text) {
            count += ch == '\n' ? 1 : 0;
        }
        return count;
    };
    if (whole && lines(out) < lines(expected)) {
        said +=
            "It wrote fewer lines than the file holds: a line that the program writes once "
            "closeStandardOutput() has closed standard output is lost, and so is a narrow write "
            "after a wide one (std::wcout), as main_test says.\n";
    }
    return said + "If you changed what the program writes on purpose, make " + expectedPath +
           " say the same: the tests read it as it is when they run.\n";
}

// What is wrong with the plain run's output, said, or "": held to a run a day later, which ends and
// writes as it does, and then to the expected output.
std::string differenceFromItsRuns(const Outcome& plain) {
    const Outcome again = run({.clockDays = 1});
    if (statusOf(again) != statusOf(plain)) {
        return "When it ran again, its clock a day later, it " + statusOf(again) +
               ", where it first " + statusOf(plain) + ".\n";
    }
    if (again.out != plain.out) {
        return "The program wrote something else when it ran again (its clock a day later, where "
               "that can be), so no file can say what it writes. It is to write the same on every "
               "run: it reads nothing (no input, arguments or environment), and prints no time, no "
               "random number and no variable that was never given a value.\n" +
               sideBySide(plain.out, "first run: ", again.out, "second run:");
    }
    return differenceFromTheFile(plain.out);
}

// The program writes exactly what tests/expected_output.txt holds, nothing on standard error, and
// ends with status 0 within its time, the same on every run, its clock a day later too: so output
// taken from the clock fails here every time, and nowhere else. Where a sanitizer from the build's
// flags reported an error, classes_sanitized's report is the one to read.
TEST(Output, IsWhatTheFileHolds) {
    const Outcome& plain = toAFile();
    ASSERT_EQ(plain.notStarted, "") << "the launcher could not start the program";
    if (!sanitizerReport(plain.err).empty()) {
        CLASSES_STAND_ASIDE(CLASSES_HOLDER_SANITIZED,
                            "the program, built here with a sanitizer, reported an error");
    }
    std::string said = howItEnded("The program", plain);
    // What a run that was ended (by its time limit, by a signal) wrote is not what the program
    // writes: its ending is the root, said already.
    if (statusOf(plain).starts_with("exited with ")) {
        said += differenceFromItsRuns(plain);
    }
    if (!said.empty()) {
        ADD_FAILURE() << said << outputRule();
    }
}

#ifdef CLASSES_INSTALLS
// The program that `cmake --install` installs, here into a directory of the run's own, writes and
// ends exactly as the built one does. The install leaves its record of what it installed,
// install_manifest.txt, in the build tree, whatever the prefix: the test removes it, and where two
// runs at once install, whichever removes it last finds it gone.
TEST(Output, IsTheSameInstalled) {
    if (const BrokenRule& broken = whyThePlainRunBreaksARule(); broken.holder != nullptr) {
        CLASSES_STAND_ASIDE(broken.holder,
                            "the built program, run to a file, already breaks a "
                            "rule that another test holds: " +
                                broken.why);
    }
    const TempDir dir;
    ASSERT_FALSE(dir.path().empty()) << dir.whyNone();
    const std::filesystem::path prefix = dir.path() / "prefix";
    const Outcome install =
        run({.program = {CLASSES_CMAKE, "--install", CLASSES_BUILD_DIR, "--prefix", prefix.string(),
                         "--config", CLASSES_CONFIG}});
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(CLASSES_BUILD_DIR) / "install_manifest.txt",
                            ignored);
    const std::string rule =
        ruleMark +
        "the program that `cmake --install` installs writes and ends as the built one "
        "does.";
    if (statusOf(install) != "exited with 0") {
        FAIL() << "`cmake --install " << CLASSES_BUILD_DIR << "` " << statusOf(install) << ":\n"
               << install.out << install.err << rule;
    }
    const std::filesystem::path installed =
        prefix / "bin" / std::filesystem::path(programCommand().back()).filename();
    std::vector<std::string> command = programCommand();
    command.back() = installed.string();
    const Outcome outcome = run({.program = command, .subject = Subject::Installed});
    std::string said = howItEnded(installed.string(), outcome);
    if (outcome.out != toAFile().out) {
        said += installed.string() +
                " did not write what the built program writes. Line by line:\n" +
                sideBySide(outcome.out, "it wrote: ", toAFile().out, "the built: ");
    }
    if (!said.empty()) {
        ADD_FAILURE() << said << rule;
    }
}
#endif

#ifdef CLASSES_SANITIZED
// What each kind of a sanitizer's report means, told by what its first line holds, the first that
// it holds of these; the last, by any.
struct Meaning {
    const char* holds;
    const char* meaning;
};
constexpr std::array<Meaning, 10> meanings = {{
    {"detected memory leaks",
     "Memory that the program took (with new, say) was never given back (with delete): give "
     "each new its delete, or, simpler, let the object live on the stack, or in a "
     "std::unique_ptr, which gives its memory back as it ends."},
    {"heap-use-after-free",
     "The program used memory after it had given it back (with delete): a pointer is not used "
     "once what it points to is deleted."},
    {"double-free", "The program gave the same memory back twice: a second delete of one pointer."},
    {"alloc-dealloc-mismatch",
     "Memory was given back otherwise than it was taken: new goes with delete, new[] with "
     "delete[], malloc with free."},
    {"buffer-overflow",
     "The program read or wrote outside an array or an object, past its end or before its "
     "start."},
    {"stack-use-after-return",
     "The program used a local variable after its function had ended, through a pointer or a "
     "reference to it."},
    {"stack-use-after-scope",
     "The program used a local variable after its block had ended, through a pointer or a "
     "reference to it."},
    {"SEGV",
     "The program read or wrote through a pointer that points to no memory of its own: a null "
     "pointer, a deleted object's, or one never given a value."},
    {"runtime error: ",
     "This is undefined behaviour: the C++ standard gives the program no meaning there, so the "
     "compiler may make it do anything, what you meant among it, until it does not. The report "
     "says what it was."},
    {"",
     "A sanitizer stopped the program at an error in it: the report says what it was, and "
     "where."},
}};

// Where in the program's sources the report says the error is: the first line of it that names
// one of them, with its line, and the function where it is a frame of a stack ("#1 0x... in main
// /.../main.cpp:40"); or "".
std::string whereIn(const std::string& report) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream names(CLASSES_SANITIZED_SOURCES);
        for (std::string source; std::getline(names, source, '|');) {
            const std::size_t at = line.find(source + ":");
            if (at == std::string::npos) {
                continue;
            }
            const std::string rest = line.substr(at + source.size() + 1);
            std::string where = std::filesystem::path(source)
                                    .lexically_relative(CLASSES_SOURCE_DIR)
                                    .generic_string()
                                    .append(":")
                                    .append(rest.substr(0, rest.find_first_not_of("0123456789")));
            const std::string before = line.substr(0, at);
            const std::size_t in = before.find(" in ");
            if (before.find('#') != std::string::npos && in != std::string::npos) {
                where.append(", in ").append(before.substr(in + 4, before.size() - in - 5));
            }
            return where;
        }
    }
    return "";
}

// The report's first line, without the process's number before it ("==1234==") and the address
// after it.
std::string headlineOf(const std::string& report) {
    std::string headline = report.substr(0, report.find('\n'));
    if (headline.starts_with("==")) {
        headline.erase(0, headline.find("==", 2) + 2);
    }
    return headline.substr(
        0, std::min(headline.find(" on address "), headline.find(" on unknown address ")));
}

// The program built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, run once,
// shows no leak, no use of memory it gave back and no undefined behaviour: where a sanitizer
// reports one, this shows the report, the line of the program where it is, and what it means.
// Where the run breaks another rule with no report (it writes on standard error, or does not end
// with status 0), classes_output says so. AddressSanitizer needs terabytes of address space: where
// the machine, or `ulimit -v`, gives it less, it cannot start, and that is no fault of the program.
TEST(Sanitized, ShowsNoErrorOfMemoryOrUndefinedBehaviour) {
    const Outcome outcome =
        run({.program = {CLASSES_SANITIZED},
             .env = environmentWith({"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0",
                                     "UBSAN_OPTIONS=print_stacktrace=1"}),
             .subject = Subject::Sanitized});
    ASSERT_EQ(outcome.notStarted, "") << "the launcher could not start the program";
    if (outcome.err.find("ReserveShadowMemoryRange failed") != std::string::npos ||
        outcome.err.find("Shadow memory range interleaves") != std::string::npos) {
        skipOutsideCi(
            "AddressSanitizer could not start here: it needs terabytes of address space, which "
            "this machine or `ulimit -v` does not give it, so the program could not be run with "
            "it; the program is not at fault");
        return;
    }
    const std::string report = sanitizerReport(outcome.err);
    if (report.empty()) {
        if (statusOf(outcome) != "exited with 0" || !outcome.err.empty()) {
            CLASSES_STAND_ASIDE(CLASSES_HOLDER_OUTPUT,
                                "no sanitizer reported an error, but the program writes on "
                                "standard error, or ends otherwise than with status 0 (" +
                                    statusOf(outcome) + ")");
        }
        return;
    }
    const std::string headline = headlineOf(report);
    const char* meaning = meanings.back().meaning;
    for (const Meaning& m : meanings) {
        if (headline.find(m.holds) != std::string::npos) {
            meaning = m.meaning;
            break;
        }
    }
    std::string where = whereIn(report);
    if (where.empty()) {
        where =
            "a line of its own that the report does not give (for Clang's sanitizers, install "
            "llvm-symbolizer: on Debian, the package llvm)";
    }
    std::string shownReport;
    std::istringstream lines(report);
    std::string line;
    for (int count = 0; count < 40 && std::getline(lines, line); ++count) {
        shownReport.append("  ").append(line).append("\n");
        if (line.starts_with("SUMMARY: ")) {
            break;
        }
    }
    ADD_FAILURE() << "A sanitizer found an error in the program, built again with them as "
                     "classes_sanitized:\n  "
                  << headline << "\n  at " << where << "\n"
                  << meaning << "\n\nIts report:\n"
                  << shownReport << ruleMark
                  << "the program has no leak, no use of memory given back and no undefined "
                     "behaviour that the sanitizers can see.";
}
#endif

}  // namespace
