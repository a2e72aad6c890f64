// The program's own source is compiled into this test, with its entry point renamed by the
// preprocessor so that GoogleTest's main runs instead. The tests so exercise the very Foo and main
// that ship, and main.cpp carries nothing for their sake.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "output_check.h"

int classes_main();
#define main classes_main
#include "../main.cpp"  // NOLINT(bugprone-suspicious-include): the point of this file
#undef main

namespace {

using namespace std::string_literals;

// What the exercise fixes about Foo itself, held at compile time: a check that fails stops the
// tests from building. Detected<T, Use> says whether Use<T> compiles, a private member's use
// among the things that do not.
template <typename T, template <typename> class Use, typename = void>
struct Detected : std::false_type {};
template <typename T, template <typename> class Use>
struct Detected<T, Use, std::void_t<Use<T>>> : std::true_type {};

template <typename T>
using PrintMe = decltype(std::declval<T&>().printMe());
template <typename T>
using Inum = decltype(std::declval<T&>().inum);
template <typename T>
using Sname = decltype(std::declval<T&>().sname);
template <typename T>
using Dsize = decltype(std::declval<T&>().dsize);

static_assert(std::is_constructible_v<Foo, std::int32_t, std::string, double>,
              "Foo is made from its three values: Foo(std::int32_t i, std::string s, double d)");
static_assert(!std::is_default_constructible_v<Foo>,
              "Foo has no default constructor: a record cannot be made without its three values");
static_assert(Detected<Foo, PrintMe>::value, "a Foo prints itself with printMe(), no arguments");
static_assert(!Detected<const Foo, PrintMe>::value,
              "printMe is not const, the exercise's own choice (see README), so a const Foo "
              "cannot call it");
static_assert(!Detected<Foo, Inum>::value, "inum is private: only Foo's own functions reach it");
static_assert(!Detected<Foo, Sname>::value, "sname is private: only Foo's own functions reach it");
static_assert(!Detected<Foo, Dsize>::value, "dsize is private: only Foo's own functions reach it");

// Stands in for standard output's buffer: keeps all that is written and, at each sync (a flush),
// what had been written by then.
class RecordingBuf : public std::stringbuf {
public:
    std::vector<std::string> syncs;

protected:
    int sync() override {
        syncs.push_back(str());
        return 0;
    }
};

// Stands in for standard error's buffer: keeps each piece handed to it, one per call, so a test
// can tell a line written whole from one written in parts.
class PieceBuf : public std::streambuf {
public:
    std::vector<std::string> pieces;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pieces.emplace_back(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            pieces.emplace_back(1, traits_type::to_char_type(ch));
        }
        return traits_type::not_eof(ch);
    }
};

// A buffer that refuses every write, as a full disk does, leaving errno as the failed write
// leaves it.
class FailingBuf : public std::streambuf {
public:
    explicit FailingBuf(int failsWith) : error(failsWith) {}

protected:
    int overflow(int /*ch*/) override {
        errno = error;
        return traits_type::eof();
    }

private:
    int error;
};

// Holds all that is written until it is synced, as std::cout's own buffer does once it no longer
// writes through the C streams (std::ios::sync_with_stdio(false)), and then passes it on to
// written, or, when full, fails to, as a full disk does. For std::cout or std::wcout.
template <typename Char>
class HoldingBuf : public std::basic_stringbuf<Char> {
public:
    bool full = false;
    std::basic_string<Char> written;

protected:
    int sync() override {
        if (full) {
            errno = ENOSPC;
            return -1;
        }
        written += this->str();
        this->str({});
        return 0;
    }
};

// Points std::cout at a buffer of the test's own for the length of each test.
class FooTest : public ::testing::Test {
protected:
    void SetUp() override { saved = std::cout.rdbuf(&out); }
    void TearDown() override { std::cout.rdbuf(saved); }

    // The line that a new record of these values prints.
    std::string lineOf(std::int32_t i, const std::string& s, double d) {
        out.str("");
        Foo(i, s, d).printMe();
        return out.str();
    }

