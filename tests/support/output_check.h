// What the test programs check the program's output with: tests/expected_output.txt, read as it
// is when the tests run; a value as a message shows it, shortened to a screen's line; and the
// longest report of a failed write. How the program's output differs from the file, line by line,
// is shown by the test classes_output alone (check_output.cmake): a test here that needs the
// output to be right runs only once that one has passed (tests/CMakeLists.txt).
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

// What the program must write: tests/expected_output.txt as it is now, read on first use, so that
// a change to it needs no rebuild. CLASSES_EXPECTED_OUTPUT is its path, which the build gives.
inline const std::string& expectedOutput() {
    static const std::string text = contentsOf(CLASSES_EXPECTED_OUTPUT);
    return text;
}

// Its first line: the title.
inline std::string expectedTitle() {
    const std::string& expected = expectedOutput();
    return expected.substr(0, expected.find('\n') + 1);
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

// For EXPECT_PRED_FORMAT2: the program wrote `written`, where `expected` is what it should have
// written, each shown on a line of its own.
inline ::testing::AssertionResult isTheExpected(const char* /*writtenText*/,
                                                const char* /*expectedText*/,
                                                const std::string& written,
                                                const std::string& expected) {
    if (written == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "  it wrote: " << shown(written) << "\n"
                                         << "  expected: " << shown(expected) << "\n";
}

// The errno whose text is the longest on this C library: the longest reason a report can give.
inline int errnoOfLongestText() {
    int longest = 1;
    for (int error = 2; error < 4096; ++error) {
        if (std::strlen(std::strerror(error)) > std::strlen(std::strerror(longest))) {
            longest = error;
        }
    }
    return longest;
}
