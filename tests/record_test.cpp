// What the exercise fixes about its record at run time, as exercise.h describes it: each member
// holds what the constructor was given, and the print function writes the line for every kind of
// value of each member's type (samples.h), flushed as it ends. The class's shape is held at compile
// time, in record.cpp, which makes and prints the records for these cases (record.h). The checks of
// main's output and close, which hold for any program, are in main_test.cpp.
#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/aside.h"
#include "common/text.h"
#include "record.h"
#include "samples.h"

// Each member's type has samples, which the tests give its member: the compiler stops at the first
// that has none.
template <typename T>
constexpr bool hasSamples = !std::is_base_of_v<NoSamples, Samples<T>>;
#define EXERCISE_SAMPLED(type, member, parameter, label)                                      \
    static_assert(                                                                            \
        hasSamples<type>,                                                                     \
        EXERCISE_NAME(                                                                        \
            EXERCISE_CLASS) "'s member " #member " is " #type                                 \
                            ", which tests/samples.h has no samples of: add a Samples<" #type \
                            "> there, as "                                                    \
                            "for the types it has (TEACHING.md says how)");
EXERCISE_MEMBERS(EXERCISE_SAMPLED)

namespace {

template <std::size_t K>
using TypeAt = std::tuple_element_t<K, Values>;
using Indices = std::make_index_sequence<std::tuple_size_v<Values>>;

// Calls f with each member's index, as a std::integral_constant, in the members' order.
template <typename F, std::size_t... K>
void forEachMember(const F& f, std::index_sequence<K...> /*indices*/) {
    (f(std::integral_constant<std::size_t, K>{}), ...);
}
template <typename F>
void forEachMember(const F& f) {
    forEachMember(f, Indices{});
}

template <typename T>
const std::vector<Sample<T>>& samplesOf() {
    static const std::vector<Sample<T>> samples = Samples<T>::all();
    return samples;
}

// A record's values and the line that it prints: set n gives each member its type's sample n, so
// that each of the first four sets differs from the one before in every member, and a member left
// unset cannot hold, by chance, what an earlier record held there.
struct Given {
    Values values;
    std::vector<std::string> texts;  // each value's text in the line
};
Given recordOfSet(std::size_t n) {
    Given record;
    forEachMember([&](auto k) {
        const auto& samples = samplesOf<TypeAt<decltype(k)::value>>();
        const auto& sample = samples[n % samples.size()];
        std::get<decltype(k)::value>(record.values) = sample.value;
        record.texts.push_back(sample.text);
    });
    return record;
}
std::string lineOf(const Given& record) {
    std::string line;
    for (std::size_t k = 0; k < members.size(); ++k) {
        line += members.at(k).label + record.texts.at(k);
    }
    return line + EXERCISE_LINE_END;
}

// What is wrong with the members of a record made of set n's values, naming the first member that
// does not hold its value, or "".
std::string wrongMember(std::size_t n) {
    const Values given = recordOfSet(n).values;
    Values held;
    try {
        held = membersOf(given);
    } catch (const std::exception& thrown) {
        return std::string(className) + "'s constructor threw, saying " + shown(thrown.what()) +
               ", for one of these values: a record holds every value of each member's type "
               "(README), so the constructor takes each as it is and throws nothing.";
    }
    std::string list;  // the initialiser list, as the description gives it
    forEachMember([&](auto k) {
        const MemberFacts& member = members.at(decltype(k)::value);
        const bool moved = std::is_same_v<TypeAt<decltype(k)::value>, std::string>;
        list += std::string(list.empty() ? "" : ", ") + member.name + "(" +
                (moved ? "std::move(" + std::string(member.parameter) + ")" : member.parameter) +
                ")";
    });
    std::string wrong;
    forEachMember([&](auto k) {
        constexpr std::size_t K = decltype(k)::value;
        using Type = TypeAt<K>;
        if (!wrong.empty() || sameValue(std::get<K>(held), std::get<K>(given))) {
            return;
        }
        wrong = std::string(className) + "'s member " + members.at(K).name + " holds " +
                Samples<Type>::shownValue(std::get<K>(held)) + " where the constructor was given " +
                Samples<Type>::shownValue(std::get<K>(given));
        if (std::is_same_v<Type, std::string>) {
            wrong += ", which the caller has changed since: the record keeps a copy of its own";
        }
        wrong += ": each member is given its value in the constructor's initialiser list, as `" +
                 list + "`.";
    });
    return wrong;
}

constexpr std::size_t memberSets = 4;

// The first record whose members do not hold their values, said, or "".
std::string firstWrongMember() {
    for (std::size_t n = 0; n < memberSets; ++n) {
        if (std::string wrong = wrongMember(n); !wrong.empty()) {
            return wrong;
        }
    }
    return "";
}

// Once its constructor has returned, each member of a record holds the value that it was given
// for it: a string as a copy of the record's own.
TEST(RecordMembers, HoldWhatTheConstructorWasGiven) {
    for (std::size_t n = 0; n < memberSets; ++n) {
        const std::string wrong = wrongMember(n);
        if (!wrong.empty()) {
            FAIL() << wrong;
        }
    }
}

// The tests of what the print function prints stand aside where it writes nothing through
// std::cout, or where a member does not hold what it was given: its line cannot then be told right
// or wrong, and another test says why.
class RecordLine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!firstWrongMember().empty()) {
            CLASSES_STAND_ASIDE(CLASSES_HOLDER_MEMBERS,
                                "a record does not hold the values it was given, so its line "
                                "cannot be right");
        }
        if (printRecord(recordOfSet(0).values).written.empty()) {
            CLASSES_STAND_ASIDE(CLASSES_HOLDER_OUTPUT_RECORDS,
                                std::string(printName) +
                                    " wrote nothing through std::cout, where these tests read its "
                                    "line");
        }
    }
};