    // NOLINTBEGIN(cppcoreguidelines-non-private-member-variables-in-classes): the tests' own
    RecordingBuf out;
    std::streambuf* saved = nullptr;
    // NOLINTEND(cppcoreguidelines-non-private-member-variables-in-classes)
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

TEST_F(FooTest, PrintsOneLineForEachKindOfValue) {
    struct Case {
        std::int32_t i;
        std::string s;
        double d;
        std::string line;
    };
    const std::vector<Case> cases = {
        {42, "hello", 3.14, "Foo: inum = 42, sname =hello, dsize=3.14\n"},
        {0, "", 0.0, "Foo: inum = 0, sname =, dsize=0\n"},
        {-7, "x", 2.5, "Foo: inum = -7, sname =x, dsize=2.5\n"},
        {int32Min, "min", 1.0, "Foo: inum = -2147483648, sname =min, dsize=1\n"},
        {int32Max, "max", 3.0, "Foo: inum = 2147483647, sname =max, dsize=3\n"},
        {1, " a b, c=d, dsize=9 ", 1.0, "Foo: inum = 1, sname = a b, c=d, dsize=9 , dsize=1\n"},
        {1, "\"quoted\"\tand\\slashed", 1.0,
         "Foo: inum = 1, sname =\"quoted\"\tand\\slashed, dsize=1\n"},
        {1, "h\xC3\xA9llo", 1.0, "Foo: inum = 1, sname =h\xC3\xA9llo, dsize=1\n"},
        // The name is written whole, by its length: NULs and all, however long.
        {1, "a\0b\0"s, 1.0, "Foo: inum = 1, sname =a\0b\0, dsize=1\n"s},
        {1, std::string(100000, 'n'), 1.0,
         "Foo: inum = 1, sname =" + std::string(100000, 'n') + ", dsize=1\n"},
        {1, "n", 1e6, "Foo: inum = 1, sname =n, dsize=1e+06\n"},
        {1, "n", 1.0 / 3.0, "Foo: inum = 1, sname =n, dsize=0.333333\n"},
        {1, "n", -2.0 / 3.0, "Foo: inum = 1, sname =n, dsize=-0.666667\n"},
        {1, "n", 123456.0, "Foo: inum = 1, sname =n, dsize=123456\n"},
        {1, "n", 1234567.0, "Foo: inum = 1, sname =n, dsize=1.23457e+06\n"},
        {1, "n", 999999.5, "Foo: inum = 1, sname =n, dsize=1e+06\n"},
        {1, "n", 0.0001, "Foo: inum = 1, sname =n, dsize=0.0001\n"},
        {1, "n", 0.00001, "Foo: inum = 1, sname =n, dsize=1e-05\n"},
        {1, "n", 1.5e-300, "Foo: inum = 1, sname =n, dsize=1.5e-300\n"},
        {1, "n", std::numeric_limits<double>::max(),
         "Foo: inum = 1, sname =n, dsize=1.79769e+308\n"},
        {1, "n", std::numeric_limits<double>::denorm_min(),
         "Foo: inum = 1, sname =n, dsize=4.94066e-324\n"},
        {1, "n", -0.0, "Foo: inum = 1, sname =n, dsize=-0\n"},
        {1, "n", inf, "Foo: inum = 1, sname =n, dsize=inf\n"},
        {1, "n", -inf, "Foo: inum = 1, sname =n, dsize=-inf\n"},
        {1, "n", std::numeric_limits<double>::quiet_NaN(), "Foo: inum = 1, sname =n, dsize=nan\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        EXPECT_EQ(lineOf(c.i, c.s, c.d), c.line);
    }
}

// The size is written as printf's %g writes it, over the whole range of doubles: every power of
// ten, values just either side of where the notation and the rounding change, and random bit
// patterns (subnormals, infinities and NaNs among them).
TEST_F(FooTest, PrintsTheSizeAsPrintfG) {
    std::vector<double> values;
    for (int e = -325; e <= 309; ++e) {
        const double p = std::pow(10.0, e);
        for (double m : {1.0, 1.5, 9.999994, 9.999995, 9.9999951, -1.0}) {
            values.push_back(m * p);
        }
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, inf));
    }
    std::mt19937_64 bits(20261220);  // fixed seed: the same values on every run
    for (int n = 0; n < 20000; ++n) {
        const std::uint64_t pattern = bits();
        double d = 0.0;
        std::memcpy(&d, &pattern, sizeof d);
        values.push_back(d);
    }

    for (double d : values) {
        std::array<char, 64> number{};
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): printf is the reference
        std::snprintf(number.data(), number.size(), "%g", d);
        const std::string expected =
            std::string("Foo: inum = 0, sname =, dsize=") + number.data() + "\n";
        ASSERT_EQ(lineOf(0, "", d), expected) << "bits of the value: " << std::hexfloat << d;
    }
}

