// What the exercise fixes about its class, as exercise.h describes it, held at compile time: a
// check that fails stops the tests' build, saying which rule, and leaves the program's alone. And
// the records that record_test.cpp's cases make and print (record.h).
#include "record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "source/program_source.h"
#include "source/test_buf.h"

// The compiler stops here where main.cpp has no class of the name that exercise.h gives, at global
// scope: in a namespace of your own, add a using-declaration for it after the namespace.
using Record = EXERCISE_CLASS;
#define EXERCISE_CLASS_NAME EXERCISE_NAME(EXERCISE_CLASS)
#define EXERCISE_PRINT_NAME EXERCISE_NAME(EXERCISE_PRINT)

namespace {

// Detected<T, Use> says whether Use<T> compiles, a private member's use among the things that do
// not.
template <typename T, template <typename> class Use, typename = void>
struct Detected : std::false_type {};
template <typename T, template <typename> class Use>
struct Detected<T, Use, std::void_t<Use<T>>> : std::true_type {};

// Whether a T is made from arguments of the types in the tuple Args. Braces allow no narrowing, so
// this tells the constructor's parameter types from wider ones.
template <typename T, typename Args, typename = void>
struct MadeFrom : std::false_type {};
template <typename T, typename... Args>
struct MadeFrom<T, std::tuple<Args...>, std::void_t<decltype(T{std::declval<Args>()...})>>
    : std::true_type {};
// The tuple Tuple with its element K made U; and its first N elements.
template <typename Tuple, std::size_t K, typename U,
          typename = std::make_index_sequence<std::tuple_size_v<Tuple>>>
struct Replaced;
template <typename Tuple, std::size_t K, typename U, std::size_t... I>
struct Replaced<Tuple, K, U, std::index_sequence<I...>> {
    using type = std::tuple<std::conditional_t<I == K, U, std::tuple_element_t<I, Tuple>>...>;
};
template <typename Tuple, std::size_t N, typename = std::make_index_sequence<N>>
struct Prefix;
template <typename Tuple, std::size_t N, std::size_t... I>
struct Prefix<Tuple, N, std::index_sequence<I...>> {
    using type = std::tuple<std::tuple_element_t<I, Tuple>...>;
};
template <std::size_t... N>
constexpr bool madeFromNoPrefix(std::index_sequence<N...> /*lengths*/) {
    return (!MadeFrom<Record, typename Prefix<Values, N>::type>::value && ...);
}

// Whether the constructor takes member K's value as that member's type, and not as a wider one:
// for an integer member narrower than 64 bits, no 64-bit integer.
template <std::size_t K, typename T>
constexpr bool takesNoWider() {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) < 8) {
        using Wider = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
        return !MadeFrom<Record, typename Replaced<Values, K, Wider>::type>::value;
    } else {
        return true;
    }
}
// A value that becomes a std::string, and nothing else, by a conversion of its own: a parameter
// that is a std::string, or a reference to a const one, takes it; a std::string_view or a const
// char* does not. And one that becomes whatever a parameter asks for.
struct BecomesAString {
    operator std::string() const;  // NOLINT(google-explicit-constructor): the point of it
};
struct BecomesAnything {
    template <typename T>
    operator T() const;  // NOLINT(google-explicit-constructor): the point of it
};
// Whether the constructor takes a std::string member's value as a string's value: from anything
// that becomes a std::string, and from a caller's named string, which a std::string&& does not
// take. Said only where the other parameters take their members' values, so that a wrong type
// elsewhere is not blamed on the string.
template <std::size_t K, typename Given>
constexpr bool takesAsAString() {
    return !MadeFrom<Record, typename Replaced<Values, K, BecomesAnything>::type>::value ||
           MadeFrom<Record, typename Replaced<Values, K, Given>::type>::value;
}
template <std::size_t K, typename T>
constexpr bool takesAStringsValue() {
    if constexpr (std::is_same_v<T, std::string>) {
        return takesAsAString<K, BecomesAString>();
    } else {
        return true;
    }
}
template <std::size_t K, typename T>
constexpr bool takesANamedString() {
    if constexpr (std::is_same_v<T, std::string>) {
        return takesAsAString<K, const std::string&>();
    } else {
        return true;
    }
}

template <typename T>
using Print = decltype(std::declval<T&>().EXERCISE_PRINT());

// Each member's index, its use from outside, and whether a class derived from T reaches it, as it
// reaches those that are protected and not those that are private. A final T has no derived class,
// so nothing of it is protected.
#define EXERCISE_INDEX(type, member, parameter, label) index_##member,
enum MemberIndex : std::uint8_t { EXERCISE_MEMBERS(EXERCISE_INDEX) memberCount };
#define EXERCISE_USE(type, member, parameter, label) \
    template <typename T>                            \
    using Use_##member = decltype(std::declval<T&>().member);
EXERCISE_MEMBERS(EXERCISE_USE)
#define EXERCISE_PROBE(type, member, parameter, label)                       \
    template <typename H>                                                    \
    static auto probe_##member(int)->decltype(&H::member, std::true_type{}); \
    template <typename H>                                                    \
    static std::false_type probe_##member(...);                              \
    static constexpr bool reaches_##member = decltype(probe_##member<Heir>(0))::value;
#define EXERCISE_UNREACHED(type, member, parameter, label) \
    static constexpr bool reaches_##member = false;