// The line's format, as the description gives it.
std::string theFormat() {
    std::string format = "The line's format is the exercise's (tests/exercise.h), to the byte:";
    forEachMember([&](auto k) {
        const MemberFacts& member = members.at(decltype(k)::value);
        format += std::string(" ") + shown(member.label) + ", then " + member.name + " " +
                  Samples<TypeAt<decltype(k)::value>>::how + ";";
    });
    return format + " then " + shown(EXERCISE_LINE_END) +
           ". A blank stands where a label has one, and nowhere else.";
}

// The first line that is not the exercise's, said, or "": for each member, every sample of its type
// in a record whose other members hold set 0's values.
std::string firstWrongLine() {
    std::string wrong;
    forEachMember([&](auto k) {
        constexpr std::size_t K = decltype(k)::value;
        using Type = TypeAt<K>;
        for (const Sample<Type>& sample : samplesOf<Type>()) {
            if (!wrong.empty()) {
                return;
            }
            Given record = recordOfSet(0);
            std::get<K>(record.values) = sample.value;
            record.texts.at(K) = sample.text;
            const std::string line = lineOf(record);
            const std::string written = printRecord(record.values).written;
            if (written != line) {
                wrong = std::string(printName) + " wrote\n  " + shown(written) +
                        "\nwhere the exercise's line, for " + members.at(K).name + " = " +
                        Samples<Type>::shownValue(sample.value) + ", is\n  " + shown(line) + "\n" +
                        theFormat();
            }
        }
    });
    return wrong;
}

TEST_F(RecordLine, PrintsOneLineForEachKindOfValue) {
    const std::string wrong = firstWrongLine();
    if (!wrong.empty()) {
        ADD_FAILURE() << wrong;
    }
}

// The lines of tests/expected_output.txt, to which classes_output holds the program's output, each
// ended by a newline: a file saved with CR LF line ends is classes_output's to say.
std::vector<std::string> linesOfTheExpectedOutput() {
    // The lines of its first megabyte: a file longer than that is far longer than any such
    // program's output, which classes_output holds whole, and which this need not read all of.
    constexpr std::size_t most = 1 << 20;
    std::ifstream file(CLASSES_EXPECTED_OUTPUT, std::ios::binary);
    std::string start(most, '\0');
    file.read(start.data(), static_cast<std::streamsize>(most));
    start.resize(static_cast<std::size_t>(file.gcount()));
    if (start.size() == most) {
        start.resize(start.rfind('\n') + 1);  // without a line that the megabyte cuts
    }
    std::vector<std::string> lines;
    std::istringstream expected(start);
    for (std::string line; std::getline(expected, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line + '\n');
    }
    return lines;
}

// The values that a line reads as, by the labels of the description and each member's type: a
// record's line has every label, in order; where one of its values does not read as its type, why.
struct Read {
    bool labelled = true;
    Values values;
    std::string why;
};
Read readRecord(const std::string& line) {
    Read read;
    std::size_t at = 0;
    forEachMember([&](auto k) {
        constexpr std::size_t K = decltype(k)::value;
        const std::string label = members.at(K).label;
        const std::string next =
            K + 1 < members.size() ? members.at(K + 1).label : std::string(EXERCISE_LINE_END);
        if (!read.labelled || !read.why.empty()) {
            return;
        }
        const std::size_t end =
            K + 1 < members.size() ? line.find(next, at + label.size()) : line.size() - next.size();
        if (line.compare(at, label.size(), label) != 0 || end == std::string::npos ||
            end < at + label.size() || line.compare(end, next.size(), next) != 0) {
            read.labelled = false;
            return;
        }
        const std::string text = line.substr(at + label.size(), end - at - label.size());
        const auto value = Samples<TypeAt<K>>::read(text);
        if (!value) {
            read.why =
                std::string("its ") + members.at(K).name + ", " + shown(text) +
                ", is no value of its type as the line writes one: " + Samples<TypeAt<K>>::how;
            return;
        }
        std::get<K>(read.values) = *value;
        at = end;
    });
    return read;
}

