// What this exercise fixes about its record, Foo: its shape, held at compile time, and the line it
// prints for every kind of value, flushed as it ends. The checks of main's output and close, which
// hold for any program, are in main_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/output_check.h"
#include "support/program_source.h"
#include "support/test_buf.h"

// The compiler shows this line where Foo is not found: its comment says what to do.
using Record =
    Foo;  // Foo is at global scope: in a namespace of yours, add `using yours::Foo;` after it

namespace {

using namespace std::string_literals;

// What the exercise fixes about Foo itself, held at compile time: a check that fails stops the
// tests from building. Detected<T, Use> says whether Use<T> compiles, a private member's use
// among the things that do not.
template <typename T, template <typename> class Use, typename = void>
struct Detected : std::false_type {};
template <typename T, template <typename> class Use>
struct Detected<T, Use, std::void_t<Use<T>>> : std::true_type {};

// Braces allow no narrowing, so these tell the constructor's parameter types from wider ones.
template <typename T, typename Number, typename Name>
using From = decltype(T{std::declval<Number>(), std::declval<Name>(), std::declval<double>()});
template <typename T>
using FromItsValues = From<T, std::int32_t, std::string>;
template <typename T>
using FromAWiderNumber = From<T, std::int64_t, std::string>;
// A value that becomes a std::string, and nothing else, by a conversion of its own: a parameter
// that is a std::string, or a reference to a const one, takes it; a std::string_view or a const
// char* does not.
struct BecomesAString {
    operator std::string() const;  // NOLINT(google-explicit-constructor): the point of it
};
template <typename T>
using FromAStringsValue = From<T, std::int32_t, BecomesAString>;
template <typename T>
using PrintMe = decltype(std::declval<T&>().printMe());
template <typename T>
using Inum = decltype(std::declval<T&>().inum);
template <typename T>
using Sname = decltype(std::declval<T&>().sname);
template <typename T>
using Dsize = decltype(std::declval<T&>().dsize);

static_assert(Detected<Foo, FromItsValues>::value,
              "Foo is made from its three values: Foo(std::int32_t i, std::string s, double d)");
static_assert(!Detected<Foo, FromAWiderNumber>::value,
              "Foo's number is std::int32_t, 32 bits wide on every compiler, not a wider type");
static_assert(Detected<Foo, FromAStringsValue>::value,
              "Foo takes its name as a std::string s, not a std::string_view or a const char*");
static_assert(!std::is_default_constructible_v<Foo> &&
                  !std::is_constructible_v<Foo, std::int32_t> &&
                  !std::is_constructible_v<Foo, std::int32_t, std::string>,
              "Foo is made from all three of its values: no default constructor, no defaults");
static_assert(Detected<Foo, PrintMe>::value, "a Foo prints itself with printMe(), no arguments");
static_assert(!Detected<const Foo, PrintMe>::value,
              "printMe is not const, the exercise's own choice (see README), so a const Foo "
              "cannot call it");
static_assert(!Detected<Foo, Inum>::value, "inum is private: only Foo's own functions reach it");
static_assert(!Detected<Foo, Sname>::value, "sname is private: only Foo's own functions reach it");
static_assert(!Detected<Foo, Dsize>::value, "dsize is private: only Foo's own functions reach it");
// The members' types are the record's, not only the constructor's: the type of each private
// member itself, which an explicit instantiation may name, as access is not checked in its
// arguments. This holds types that the exercise fixes; it is no way to test a class of your own,
// which is tested through what it does, as the tests below test Foo.
template <typename Tag, auto Member>
struct Exposed {
    friend constexpr auto memberOf(Tag /*tag*/) { return Member; }
};
struct InumOfFoo {};
struct SnameOfFoo {};
struct DsizeOfFoo {};
constexpr auto memberOf(InumOfFoo /*tag*/);
constexpr auto memberOf(SnameOfFoo /*tag*/);
constexpr auto memberOf(DsizeOfFoo /*tag*/);
template struct Exposed<InumOfFoo, &Foo::inum>;
template struct Exposed<SnameOfFoo, &Foo::sname>;
template struct Exposed<DsizeOfFoo, &Foo::dsize>;
static_assert(std::is_same_v<decltype(memberOf(InumOfFoo{})), std::int32_t Foo::*>,
              "Foo's member inum is std::int32_t, 32 bits wide on every compiler");
static_assert(std::is_same_v<decltype(memberOf(SnameOfFoo{})), std::string Foo::*>,
              "Foo's member sname is std::string: the record keeps its own copy of the name");
static_assert(std::is_same_v<decltype(memberOf(DsizeOfFoo{})), double Foo::*>,
              "Foo's member dsize is double, not float: the size keeps a double's precision");

// What a test says when printMe wrote nothing where the tests read it: there is nothing to check
// here then, and main_test or classes_output says where the line went.
const char* const nothingThroughCout =
    "Nothing to check: printMe wrote nothing through std::cout, where these tests read its line. "
    "main_test or classes_output says where it went.";

// Points std::cout at a buffer of the test's own for the length of each test, which is skipped
// where printMe writes nothing there.
class FooTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::cout.rdbuf(&out);
        if (lineOf(0, "", 0.0).empty()) {
            GTEST_SKIP() << nothingThroughCout;
        }
        out.written.clear();
        out.syncs.clear();
    }
    void TearDown() override { std::cout.rdbuf(saved); }

    // What has got through std::cout in the test, and what had at each flush.
    [[nodiscard]] const TestBuf<char>& captured() const { return out; }

    // The line that a new record of these values prints (and not what it may write as it ends).
    std::string lineOf(std::int32_t i, const std::string& s, double d) {
        Foo record(i, s, d);
        out.written.clear();
        out.syncs.clear();
        record.printMe();
        return out.written;
    }

private:
    TestBuf<char> out;
    std::streambuf* saved = nullptr;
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
    for (const Case& c : cases) {  // the first line that is not the exercise's says why
        ASSERT_PRED_FORMAT2(isTheExercisesLine, lineOf(c.i, c.s, c.d), c.line);
    }
}

// The size is written as printf's %g writes it, over the whole range of doubles: every power of
// ten, values just either side of where the notation and the rounding change, and random bit
// patterns (subnormals, infinities and NaNs among them). The rest of the line is as printMe writes
// it for a size of 0: the line's format is the test above's to hold.
TEST_F(FooTest, PrintsTheSizeAsPrintfG) {
    const std::string zero = lineOf(0, "", 0.0);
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
        ASSERT_EQ(lineOf(0, "", d), expected)
            << "The size is written as the stream writes a double by default, which is printf's "
               "%g: its format is left as it is. The value's bits: "
            << std::hexfloat << d;
    }
}

TEST_F(FooTest, KeepsItsOwnCopyOfTheName) {
    std::string name = "hello";
    Foo record(5, name, 2.5);
    EXPECT_EQ(name, "hello") << "the caller's string must not be moved from";

    name[0] = 'J';
    name += " world";
    record.printMe();
    const std::string printed = captured().written;
    EXPECT_EQ(printed, lineOf(5, "hello", 2.5))
        << "The record keeps a copy of the name it is given: a change to the caller's string "
           "afterwards is not its.";
}

TEST_F(FooTest, FlushesAfterEveryLine) {
    Foo record(-1, "again", 0.5);
    record.printMe();
    const std::string line = captured().written;
    record.printMe();
    EXPECT_EQ(captured().syncs, (std::vector<std::string>{line, line + line}))
        << "printMe flushes std::cout after each line it writes ('\\n', then std::flush).";
}

}  // namespace
