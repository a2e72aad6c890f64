// What the test programs read and show: a whole file, a value as a message shows it, and the
// longest report of a failed write. How the program's output differs from
// tests/expected_output.txt, line by line, is shown by classes_output alone (output_test.cpp).
#pragma once

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

// All that a file holds, byte for byte.
inline std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Text as a string literal writes it, on one line: printable ASCII as it is, but for " and \,
// which are escaped, \n, \r and \t for those, and \xHH for every other byte (UTF-8's among
// them), as classes_output shows the output's bytes; and, where that is longer than a line of the
// screen, its start and its end only, where that is shorter. The build gives the lengths
// (CLASSES_SHOWN_HEAD and _TAIL), as it gives them to the scripts that show the output.
inline std::string shown(const std::string& text) {
    constexpr std::size_t head = CLASSES_SHOWN_HEAD;
    constexpr std::size_t tail = CLASSES_SHOWN_TAIL;
    std::string literal = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            literal += '\\';
            literal += ch;
        } else if (ch == '\n') {
            literal += "\\n";
        } else if (ch == '\r') {
            literal += "\\r";
        } else if (ch == '\t') {
            literal += "\\t";
        } else if (byte >= 0x20 && byte < 0x7f) {
            literal += ch;
        } else {
            constexpr std::string_view digits = "0123456789ABCDEF";
            literal += "\\x";
            literal += digits.at(byte / 16);
            literal += digits.at(byte % 16);
        }
    }
    literal += '"';
    if (literal.size() <= head + tail) {
        return literal;
    }
    std::string shortened = literal.substr(0, head) + "... (" +
                            std::to_string(literal.size() - head - tail) + " more) ..." +
                            literal.substr(literal.size() - tail);
    return shortened.size() < literal.size() ? shortened : literal;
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