TEST_F(FooTest, KeepsItsOwnCopyOfTheName) {
    std::string name = "hello";
    Foo record(5, name, 2.5);
    EXPECT_EQ(name, "hello") << "the caller's string must not be moved from";

    name[0] = 'J';
    name += " world";
    record.printMe();
    EXPECT_EQ(out.str(), "Foo: inum = 5, sname =hello, dsize=2.5\n");
}

TEST_F(FooTest, FlushesAfterEveryLine) {
    Foo record(-1, "again", 0.5);
    record.printMe();
    record.printMe();
    const std::string line = "Foo: inum = -1, sname =again, dsize=0.5\n";
    EXPECT_EQ(out.syncs, (std::vector<std::string>{line, line + line}));
}

// Sets stdout's error flag with a write that fails: stdout is reopened, for reading only, on the
// system's null device, which every system has and nobody has to clean up, and written to. For a
// child process only, as stdout is gone after. False if the flag could not be set so.
bool setStdoutErrorFlag() {
#ifdef _WIN32
    const char* const nullDevice = "NUL";
#else
    const char* const nullDevice = "/dev/null";
#endif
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
    RecordingBuf out;
    std::cout.rdbuf(&out);
    const int status = classes_main();
    // Copies: were std::cout still writing to out, each write to std::cerr, which is tied to
    // std::cout, would flush it and add to what is being read.
    const std::string written = out.str();
    const std::vector<std::string> syncs = out.syncs;
    const ::testing::AssertionResult same =
        isTheExpectedOutput("what main wrote", "expectedOutput", written, expectedOutput);
    if (!same) {
        std::cerr << same.message();
    } else if (syncs != std::vector<std::string>(2, written)) {
        std::cerr << "std::cout was flushed " << syncs.size()
                  << " times; it should be twice, both once the two lines are written";
    }
    std::exit(status);
}

// The title is not flushed on its own: the first flush comes once the record's line is written
// too, and the closing flushes once more.
TEST(MainDeathTest, WritesTitleThenRecordAndFlushesBothTogether) {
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
                FailingBuf failing(c.error);
                RecordingBuf out;
                std::cout.rdbuf(c.streamFails ? static_cast<std::streambuf*>(&failing) : &out);
                if (!c.streamFails && !setStdoutErrorFlag()) {
                    std::cerr << "cannot set stdout's error flag here";
                    std::exit(2);
                }
                errno = EDOM;  // left over from before: never the reason given
                PieceBuf err;
                std::streambuf* console = std::cerr.rdbuf(&err);
                const int status = classes_main();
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

// What std::cout or std::wcout still holds when main's closing runs is written first, or its loss
// reported: the closing does not depend on the caller's last flush.
TEST(MainDeathTest, WritesWhatTheStreamsStillHoldBeforeClosing) {
    struct Case {
        const char* what;
        bool wide;  // the output is held by std::wcout; else by std::cout
        bool full;
        int status;
        std::string seen;  // the report, if any, then what was written
    };
    const std::string noSpace = "classes: write error: "s + std::strerror(ENOSPC) + "\n";
    const std::vector<Case> cases = {
        {"std::cout's write succeeds", false, false, EXIT_SUCCESS, "[held line\n]"},
        {"std::cout's write fails", false, true, EXIT_FAILURE, noSpace + "[]"},
        {"std::wcout's write succeeds", true, false, EXIT_SUCCESS, "[held line\n]"},
        {"std::wcout's write fails", true, true, EXIT_FAILURE, noSpace + "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                HoldingBuf<char> out;
                HoldingBuf<wchar_t> wideOut;
                out.full = wideOut.full = c.full;
                if (c.wide) {
                    std::wcout.rdbuf(&wideOut);
                    std::wcout << L"held line\n";
                } else {
                    std::cout.rdbuf(&out);
                    std::cout << "held line\n";
                }
                const int status = closeStandardOutput();
                // The line is ASCII, so each wide character narrows to the same character.
                std::string written = out.written;
                for (const wchar_t ch : wideOut.written) {
                    written += static_cast<char>(ch);
                }
                std::cerr << "[" << written << "]";
                std::exit(status);
            },
            ::testing::ExitedWithCode(c.status), ::testing::Matcher<const std::string&>(c.seen));
    }
}

}  // namespace
