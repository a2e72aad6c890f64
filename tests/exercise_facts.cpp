// Writes what tests/exercise.h describes, as the compiler reads it (record.h), into the file that
// its argument names, for CI (.ci/planted), which sources it in bash: the class, its print
// function, the line's end, whether a bool is written in words, and for each member in order its
// name, parameter, type, label, what kind of value it holds, whether signed and how many bits
// wide. Each text is quoted for bash's
// $'...', byte for byte; each label and the line's end is written again as a C++ string literal,
// for the program that CI writes from the description. The build runs it (tests/CMakeLists.txt).
#include <array>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "record.h"

namespace {

// Text as bash's $'...' gives it back: printable ASCII as it is but for ' and \, every other byte
// as \xHH.
std::string forBash(const std::string& text) {
    std::string quoted = "$'";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\'' || ch == '\\') {
            quoted += '\\';
            quoted += ch;
        } else if (byte >= 0x20 && byte < 0x7f) {
            quoted += ch;
        } else {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);  // NOLINT(*-vararg)
            quoted += escaped.data();
        }
    }
    return quoted + "'";
}

// Text as a C++ string literal: " and \ escaped, a line's end, a tab or a carriage return as
// \n, \t or \r, any other control byte in octal (three digits, which no digit after it can
// continue), and UTF-8 as it is.
std::string asLiteral(const std::string& text) {
    std::string literal = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            literal += '\\';
            literal += ch;
        } else if (ch == '\n') {
            literal += "\\n";
        } else if (ch == '\t') {
            literal += "\\t";
        } else if (ch == '\r') {
            literal += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\%03o", byte);  // NOLINT(*-vararg)
            literal += escaped.data();
        } else {
            literal += ch;
        }
    }
    return literal + "\"";
}

// What kind of value a member of type T holds, as CI chooses values and faults for it.
template <typename T>
const char* kindOf() {
    if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                         std::is_same_v<T, unsigned char> || std::is_same_v<T, wchar_t> ||
                         std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>) {
        return "character";  // written as a character, not a number
    } else if constexpr (std::is_integral_v<T>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<T>) {
        return "floating";
    } else {
        return "other";
    }
}

struct TypeFacts {
    const char* kind;
    bool isSigned;
    std::size_t bits;
};
template <std::size_t... K>
std::array<TypeFacts, sizeof...(K)> typeFacts(std::index_sequence<K...> /*indices*/) {
    return {TypeFacts{kindOf<std::tuple_element_t<K, Values>>(),
                      std::is_signed_v<std::tuple_element_t<K, Values>>,
                      sizeof(std::tuple_element_t<K, Values>) * CHAR_BIT}...};
}

// A bash array of the members' facts, one of each member, given by field.
template <typename Field>
std::string array(const char* name, const Field& field) {
    std::string line = std::string(name) + "=(";
    for (std::size_t k = 0; k < members.size(); ++k) {
        line += (k == 0 ? "" : " ") + field(k);
    }
    return line + ")\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: exercise_facts FILE\n";
        return 2;
    }
    const char* const path = argv[1];  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    const auto types = typeFacts(std::make_index_sequence<std::tuple_size_v<Values>>{});
    std::ofstream out(path);
    out << "# What tests/exercise.h describes, as the compiler reads it: written by "
           "exercise_facts.\n"
        << "exercise_class=" << forBash(className) << "\nexercise_print=" << forBash(printName)
        << "\nexercise_line_end=" << forBash(EXERCISE_LINE_END)
        << "\nexercise_line_end_literal=" << forBash(asLiteral(EXERCISE_LINE_END))
        << "\nexercise_boolalpha=" << (EXERCISE_BOOLALPHA ? 1 : 0) << "\n"
        << array("member_names", [](std::size_t k) { return forBash(members.at(k).name); })
        << array("member_parameters",
                 [](std::size_t k) { return forBash(members.at(k).parameter); })
        << array("member_types", [](std::size_t k) { return forBash(members.at(k).type); })
        << array("member_labels", [](std::size_t k) { return forBash(members.at(k).label); })
        << array("member_label_literals",
                 [](std::size_t k) { return forBash(asLiteral(members.at(k).label)); })
        << array("member_kinds", [&types](std::size_t k) { return std::string(types.at(k).kind); })
        << array("member_signed",
                 [&types](std::size_t k) { return std::string(types.at(k).isSigned ? "1" : "0"); })
        << array("member_bits",
                 [&types](std::size_t k) { return std::to_string(types.at(k).bits); });
    out.close();
    if (!out) {
        std::cerr << "exercise_facts: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}
