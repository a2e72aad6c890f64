// The values that the record's tests give each type of member, with the text that the line holds
// for each: every kind of value of the type, written as the stream writes that type by default,
// here spelled out or taken from printf. A member of another type needs its own Samples.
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
#include <vector>

#include "common/text.h"

template <typename T>
struct Sample {
    T value;
    std::string text;  // what the line holds for it
};

// For each type: how the line writes a value of it (`how`), its samples (`all()`, of which each of
// the first four differs from the one before), a value as a message shows it (`shownValue`), and
// the value that a text in a line reads as, where it reads as one whole (`read`).
template <typename T>
struct Samples {
    static_assert(sizeof(T) == 0,
                  "tests/samples.h has no sample values for a member of this type: add a "
                  "Samples<T> for it there, as for the types it has");
};

template <>
struct Samples<std::int32_t> {
    static constexpr const char* how = "in decimal, a minus sign before a negative one";
    static std::vector<Sample<std::int32_t>> all() {
        constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
        constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
        return {{12345, "12345"}, {-7, "-7"}, {min, "-2147483648"}, {max, "2147483647"},
                {0, "0"},         {-1, "-1"}, {1000000, "1000000"}};
    }
    static std::string shownValue(std::int32_t value) { return std::to_string(value); }
    static std::optional<std::int32_t> read(const std::string& text) {
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || text.find('\0') != std::string::npos || errno != 0 ||
            value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }
};

template <>
struct Samples<bool> {
    static constexpr const char* how = "as 1 or 0";
    static std::vector<Sample<bool>> all() { return {{true, "1"}, {false, "0"}}; }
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

template <>
struct Samples<double> {
    static constexpr const char* how =
        "as printf's %g writes it: at most six significant digits, 1e+06 for a million";
    // The cases spelled out, then the whole range of doubles, as printf writes them: every power
    // of ten, values just either side of where the notation and the rounding change, and random
    // bit patterns (subnormals, infinities and NaNs among them).
    static std::vector<Sample<double>> all() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        std::vector<Sample<double>> samples = {
            {2.72, "2.72"},
            {-0.5, "-0.5"},
            {1e300, "1e+300"},
            {-0.0, "-0"},
            {0.0, "0"},
            {2.5, "2.5"},
            {3.0, "3"},
            {1e6, "1e+06"},
            {1.0 / 3.0, "0.333333"},
            {-2.0 / 3.0, "-0.666667"},
            {123456.0, "123456"},
            {1234567.0, "1.23457e+06"},
            {999999.5, "1e+06"},
            {0.0001, "0.0001"},
            {0.00001, "1e-05"},
            {1.5e-300, "1.5e-300"},
            {std::numeric_limits<double>::max(), "1.79769e+308"},
            {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
            {inf, "inf"},
            {-inf, "-inf"},
            {std::numeric_limits<double>::quiet_NaN(), "nan"},
        };
        std::vector<double> values;
        for (int e = -325; e <= 309; ++e) {
            const double p = std::pow(10.0, e);
            for (double m : {1.0, 1.5, 9.999994, 9.999995, 9.9999951, -1.0}) {
                values.push_back(m * p);
            }
            values.push_back(std::nextafter(p, 0.0));
            values.push_back(std::nextafter(p, inf));
        }
        std::mt19937_64 bits(20261220);  // fixed seed: the same values on every run
        for (int n = 0; n < 20000; ++n) {
            const std::uint64_t pattern = bits();
            double d = 0.0;
            std::memcpy(&d, &pattern, sizeof d);
            values.push_back(d);
        }
        for (double d : values) {
            std::array<char, 64> number{};
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): printf is the reference
            std::snprintf(number.data(), number.size(), "%g", d);
            samples.push_back({d, number.data()});
        }
        return samples;
    }
    static std::optional<double> read(const std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || text.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        return value;
    }
    // With its bits, where two values print alike.
    static std::string shownValue(double value) {
        std::ostringstream text;
        text << value << " (" << std::hexfloat << value << ")";
        return text.str();
    }
};

// Whether two values are the same: for doubles, to the bit, which tells 0 from -0 and a NaN from
// any other.
template <typename T>
bool sameValue(const T& a, const T& b) {
    return a == b;
}
inline bool sameValue(double a, double b) {
    std::uint64_t bitsOfA = 0;
    std::uint64_t bitsOfB = 0;
    std::memcpy(&bitsOfA, &a, sizeof a);
    std::memcpy(&bitsOfB, &b, sizeof b);
    return bitsOfA == bitsOfB;
}
