// What this exercise fixes about its record, Foo, at run time: each member holds what the
// constructor was given, and printMe prints the line for every kind of value, flushed as it ends.
// Its shape is held at compile time, in record.cpp, which makes and prints the records for these
// cases (record.h). The checks of main's output and close, which hold for any program, are in
// main_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "record.h"

namespace {

using namespace std::string_literals;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// The values that the member test gives the constructor: each differs from the one before, so
// that a member left unset cannot hold, by chance, what an earlier record held there.
struct Given {
    std::int32_t i;
    std::string s;
    double d;
};
const std::vector<Given>& givenValues() {
    static const std::vector<Given> given = {
        {42, "hello", 3.14},
        {-7, "", -0.5},
        {int32Min, std::string(1000, 'n'), 1e300},
        {int32Max, "a\0b"s, -0.0},
    };
    return given;
}

// The bits of a double, which tell apart the values that compare equal (0 and -0) and those that
// compare equal to nothing (NaN).
std::uint64_t bitsOf(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof d);
    return bits;
}

// A double as the stream writes it, with its bits where two values print alike.
std::string numberOf(double d) {
    std::ostringstream text;
    text << d << " (" << std::hexfloat << d << ")";
    return text.str();
}

// What is wrong with the members of a record made of `given`, naming the first member that does
// not hold its value, or "".
std::string wrongMember(const Given& given) {
    const Members members = membersOf(given.i, given.s, given.d);
    const char* const how =
        ": each member is given its value in the constructor's initialiser list, as "
        "`inum(i), sname(std::move(s)), dsize(d)`.";
    if (members.inum != given.i) {
        return "Foo's member inum holds " + std::to_string(members.inum) +
               " where the constructor was given " + std::to_string(given.i) + how;
    }
    if (members.sname != given.s) {
        return "Foo's member sname holds " + shown(members.sname) +
               " where the constructor was given " + shown(given.s) +
               ", which the caller has changed since: the record keeps a copy of its own" + how;
    }
    if (bitsOf(members.dsize) != bitsOf(given.d)) {
        return "Foo's member dsize holds " + numberOf(members.dsize) +
               " where the constructor was given " + numberOf(given.d) + how;
    }
    return "";
}

// The first record of givenValues() whose members do not hold their values, said, or "".
std::string firstWrongMember() {
    for (const Given& given : givenValues()) {
        if (std::string wrong = wrongMember(given); !wrong.empty()) {
            return wrong;
        }
    }
    return "";
}

// Once its constructor has returned, each member of a record holds the value that it was given
// for it: the name as a copy of the record's own.
TEST(FooMembers, HoldWhatTheConstructorWasGiven) {
    for (const Given& given : givenValues()) {
        const std::string wrong = wrongMember(given);
        ASSERT_TRUE(wrong.empty()) << wrong;
    }
}

// The tests of what printMe prints stand aside where it writes nothing through std::cout, or
// where a member does not hold what it was given: its line cannot then be told right or wrong,
// and another test says why.
class FooTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (printRecord(0, "", 0.0).written.empty()) {
            GTEST_SKIP() << "Nothing to check: printMe wrote nothing through std::cout, where "
                            "these tests read its line. main_test or classes_output says where "
                            "it went.";
        }
        if (!firstWrongMember().empty()) {
            GTEST_SKIP()
                << "Nothing to check: a record does not hold the values it was given, "
                   "so its line cannot be right. FooMembers.HoldWhatTheConstructorWasGiven "
                   "says which.";
        }
    }
};

// For ASSERT_PRED_FORMAT2: printMe wrote `written`, where the exercise's line is `line`.
::testing::AssertionResult isTheExercisesLine(const char* /*writtenText*/, const char* /*lineText*/,
                                              const std::string& written, const std::string& line) {
    if (written == line) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "printMe wrote\n  " << shown(written) << "\nwhere the exercise's line is\n  "
           << shown(line)
           << "\nThe line's format is the exercise's, to the byte: \"Foo: inum = \", the number, "
              "\", sname =\" with no blank after the =, the name, \", dsize=\" with none around "
              "it, the size as printf's %g writes it, and a line end.";
}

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
    for (const Case& c : cases) {  // the first line that is not the exercise's says why
        ASSERT_PRED_FORMAT2(isTheExercisesLine, printRecord(c.i, c.s, c.d).written, c.line);
    }
}

// The size is written as printf's %g writes it, over the whole range of doubles: every power of
// ten, values just either side of where the notation and the rounding change, and random bit
// patterns (subnormals, infinities and NaNs among them). The rest of the line is as printMe writes
// it for a size of 0: the line's format is the test above's to hold.
TEST_F(FooTest, PrintsTheSizeAsPrintfG) {
    const std::string zero = printRecord(0, "", 0.0).written;
    const std::size_t at = zero.rfind('0');
    ASSERT_NE(at, std::string::npos) << "printMe wrote no 0 for a size of 0: " << shown(zero);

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
        const std::string expected = zero.substr(0, at) + number.data() + zero.substr(at + 1);
        ASSERT_EQ(printRecord(0, "", d).written, expected)
            << "The size is written as the stream writes a double by default, which is printf's "
               "%g: its format is left as it is. The value's bits: "
            << std::hexfloat << d;
    }
}

TEST_F(FooTest, FlushesAfterEveryLine) {
    const std::string line = printRecord(-1, "again", 0.5).written;
    EXPECT_EQ(printRecord(-1, "again", 0.5, Times::Twice).flushes,
              (std::vector<std::string>{line, line + line}))
        << "printMe flushes std::cout after each line it writes ('\\n', then std::flush).";
}

}  // namespace
