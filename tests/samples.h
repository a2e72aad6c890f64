// The values that the record's tests give each type of member, with the text that the line holds
// for each: every kind of value of the type, written as the stream writes that type by default,
// here spelled out or taken from printf: any integer type, bool (as the description says the print
// function writes one), std::string, and any floating-point type. A member of another type needs a
// Samples of its own, here.
#pragma once

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/text.h"
#include "exercise.h"

template <typename T>
struct Sample {
    T value;
    std::string text;  // what the line holds for it
};

// For each type: how the line writes a value of it (`how`), its samples (`all()`, of which each of
// the first four differs from the one before), a value as a message shows it (`shownValue`), and
// the value that a text in a line reads as, where it reads as one whole (`read`). A type of none
// of these kinds has none: record_test says so, naming the member.
struct NoSamples {};
template <typename T, typename = void>
struct Samples : NoSamples {};

// Every integer type but bool and the character types, which the stream writes as characters.
template <typename T>
constexpr bool isNumber =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

template <typename T>
struct Samples<T, std::enable_if_t<isNumber<T>>> {
    static constexpr const char* how =
        std::is_signed_v<T> ? "in decimal, a minus sign before a negative one" : "in decimal";
    static std::vector<Sample<T>> all() {
        constexpr bool isSigned = std::is_signed_v<T>;
        std::vector<T> values = {T{12345},
                                 static_cast<T>(isSigned ? -7 : 7),
                                 std::numeric_limits<T>::min(),
                                 std::numeric_limits<T>::max(),
                                 T{0},
                                 static_cast<T>(isSigned ? -1 : 1)};
        if (std::numeric_limits<T>::max() / 2 >= 500000) {
            values.push_back(static_cast<T>(1000000));
        }
        std::vector<Sample<T>> samples;
        samples.reserve(values.size());
        for (const T value : values) {
            samples.push_back({value, std::to_string(value)});
        }
        return samples;
    }
    static std::string shownValue(T value) { return std::to_string(value); }
    static std::optional<T> read(const std::string& text) {
        errno = 0;
        char* end = nullptr;
        bool fits = false;
        T value{};
        if constexpr (std::is_signed_v<T>) {
            const long long read = std::strtoll(text.c_str(), &end, 10);
            fits = sizeof(T) == sizeof(read) ||
                   (read >= std::numeric_limits<T>::min() && read <= std::numeric_limits<T>::max());
            value = static_cast<T>(read);
        } else {
            const unsigned long long read = std::strtoull(text.c_str(), &end, 10);
            fits = text.find('-') == std::string::npos &&
                   (sizeof(T) == sizeof(read) || read <= std::numeric_limits<T>::max());
            value = static_cast<T>(read);
        }
        if (text.empty() || *end != '\0' || text.find('\0') != std::string::npos || errno != 0 ||
            !fits) {
            return std::nullopt;
        }
        return value;
    }
};

// A bool as 1 or 0, as the stream writes it by default, or, where the description says that the
// print function writes it with std::boolalpha, as true or false.
template <bool inWords>
struct BoolSamples {
    static constexpr const char* how =
        inWords ? "as true or false (with std::boolalpha)" : "as 1 or 0";
    static std::vector<Sample<bool>> all() {
        return {{true, inWords ? "true" : "1"}, {false, inWords ? "false" : "0"}};
    }
    static std::string shownValue(bool value) { return value ? "true" : "false"; }
    static std::optional<bool> read(const std::string& text) {
        if (text == "1" || text == "true") {
            return true;
        }
        if (text == "0" || text == "false") {
            return false;
        }
        return std::nullopt;
    }
};
template <>
struct Samples<bool> : BoolSamples<EXERCISE_BOOLALPHA> {};

template <>
struct Samples<std::string> {
    static constexpr const char* how = "whole, by its length, as it is: unquoted, NULs and all";
    static std::vector<Sample<std::string>> all() {
        using namespace std::string_literals;
        std::vector<Sample<std::string>> samples;
        for (const std::string& name :
             {"a name"s, ""s, std::string(1000, 'n'), "a\0b"s, " a b, c=d, e =f "s,
              "\"quoted\"\tand\\slashed"s, "h\xC3\xA9llo"s, "a\0b\0"s, std::string(100000, 'n')}) {
            samples.push_back({name, name});
        }
        return samples;
    }
    static std::string shownValue(const std::string& value) { return shown(value); }
    static std::optional<std::string> read(const std::string& text) { return text; }
};

