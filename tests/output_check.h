// What both test programs check the program's output with: what a test says when the program did
// not write what tests/expected_output.txt holds (both outputs, line by line, and what to change
// when the record has been changed on purpose), and the longest report of a failed write.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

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
// tests/expected_output.txt, is what it should have written. The first failure in a test program
// shows both in full; the ones after it only say where.
inline ::testing::AssertionResult isTheExpectedOutput(const char* /*writtenText*/,
                                                      const char* /*expectedText*/,
                                                      const std::string& written,
                                                      const std::string& expected) {
    if (written == expected) {
        return ::testing::AssertionSuccess();
    }
    static bool shown = false;
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "The program did not write what tests/expected_output.txt holds.\n";
    if (shown) {
        return failure << "Both outputs are shown at the first such failure, above.";
    }
    shown = true;
    return failure << "It wrote:\n"
                   << linesOf(written) << "and the test expects, from tests/expected_output.txt:\n"
                   << linesOf(expected)
                   << "If you changed the record in main.cpp on purpose, change "
                      "tests/expected_output.txt to match.";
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
