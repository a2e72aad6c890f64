// What the test programs check the program's output with: tests/expected_output.txt, read as it
// is when the tests run; what a test says when the program did not write what it holds (both
// outputs, line by line, and what to change when the output has been changed on purpose); and the
// longest report of a failed write.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// What the program must write: tests/expected_output.txt as it is now, read on first use, so that
// a change to it needs no rebuild. CLASSES_EXPECTED_OUTPUT is its path, which the build gives.
inline const std::string& expectedOutput() {
    static const std::string text = [] {
        std::ifstream file(CLASSES_EXPECTED_OUTPUT, std::ios::binary);
        if (!file.is_open()) {
            throw std::runtime_error("cannot read " CLASSES_EXPECTED_OUTPUT);
        }
        std::ostringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }();
    return text;
}

// Its first line: the title.
inline std::string expectedTitle() {
    const std::string& expected = expectedOutput();
    return expected.substr(0, expected.find('\n') + 1);
}

// The text as string literals, one for each line, so that blanks, line ends and bytes that do not
// print can be seen.
inline std::string linesOf(const std::string& text) {
    if (text.empty()) {
        return "    (nothing)\n";
    }
    std::string shown = "    \"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            shown += i + 1 < text.size() ? "\\n\"\n    \"" : "\\n\"\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7f) {
            std::array<char, 8> hex{};
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the plain way to write hex
            std::snprintf(hex.data(), hex.size(), "\\x%02x", byte);
            shown += hex.data();
        } else {
            shown += static_cast<char>(byte);
        }
    }
    if (text.back() != '\n') {
        shown += "\"  (no line end)\n";
    }
    return shown;
}

// For EXPECT_PRED_FORMAT2: the program wrote `written`, and `expected`, made from
// tests/expected_output.txt, is what it should have written.
inline ::testing::AssertionResult isTheExpectedOutput(const char* /*writtenText*/,
                                                      const char* /*expectedText*/,
                                                      const std::string& written,
                                                      const std::string& expected) {
    if (written == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "The program did not write what tests/expected_output.txt holds.\nIt wrote:\n"
           << linesOf(written) << "and the test expects, from tests/expected_output.txt:\n"
           << linesOf(expected)
           << "If you changed what the program writes on purpose, make tests/expected_output.txt "
              "say the same: the tests read it as it is when they run.";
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