template <typename T, bool = std::is_final_v<T>>
struct Heir : T {
    EXERCISE_MEMBERS(EXERCISE_PROBE)
};
template <typename T>
struct Heir<T, true> {
    EXERCISE_MEMBERS(EXERCISE_UNREACHED)
};

// The members' types are the record's, not only the constructor's: the type of each private member
// itself, which an explicit instantiation may name, as access is not checked in its arguments. The
// same pointers let membersOf read the members. This holds what the exercise fixes; it is no way to
// test a class of your own, which is tested through what it does.
template <typename Tag, auto Member>
struct Exposed {
    friend constexpr auto memberOf(Tag /*tag*/) { return Member; }
};
#define EXERCISE_EXPOSE(type, member, parameter, label) \
    struct Tag_##member {};                             \
    constexpr auto memberOf(Tag_##member /*tag*/);

// The rules, in the order that a learner's change meets them. Each message says the rule.
#define EXERCISE_CONSTRUCTOR_RULES(type, member, parameter, label)                              \
    static_assert(takesNoWider<index_##member, type>(),                                         \
                  EXERCISE_CLASS_NAME "'s constructor takes " #member " as " #type              \
                                      ", as its member is, not as a wider type");               \
    static_assert(takesAStringsValue<index_##member, type>(),                                   \
                  EXERCISE_CLASS_NAME " takes " #member " by value, as std::string " #parameter \
                                      ": not as a std::string_view or a const char*");          \
    static_assert(takesANamedString<index_##member, type>(),                                    \
                  EXERCISE_CLASS_NAME " takes " #member " by value, as std::string " #parameter \
                                      ", so that a caller's own string is copied in: not as a " \
                                      "std::string&&, which takes a temporary string alone");
EXERCISE_MEMBERS(EXERCISE_CONSTRUCTOR_RULES)
#define EXERCISE_PARAMETER(type, member, parameter, label) " " #type " " #parameter ","
static_assert(MadeFrom<Record, Values>::value, EXERCISE_CLASS_NAME
              " is made from its values, as exercise.h gives them:" EXERCISE_MEMBERS(
                  EXERCISE_PARAMETER) " in that order");
static_assert(madeFromNoPrefix(std::make_index_sequence<memberCount>{}), EXERCISE_CLASS_NAME
              " is made from all of its values: no default constructor, "
              "no defaults");
static_assert(Detected<Record, Print>::value,
              "a " EXERCISE_CLASS_NAME " prints itself with " EXERCISE_PRINT_NAME
              "(), no arguments");
static_assert(std::is_void_v<Print<Record>>,
              EXERCISE_PRINT_NAME " returns nothing (void): it writes the line itself");
static_assert(!Detected<const Record, Print>::value, EXERCISE_PRINT_NAME
              " is not const, the exercise's own choice (see README), so a "
              "const " EXERCISE_CLASS_NAME " cannot call it");
#define EXERCISE_ACCESS_RULE(type, member, parameter, label)                                 \
    static_assert(!Detected<Record, Use_##member>::value && !Heir<Record>::reaches_##member, \
                  #member " is private, not public or protected: only " EXERCISE_CLASS_NAME  \
                          "'s own functions reach it");
EXERCISE_MEMBERS(EXERCISE_ACCESS_RULE)
EXERCISE_MEMBERS(EXERCISE_EXPOSE)
// The compiler stops at the next line where the class has no member of a name that exercise.h
// gives, or one that is a reference: each member is of its name and type, a value of its own.
#define EXERCISE_INSTANTIATE(type, member, parameter, label) \
    template struct Exposed<Tag_##member,                    \
                            &Record::member>; /* a member of each name, no reference */
EXERCISE_MEMBERS(EXERCISE_INSTANTIATE)
#define EXERCISE_TYPE_RULE(type, member, parameter, label)                            \
    static_assert(std::is_same_v<decltype(memberOf(Tag_##member{})), type Record::*>, \
                  EXERCISE_CLASS_NAME "'s member " #member " is " #type ", as exercise.h says");
EXERCISE_MEMBERS(EXERCISE_TYPE_RULE)

// Changes a caller's string, once the record has been made from it; other values stay.
template <typename T>
void changeCallers(T& /*value*/) {}
void changeCallers(std::string& value) { value.assign("the caller's string, changed"); }

}  // namespace

Printed printRecord(const Values& values, Times times) {
    const CapturedStreams aroundThePrint;  // what the constructor and destructor write stays here
    auto record = std::make_from_tuple<Record>(values);
    const CapturedStreams streams;
    record.EXERCISE_PRINT();
    if (times == Times::Twice) {
        record.EXERCISE_PRINT();
    }
    return {streams.out().written, streams.out().syncs};
}

Values membersOf(const Values& given) {
    const CapturedStreams streams;  // what the constructor writes or reads, if anything, stays here
    alignas(Record) std::array<unsigned char, sizeof(Record)> storage{};
    storage.fill(0xA5);  // as a std::int32_t -1515870811, as a double -2.49834e-127
    Values callers = given;
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): placed in storage, destroyed below
    Record* record = std::apply(
        [&storage](auto&... values) { return new (storage.data()) Record(values...); }, callers);
    std::apply([](auto&... values) { (changeCallers(values), ...); }, callers);
#define EXERCISE_READ(type, member, parameter, label) record->*memberOf(Tag_##member{}),
    Values held{EXERCISE_MEMBERS(EXERCISE_READ)};
    record->~Record();
    return held;
}
