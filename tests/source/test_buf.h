// A stream buffer that stands in for std::cout's, std::wcout's or std::cerr's, so that a test sees
// how the program writes: each piece as it is handed over, and what had been written at each sync
// (a flush). Or, set to fail, it refuses writes or syncs as a full disk does, leaving errno as a
// failed write leaves it. In std::cin's place it holds nothing to read. And CapturedStreams, which
// puts such buffers in the standard streams' place while it lives.
#pragma once

#include <cerrno>
#include <ios>
#include <iostream>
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

// The standard streams pointed at buffers of the test's own while it lives: std::cout and
// std::wcout at ones that keep what gets through, std::cin at one with nothing to read. No stream
// flushes std::cout first, as std::cerr and std::cin otherwise do (their wide forms std::wcout):
// the flushes seen are the code's own. At its end each stream gets its buffer and tie back, but a
// stream left with none, as main's close leaves std::cout, keeps none, so that nothing at exit
// reaches a stream that was closed, or a buffer that is gone.
class CapturedStreams {
public:
    CapturedStreams()
        : savedOut(std::cout.rdbuf(&outBuf)),
          savedWideOut(std::wcout.rdbuf(&wideOutBuf)),
          savedIn(std::cin.rdbuf(&inBuf)),
          savedErrTie(std::cerr.tie(nullptr)),
          savedInTie(std::cin.tie(nullptr)),
          savedWideErrTie(std::wcerr.tie(nullptr)),
          savedWideInTie(std::wcin.tie(nullptr)) {}
    CapturedStreams(const CapturedStreams&) = delete;
    CapturedStreams& operator=(const CapturedStreams&) = delete;
    CapturedStreams(CapturedStreams&&) = delete;
    CapturedStreams& operator=(CapturedStreams&&) = delete;
    ~CapturedStreams() {
        if (std::cout.rdbuf() != nullptr) {
            std::cout.rdbuf(savedOut);
        }
        if (std::wcout.rdbuf() != nullptr) {
            std::wcout.rdbuf(savedWideOut);
        }
        std::cin.rdbuf(savedIn);
        std::cerr.tie(savedErrTie);
        std::cin.tie(savedInTie);
        std::wcerr.tie(savedWideErrTie);
        std::wcin.tie(savedWideInTie);
    }

    // What std::cout and std::wcout write into, to read or to set failing.
    TestBuf<char>& out() { return outBuf; }
    TestBuf<wchar_t>& wideOut() { return wideOutBuf; }
    [[nodiscard]] const TestBuf<char>& out() const { return outBuf; }
    [[nodiscard]] const TestBuf<wchar_t>& wideOut() const { return wideOutBuf; }

private:
    TestBuf<char> outBuf;
    TestBuf<wchar_t> wideOutBuf;
    TestBuf<char> inBuf;
    std::streambuf* savedOut;
    std::wstreambuf* savedWideOut;
    std::streambuf* savedIn;
    std::ostream* savedErrTie;
    std::ostream* savedInTie;
    std::wostream* savedWideErrTie;
    std::wostream* savedWideInTie;
};