// Each record in the program's output, as tests/expected_output.txt holds it, is what a record of
// its values prints on its own: so, whatever main did to std::cout first (std::fixed, std::showpos,
// std::hex), the output's records are in the line's format. And the output holds a record.
TEST(OutputRecords, AreAsARecordOfTheirValuesPrintsThem) {
    if (!std::ifstream(CLASSES_EXPECTED_OUTPUT).is_open()) {
        CLASSES_STAND_ASIDE(CLASSES_HOLDER_OUTPUT,
                            std::string(CLASSES_EXPECTED_OUTPUT) + " is not there to be read");
    }
    if (!firstWrongMember().empty()) {
        CLASSES_STAND_ASIDE(CLASSES_HOLDER_MEMBERS,
                            "a record does not hold the values it was given, so its line cannot "
                            "be right");
    }
    const Given base = recordOfSet(0);
    const std::string alone = printRecord(base.values).written;
    std::vector<std::pair<std::string, Read>> lines;
    for (const std::string& line : linesOfTheExpectedOutput()) {
        if (Read read = readRecord(line); read.labelled) {
            lines.emplace_back(line, std::move(read));
        }
    }
    ASSERT_FALSE(lines.empty() && alone.empty())
        << printName << " writes nothing through std::cout, where it writes its line, and "
        << CLASSES_EXPECTED_OUTPUT << " holds no record's line.";
    ASSERT_FALSE(lines.empty()) << CLASSES_EXPECTED_OUTPUT
                                << ", which classes_output holds the program's output to, "
                                << "holds no record's line (one with each label of the "
                                << "exercise, in order, the first " << shown(members.front().label)
                                << "): main makes its records, and each prints itself with "
                                << printName << "().";
    if (alone.empty()) {
        CLASSES_STAND_ASIDE(CLASSES_HOLDER_WRITES_THROUGH_COUT,
                            std::string(printName) +
                                " wrote nothing through std::cout, so the output's records cannot "
                                "be held to it, where the expected output has them (and where that "
                                "is not what the program writes, " CLASSES_HOLDER_OUTPUT
                                " says so too)");
    }
    if (alone != lineOf(base)) {
        CLASSES_STAND_ASIDE(CLASSES_HOLDER_LINE,
                            "a record's own line is not the exercise's, so the output's records "
                            "cannot be held to it");
    }
    for (const auto& [line, read] : lines) {
        const std::string printed = read.why.empty() ? printRecord(read.values).written : "";
        if (read.why.empty() && printed == line) {
            continue;
        }
        ADD_FAILURE()
            << "The program's output, as " << CLASSES_EXPECTED_OUTPUT << " holds it, has the "
            << "record line\n  " << shown(line) << "\nwhere "
            << (read.why.empty() ? "a record of its values prints\n  " + shown(printed) + "\n"
                                 : read.why + ".\n")
            << "Something changed std::cout's format before the record printed itself "
               "(std::fixed, std::setprecision, std::showpos or std::hex, say): leave std::cout's "
               "format as it is, as the line's is the exercise's, and make the file say again what "
               "the program then writes.";
    }
}

// The first sample of the table whose text is not what the stream writes of its value by default,
// or with std::boolalpha where the table writes a bool so, said; or "".
template <typename T, typename Table = Samples<T>>
std::string firstUntrueSample(const char* type, bool boolalpha = false) {
    for (const Sample<T>& sample : Table::all()) {
        std::ostringstream written;
        if (boolalpha) {
            written << std::boolalpha;
        }
        written << sample.value;
        if (written.str() != sample.text) {
            return std::string(type) + "'s sample " + Table::shownValue(sample.value) +
                   " has the text " + shown(sample.text) + ", where the stream writes " +
                   shown(written.str());
        }
    }
    return "";
}

// The samples of every type that samples.h has them for, whatever the exercise's members are, say
// what the stream writes of each value: so a member of any of these types is held to what is so.
TEST(Samples, AreWhatTheStreamWrites) {
    for (const std::string& untrue : {
             firstUntrueSample<short>("short"),
             firstUntrueSample<unsigned short>("unsigned short"),
             firstUntrueSample<int>("int"),
             firstUntrueSample<unsigned>("unsigned"),
             firstUntrueSample<long>("long"),
             firstUntrueSample<unsigned long>("unsigned long"),
             firstUntrueSample<long long>("long long"),
             firstUntrueSample<unsigned long long>("unsigned long long"),
             firstUntrueSample<bool, BoolSamples<false>>("bool"),
             firstUntrueSample<bool, BoolSamples<true>>("bool with std::boolalpha", true),
             firstUntrueSample<std::string>("std::string"),
             firstUntrueSample<float>("float"),
             firstUntrueSample<double>("double"),
             firstUntrueSample<long double>("long double"),
         }) {
        EXPECT_EQ(untrue, "") << "tests/samples.h is to give each value the text that the line "
                                 "holds for it, as the stream writes it.";
    }
}

TEST_F(RecordLine, FlushesAfterEveryLine) {
    const Values values = recordOfSet(1).values;
    const std::string line = printRecord(values).written;
    EXPECT_EQ(printRecord(values, Times::Twice).flushes,
              (std::vector<std::string>{line, line + line}))
        << printName << " flushes std::cout after each line it writes ('\\n', then std::flush).";
}

}  // namespace
