// What record_test's cases see of the exercise's record, as exercise.h describes it. record.cpp,
// the one file of record_test that compiles the program's source, holds what the exercise fixes
// about the class at compile time, and makes and prints the records that record_test.cpp's cases
// ask for; they live apart so that an edit of the program rebuilds that small file alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "exercise.h"

// A record's values, one for each member, in their order.
template <typename First, typename... Types>
struct ValuesOf {
    using type = std::tuple<Types...>;
};
#define EXERCISE_TYPE(type, member, parameter, label) , type
using Values = ValuesOf<void EXERCISE_MEMBERS(EXERCISE_TYPE)>::type;
#undef EXERCISE_TYPE

// What the description says of each member, in their order, as text.
struct MemberFacts {
    const char* type;
    const char* name;
    const char* parameter;
    const char* label;
};
#define EXERCISE_FACTS(type, member, parameter, label) \
    MemberFacts{#type, #member, #parameter, label},
inline constexpr std::array<MemberFacts, std::tuple_size_v<Values>> members = {
    {EXERCISE_MEMBERS(EXERCISE_FACTS)}};
#undef EXERCISE_FACTS
// Each member is one MEMBER line of exercise.h, as the build counts them: a line that a comment, or
// a line's end without its backslash, takes out of EXERCISE_MEMBERS is lost to the tests too.
static_assert(members.size() == EXERCISE_MEMBER_LINES,
              "tests/exercise.h has a MEMBER(...) line that EXERCISE_MEMBERS does not hold: each "
              "line of it but the last ends with a backslash, and no line of it is a comment, "
              "which takes the lines that it continues with it");
#define EXERCISE_TEXT(x) #x
#define EXERCISE_NAME(x) EXERCISE_TEXT(x)  // the class's or the print function's name, as text
inline constexpr const char* className = EXERCISE_NAME(EXERCISE_CLASS);
inline constexpr const char* printName = EXERCISE_NAME(EXERCISE_PRINT);

// What the print function wrote through std::cout, and what had got through at each flush.
struct Printed {
    std::string written;
    std::vector<std::string> flushes;
};

// What a new record of these values printed, called once or twice: not what it wrote as it was
// made or as it ended. Meanwhile std::cin holds nothing to read, and neither std::cerr nor std::cin
// flushes std::cout first, so that the flushes seen are the print function's own.
enum class Times : std::uint8_t { Once, Twice };
Printed printRecord(const Values& values, Times times = Times::Once);

// What a new record's members hold once its constructor has returned and the caller has changed
// every string that it gave. A member that the constructor leaves unset holds a pattern of bytes
// that is none of the values that the tests give.
Values membersOf(const Values& given);
