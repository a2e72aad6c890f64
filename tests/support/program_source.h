// The program's own source, compiled into the test that includes this, with its entry point renamed
// classes_main by the preprocessor so that GoogleTest's main runs instead. The tests so exercise
// the very code that ships, and main.cpp carries nothing for their sake. The program's other source
// files, if it has any, are built into the test as they are.
#pragma once

#include <array>
#include <type_traits>

// main needs no declaration of its own, but once renamed it is a function like any other.
#ifdef __GNUC__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#endif
#define main classes_main
#include "../../main.cpp"  // NOLINT(bugprone-suspicious-include): the point of this file
#undef main
#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif

// Runs the program's main with no arguments, in whichever of its two standard forms it is written.
template <typename Entry>
int callMain(Entry& entry) {
    if constexpr (std::is_invocable_v<Entry&>) {
        return entry();
    } else {
        std::array<char, 8> name = {"classes"};
        std::array<char*, 2> argv = {name.data(), nullptr};
        return entry(1, argv.data());
    }
}

inline int runMain() { return callMain(classes_main); }
