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
#include <vector>

int classes_main();
#define main classes_main
#include "../main.cpp"  // NOLINT(bugprone-suspicious-include): the point of this file
#undef main

namespace {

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

// A buffer that refuses every write, as a full disk does.
class FailingBuf : public std::streambuf {
protected:
    int overflow(int /*ch*/) override { return traits_type::eof(); }
};

// Points std::cout (and std::cerr) at buffers of the test's own for the length of each test.
class Captured : public ::testing::Test {
protected:
    void SetUp() override {
        savedOut = std::cout.rdbuf(&out);
        savedErr = std::cerr.rdbuf(&err);
    }
    void TearDown() override {
        std::cout.rdbuf(savedOut);
        std::cerr.rdbuf(savedErr);
    }

    // The line that a new record of these values prints.
    std::string lineOf(std::int32_t i, const std::string& s, double d) {
        out.str("");
        Foo(i, s, d).printMe();
        return out.str();
    }

    [[nodiscard]] std::string written() const { return out.str(); }
    [[nodiscard]] const std::vector<std::string>& syncs() const { return out.syncs; }
    [[nodiscard]] const std::vector<std::string>& errorPieces() const { return err.pieces; }
    void clearErrors() { err.pieces.clear(); }

private:
    RecordingBuf out;
    PieceBuf err;
    std::streambuf* savedOut = nullptr;
    std::streambuf* savedErr = nullptr;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

TEST_F(Captured, RecordLineForEachKindOfValue) {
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
        SCOPED_TRACE(c.line);
        EXPECT_EQ(lineOf(c.i, c.s, c.d), c.line);
    }
}

// The size is written as printf's %g writes it, over the whole range of doubles: every power of
// ten, values just either side of where the notation and the rounding change, and random bit
// patterns (subnormals, infinities and NaNs among them).
TEST_F(Captured, SizeIsWrittenAsPrintfG) {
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

TEST_F(Captured, NameIsWrittenWholeByItsLength) {
    const std::string withNul("a\0b\0", 4);
    EXPECT_EQ(lineOf(1, withNul, 1.0), "Foo: inum = 1, sname =" + withNul + ", dsize=1\n");

    const std::string longName(100000, 'n');
    EXPECT_EQ(lineOf(1, longName, 1.0), "Foo: inum = 1, sname =" + longName + ", dsize=1\n");
}

TEST_F(Captured, RecordKeepsItsOwnCopyOfTheName) {
    std::string name = "hello";
    Foo record(5, name, 2.5);
    EXPECT_EQ(name, "hello") << "the caller's string must not be moved from";

    name[0] = 'J';
    name += " world";
    record.printMe();
    EXPECT_EQ(written(), "Foo: inum = 5, sname =hello, dsize=2.5\n");
}

TEST_F(Captured, PrintMeFlushesAfterEveryLine) {
    Foo record(-1, "again", 0.5);
    record.printMe();
    record.printMe();
    const std::string line = "Foo: inum = -1, sname =again, dsize=0.5\n";
    EXPECT_EQ(syncs(), (std::vector<std::string>{line, line + line}));
}

// A failed write is reported whatever errno holds, and the report reaches standard error in one
// piece, so that other processes writing there cannot split the line.
TEST_F(Captured, MainReportsAFailedWriteInOnePiece) {
    struct Case {
        int error;  // errno as the failed write leaves it
        std::string report;
    };
    const std::vector<Case> cases = {
        {0, "classes: write error\n"},
        {ENOSPC, std::string("classes: write error: ") + std::strerror(ENOSPC) + "\n"},
    };
    FailingBuf failing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        std::cout.rdbuf(&failing);
        errno = c.error;
        EXPECT_EQ(classes_main(), EXIT_FAILURE);
        EXPECT_EQ(errorPieces(), std::vector<std::string>{c.report});
        clearErrors();
    }
}

// When all is written, main ends by closing the process's standard output. So this runs main in a
// child process of its own (a death test), and the test runner's standard output is left alone.
// The child writes on standard error what std::cout held at each flush, then ends with main's
// status; anything main itself wrote there would show up in the comparison too.
TEST(MainDeathTest, WritesTitleThenRecordWithOneFlush) {
    const std::string both =
        "Classes: Velquorin(practice)\n"
        "Foo: inum = 42, sname =hello, dsize=3.14\n";
    EXPECT_EXIT(
        {
            RecordingBuf out;
            std::cout.rdbuf(&out);
            const int status = classes_main();
            for (const std::string& flushed : out.syncs) {
                std::cerr << "[" << flushed << "]";
            }
            std::exit(status);
        },
        ::testing::ExitedWithCode(0),
        // The title is not flushed on its own: the only flush comes after the record line.
        ::testing::Matcher<const std::string&>("[" + both + "]"));
}

}  // namespace
