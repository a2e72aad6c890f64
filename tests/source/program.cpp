#include "program.h"

#include <array>
#include <type_traits>

#include "program_source.h"

namespace {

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

}  // namespace

// classes_main is the program's main, renamed: the file that CLASSES_MAIN names must hold it.
int programMain() { return callMain(classes_main); }

// main.cpp's closeStandardOutput(), which main ends with, is the program's own: keep its name.
int programClose() { return closeStandardOutput(); }
