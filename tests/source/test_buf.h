// A stream buffer that stands in for std::cout's, std::wcout's or std::cerr's, so that a test sees
// how the program writes: each piece as it is handed over, and what had been written at each sync
// (a flush). Or, set to fail, it refuses writes or syncs as a full disk does, leaving errno as a
// failed write leaves it. In std::cin's place it holds nothing to read.
#pragma once

#include <cerrno>
#include <ios>
#include <streambuf>
#include <string>
#include <vector>

template <typename Char>
class TestBuf : public std::basic_streambuf<Char> {
public:
    using Text = std::basic_string<Char>;

    Text written;              // all that got through
    std::vector<Text> pieces;  // the same, one piece for each call that wrote
    std::vector<Text> syncs;   // what had got through at each sync
    bool writesFail = false;   // every write fails, as on a full disk
    bool syncsFail = false;    // every sync fails
    int error = ENOSPC;        // the errno that a failed write or sync leaves

protected:
    using Traits = typename std::basic_streambuf<Char>::traits_type;

    std::streamsize xsputn(const Char* s, std::streamsize n) override {
        if (writesFail) {
            errno = error;
            return 0;
        }
        pieces.emplace_back(s, static_cast<typename Text::size_type>(n));
        written += pieces.back();
        return n;
    }
    typename Traits::int_type overflow(typename Traits::int_type ch) override {
        if (Traits::eq_int_type(ch, Traits::eof())) {
            return Traits::not_eof(ch);
        }
        const Char c = Traits::to_char_type(ch);
        return xsputn(&c, 1) == 1 ? ch : Traits::eof();
    }
    int sync() override {
        if (syncsFail) {
            errno = error;
            return -1;
        }
        syncs.push_back(written);
        return 0;
    }
};
