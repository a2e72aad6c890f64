// What the tests show and read of the program's output: a whole file, a value as a message shows
// it, shortened to a screen's line, and the longest report of a failed write. How the program's
// output differs from tests/expected_output.txt, line by line, is shown by the test classes_output
// alone (check_output.cmake).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// All that a file holds, byte for byte.
inline std::string contentsOf(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Text as a string literal writes it, line ends, quotes and bytes that do not print escaped, and,
// where that is longer than a line of the screen, its start and its end only.
inline std::string shown(const std::string& text) {
    std::string literal = ::testing::PrintToString(text);
    if (literal.size() <= 90) {
        return literal;
    }
    return literal.substr(0, 60) + "... (" + std::to_string(literal.size() - 80) + " more) ..." +
           literal.substr(literal.size() - 20);
}

// The errno whose text is the longest on this C library: the longest reason a report can give.
// Each text is measured before the next is asked for, as strerror may reuse its buffer.
inline int errnoOfLongestText() {
    int longest = 1;
    std::size_t longestSize = std::strlen(std::strerror(longest));
    for (int error = 2; error < 4096; ++error) {
        const std::size_t size = std::strlen(std::strerror(error));
        if (size > longestSize) {
            longest = error;
            longestSize = size;
        }
    }
    return longest;
}
