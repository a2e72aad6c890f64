// What the exercise fixes about its class, said once: the class's name, the function that prints a
// record, and its members in order. The record's tests, their messages and CI read it from here;
// another exercise is another description (TEACHING.md). The build reads it too, a line at a time,
// so keep each #define and each member on a line of its own.
#pragma once

#include <cstdint>
#include <string>

// The class, which main.cpp defines at global scope, and the member function that prints a record:
// it takes nothing, returns nothing and is not const.
#define EXERCISE_CLASS Foo  // the exercise's class: main.cpp defines it at global scope
#define EXERCISE_PRINT printMe

// MEMBER(type, member, parameter, label), in the order of the members and of the constructor's
// parameters: each member is private and of that type; the constructor takes each value as that
// parameter, a std::string by value, with no defaults; and the print function writes one line, each
// label followed by its member's value as the stream writes that type by default (tests/samples.h
// says how), then EXERCISE_LINE_END, and flushes. A type holds no comma.
// clang-format off
#define EXERCISE_MEMBERS(MEMBER) \
    MEMBER(std::int32_t, inum, i, "Foo: inum = ") \
    MEMBER(std::string, sname, s, ", sname =") \
    MEMBER(double, dsize, d, ", dsize=")
#define EXERCISE_LINE_END "\n"
// clang-format on
// Whether the print function writes a bool member with std::boolalpha, as true or false; else the
// stream writes one as 1 or 0.
#define EXERCISE_BOOLALPHA false