// printf's %g of a value, which the stream writes a floating-point value as by default.
inline std::string percentG(double value) {
    std::array<char, 64> number{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): printf is the reference
    std::snprintf(number.data(), number.size(), "%g", value);
    return number.data();
}
inline std::string percentG(long double value) {
    std::array<char, 64> number{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): printf is the reference
    std::snprintf(number.data(), number.size(), "%Lg", value);
    return number.data();
}

template <typename T>
struct Samples<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* how =
        "as printf's %g writes it: at most six significant digits, 1e+06 for a million";
    // The cases spelled out, then the whole range of the type, as printf writes them: every power
    // of ten, values just either side of where the notation and the rounding change, and, where
    // the type is no wider than 64 bits, random bit patterns (subnormals, infinities and NaNs among
    // them).
    static std::vector<Sample<T>> all() {
        using Wide = std::conditional_t<std::is_same_v<T, long double>, long double, double>;
        constexpr T inf = std::numeric_limits<T>::infinity();
        const auto v = [](double value) { return static_cast<T>(value); };
        std::vector<T> values = {
            v(2.72),
            v(-0.5),
            v(1e30),
            v(-0.0),
            v(0.0),
            v(2.5),
            v(3.0),
            v(1e6),
            v(1.0 / 3),
            v(-2.0 / 3),
            v(123456),
            v(1234567),
            v(999999.5),
            v(0.0001),
            v(0.00001),
            v(1.5e-30),
            std::numeric_limits<T>::max(),
            std::numeric_limits<T>::denorm_min(),
            inf,
            -inf,
            std::numeric_limits<T>::quiet_NaN(),
        };
        // A long double's range is so wide, and its printing so slow, that every 25th power will
        // do.
        const int step = std::numeric_limits<T>::max_exponent10 > 1000 ? 25 : 1;
        for (int e = std::numeric_limits<T>::min_exponent10 - 20;
             e <= std::numeric_limits<T>::max_exponent10 + 1; e += step) {
            const T p = std::pow(T{10}, static_cast<T>(e));
            for (const T m : {v(1.0), v(1.5), v(9.999994), v(9.999995), v(9.9999951), v(-1.0)}) {
                values.push_back(m * p);
            }
            values.push_back(std::nextafter(p, T{0}));
            values.push_back(std::nextafter(p, inf));
        }
        if constexpr (sizeof(T) <= sizeof(std::uint64_t)) {
            std::mt19937_64 bits(20261220);  // fixed seed: the same values on every run
            for (int n = 0; n < 20000; ++n) {
                const std::uint64_t pattern = bits();
                T value{};
                std::memcpy(&value, &pattern, sizeof value);
                values.push_back(value);
            }
        }
        std::vector<Sample<T>> samples;
        samples.reserve(values.size());
        for (const T value : values) {
            samples.push_back({value, percentG(static_cast<Wide>(value))});
        }
        return samples;
    }
    static std::optional<T> read(const std::string& text) {
        char* end = nullptr;
        T value{};
        if constexpr (std::is_same_v<T, float>) {
            value = std::strtof(text.c_str(), &end);
        } else if constexpr (std::is_same_v<T, double>) {
            value = std::strtod(text.c_str(), &end);
        } else {
            value = std::strtold(text.c_str(), &end);
        }
        if (text.empty() || *end != '\0' || text.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        return value;
    }
    // With its bits, where two values print alike.
    static std::string shownValue(T value) {
        std::ostringstream text;
        text << value << " (" << std::hexfloat << value << ")";
        return text.str();
    }
};

// Whether two values are the same: for floating-point ones, 0 told from -0, and a NaN the same as
// a NaN alone.
template <typename T>
bool sameValue(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    } else {
        return a == b;
    }
}
