// What the exercise fixes about its record, Foo, held at compile time: a check that fails stops the
// tests' build, saying which rule, and leaves the program's alone. And the records that
// record_test.cpp's cases make and print (record.h).
#include "record.h"

#include <array>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "source/program_source.h"
#include "source/test_buf.h"

// The compiler stops at this line where there is no Foo at global scope.
using Record =
    Foo;  // the exercise's class is named Foo; another exercise rewrites record.cpp (README)

namespace {

// Detected<T, Use> says whether Use<T> compiles, a private member's use among the things that do
// not.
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
// A caller's named string, which a std::string&& does not take.
template <typename T>
using FromANamedString = From<T, std::int32_t, const std::string&>;
template <typename T>
using PrintMe = decltype(std::declval<T&>().printMe());
template <typename T>
using Inum = decltype(std::declval<T&>().inum);
template <typename T>
using Sname = decltype(std::declval<T&>().sname);
template <typename T>
using Dsize = decltype(std::declval<T&>().dsize);

// Whether a class derived from T reaches its members, as it does those that are protected, and
// not those that are private. A final T has no derived class, so nothing of it is protected.
template <typename T, bool = std::is_final_v<T>>
struct Heir : T {
    template <typename H>
    static auto probeInum(int) -> decltype(&H::inum, std::true_type{});
    template <typename H>
    static std::false_type probeInum(...);
    template <typename H>
    static auto probeSname(int) -> decltype(&H::sname, std::true_type{});
    template <typename H>
    static std::false_type probeSname(...);
    template <typename H>
    static auto probeDsize(int) -> decltype(&H::dsize, std::true_type{});
    template <typename H>
    static std::false_type probeDsize(...);
    static constexpr bool reachesInum = decltype(probeInum<Heir>(0))::value;
    static constexpr bool reachesSname = decltype(probeSname<Heir>(0))::value;
    static constexpr bool reachesDsize = decltype(probeDsize<Heir>(0))::value;
};
template <typename T>
struct Heir<T, true> {
    static constexpr bool reachesInum = false;
    static constexpr bool reachesSname = false;
    static constexpr bool reachesDsize = false;
};
using HeirOfFoo = Heir<Foo>;

static_assert(Detected<Foo, FromItsValues>::value,
              "Foo is made from its three values: Foo(std::int32_t i, std::string s, double d)");
static_assert(!Detected<Foo, FromAWiderNumber>::value,
              "Foo's number is std::int32_t, 32 bits wide on every compiler, not a wider type");
static_assert(Detected<Foo, FromAStringsValue>::value,
              "Foo takes its name by value, as std::string s: not as a std::string_view or a "
              "const char*");
static_assert(Detected<Foo, FromANamedString>::value,
              "Foo takes its name by value, as std::string s, so that a caller's own string is "
              "copied in: not as a std::string&&, which takes a temporary string alone");
static_assert(!std::is_default_constructible_v<Foo> &&
                  !std::is_constructible_v<Foo, std::int32_t> &&
                  !std::is_constructible_v<Foo, std::int32_t, std::string>,
              "Foo is made from all three of its values: no default constructor, no defaults");
static_assert(Detected<Foo, PrintMe>::value, "a Foo prints itself with printMe(), no arguments");
static_assert(!Detected<const Foo, PrintMe>::value,
              "printMe is not const, the exercise's own choice (see README), so a const Foo "
              "cannot call it");
static_assert(!Detected<Foo, Inum>::value && !HeirOfFoo::reachesInum,
              "inum is private, not public or protected: only Foo's own functions reach it");
static_assert(!Detected<Foo, Sname>::value && !HeirOfFoo::reachesSname,
              "sname is private, not public or protected: only Foo's own functions reach it");
static_assert(!Detected<Foo, Dsize>::value && !HeirOfFoo::reachesDsize,
              "dsize is private, not public or protected: only Foo's own functions reach it");
// The members' types are the record's, not only the constructor's: the type of each private
// member itself, which an explicit instantiation may name, as access is not checked in its
// arguments. The same pointers let membersOf read the members. This holds what the exercise
// fixes; it is no way to test a class of your own, which is tested through what it does.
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

// The standard streams pointed at buffers of the tests' own while it lives: std::cout at one that
// keeps what gets through, std::cin at one with nothing to read; and neither std::cerr nor std::cin
// flushes std::cout first.
class Captured {
public:
    Captured()
        : savedOut(std::cout.rdbuf(&out)),
          savedIn(std::cin.rdbuf(&in)),
          savedErrTie(std::cerr.tie(nullptr)),
          savedInTie(std::cin.tie(nullptr)) {}
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    Captured(Captured&&) = delete;
    Captured& operator=(Captured&&) = delete;
    ~Captured() {
        std::cout.rdbuf(savedOut);
        std::cin.rdbuf(savedIn);
        std::cerr.tie(savedErrTie);
        std::cin.tie(savedInTie);
    }

    // Forgets what has got through so far.
    void forget() {
        out.written.clear();
        out.syncs.clear();
    }
    [[nodiscard]] Printed printed() const { return {out.written, out.syncs}; }

private:
    TestBuf<char> out;
    TestBuf<char> in;
    std::streambuf* savedOut;
    std::streambuf* savedIn;
    std::ostream* savedErrTie;
    std::ostream* savedInTie;
};

}  // namespace

Printed printRecord(std::int32_t i, const std::string& s, double d, Times times) {
    Captured streams;
    Foo record(i, s, d);
    streams.forget();
    record.printMe();
    if (times == Times::Twice) {
        record.printMe();
    }
    return streams.printed();
}

Members membersOf(std::int32_t i, const std::string& s, double d) {
    const Captured streams;  // what the constructor writes or reads, if anything, stays here
    alignas(Foo) std::array<unsigned char, sizeof(Foo)> storage{};
    storage.fill(0xA5);  // as a std::int32_t -1515870811, as a double -2.49834e-127
    std::string name = s;
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): placed in storage, destroyed below
    Foo* record = new (storage.data()) Foo(i, name, d);
    name.assign("the caller's string, changed");
    Members members{record->*memberOf(InumOfFoo{}), record->*memberOf(SnameOfFoo{}),
                    record->*memberOf(DsizeOfFoo{})};
    record->~Foo();
    return members;
}
