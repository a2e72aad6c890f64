// What record_test's cases see of the exercise's record, Foo. record.cpp, the one file of
// record_test that compiles the program's source, holds what the exercise fixes about Foo's shape,
// at compile time, and makes and prints the records that record_test.cpp's cases ask for; they
// live apart so that an edit of the program rebuilds that small file alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What printMe wrote through std::cout, and what had got through at each flush.
struct Printed {
    std::string written;
    std::vector<std::string> flushes;
};

// What a new record of these values printed, called once or twice: not what it wrote as it was
// made or as it ended. Meanwhile std::cin holds nothing to read, and neither std::cerr nor std::cin
// flushes std::cout first, so that the flushes seen are printMe's own.
enum class Times : std::uint8_t { Once, Twice };
Printed printRecord(std::int32_t i, const std::string& s, double d, Times times = Times::Once);

// What a new record's members hold once its constructor has returned and the caller has changed
// the string that it gave as the name. A member that the constructor leaves unset holds a pattern
// of bytes that is none of the values given here.
struct Members {
    std::int32_t inum;
    std::string sname;
    double dsize;
};
Members membersOf(std::int32_t i, const std::string& s, double d);
