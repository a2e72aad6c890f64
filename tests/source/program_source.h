// The program's own source file that holds main, the one that CLASSES_MAIN names in CMakeLists.txt
// (the build gives its path as CLASSES_MAIN_SOURCE), compiled into the test that includes this,
// with main renamed classes_main by the preprocessor, so that GoogleTest's main runs instead. The
// tests so exercise the very code that ships, and the program carries nothing for their sake. One
// file of a test program includes it: a second would define classes_main twice.
#pragma once

// The program's build has shown the file's warnings already: here, the rest of this header and
// what it includes are a system header's, whose warnings the compiler keeps to itself.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC system_header
#elif defined(_MSC_VER)
#pragma warning(push, 0)
#endif
#define main classes_main
#include CLASSES_MAIN_SOURCE  // NOLINT(bugprone-suspicious-include): the point of this file
#undef main
#if defined(_MSC_VER) && !defined(__clang__)  // MSVC itself, which pushed above
#pragma warning(pop)
#endif
