// Preloaded (LD_PRELOAD) into the dynamically linked classes for each run of it in a test, so that
// every run sees the same clock, and, where the run asks for it, to watch what the program does
// with standard output. Written for glibc, whose functions it stands in for.
//
// The clock: the calendar clock (time, clock_gettime's CLOCK_REALTIME, gettimeofday) stands still
// at one instant, 2026-01-01 00:00:00 UTC, as many days later as CLASSES_CLOCK_DAYS says (none
// unless set). So what the program takes from the time (std::time, std::chrono::system_clock, a
// seed made of either) is the same in every run, whatever second it falls in, but in the run that
// moves it a day on, where it differs every time.
//
// The watch, where CLASSES_WATCH is set:
// - a write or flush on stdout after fclose(stdout) is noted on standard error, where the tests,
//   which expect nothing else there, see it: the calls below are not carried out, and any other
//   (puts, printf, ...) leaves the closed stream's error flag set, which is looked at last thing
//   before the process ends. So is a write to descriptor 1, and to std::cout or std::wcout: as
//   stdout is closed, each that has no buffer left is given one that notes what reaches it, which
//   shows on libstdc++ and libc++ alike;
// - once a call on stdout (or a write to descriptor 1) has failed and the program begins to report
//   it (strerror, or a write on stderr), every allocation fails, as with no memory left, so that
//   the report is seen to need none, while what the program allocates before then, such as a
//   record of its own, still works. glibc's own allocator stays reachable under the names
//   __libc_*.
#include <dlfcn.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iostream>
#include <new>
#include <streambuf>

// glibc's allocator, under glibc's own names, which the replacements below hand on to until
// allocations are to fail.
extern "C" {
void* __libc_malloc(std::size_t size);                     // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* old, std::size_t size);         // NOLINT(bugprone-reserved-identifier)
}

namespace {

constexpr std::time_t anInstant = 1767225600;  // 2026-01-01 00:00:00 UTC, in seconds
constexpr std::time_t aDay = 86400;            // seconds

// The instant that the clock stands at.
std::time_t now() {
    static const std::time_t instant = [] {
        const char* days = std::getenv("CLASSES_CLOCK_DAYS");
        return anInstant + ((days != nullptr ? std::atol(days) : 0L) * aDay);
    }();
    return instant;
}

// What the watch has seen: global, as the calls it stands in for are.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
bool watching = false;  // CLASSES_WATCH is set, as this library's constructor found
bool closed = false;    // fclose(stdout) has been called
bool failed = false;    // a call on stdout has failed
bool noMemory = false;  // and the program has begun to report it: from now on, no memory
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The C library's own function of that name.
template <typename Function>
Function* next(const char* name) {
    // dlsym's result is untyped; RTLD_NEXT is glibc's handle, made from an integer.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

struct Real {
    decltype(std::fclose)* fclose = next<decltype(std::fclose)>("fclose");
    decltype(std::fflush)* fflush = next<decltype(std::fflush)>("fflush");
    decltype(std::fwrite)* fwrite = next<decltype(std::fwrite)>("fwrite");
    decltype(std::fputc)* fputc = next<decltype(std::fputc)>("fputc");
    decltype(std::putc)* putc = next<decltype(std::putc)>("putc");
    decltype(std::fputs)* fputs = next<decltype(std::fputs)>("fputs");
    decltype(std::fputwc)* fputwc = next<decltype(std::fputwc)>("fputwc");
    decltype(std::putwc)* putwc = next<decltype(std::putwc)>("putwc");
    decltype(::write)* write = next<decltype(::write)>("write");
    char* (*strerror)(int) = next<char*(int)>("strerror");
    int (*clockGettime)(clockid_t, timespec*) = next<int(clockid_t, timespec*)>("clock_gettime");
};

// Found on first use, which may come before this library's own initialisation.
const Real& real() {
    static const Real functions;
    return functions;
}

void say(const char* text) {
    if (real().write(STDERR_FILENO, text, std::strlen(text)) < 0) {
        std::abort();  // the tests would not see the note otherwise
    }
}

__attribute__((constructor)) void startWatching() {
    watching = std::getenv("CLASSES_WATCH") != nullptr;
}

// False, after noting it, if the call is one on stdout once it is closed. A write on stderr once
// stdout has failed begins the report.
bool mayUse(std::FILE* stream, const char* call) {
    if (!watching) {
        return true;
    }
    noMemory = noMemory || (failed && stream == stderr);
    if (stream != stdout || !closed) {
        return true;
    }
    say("stdout_watch: ");
    say(call);
    say(" on stdout after fclose(stdout)\n");
    return false;
}

// Passes a call's result on, and notes whether a call on stdout has failed: the C library sets
// the stream's error flag whenever one does.
template <typename Result>
Result watched(std::FILE* stream, Result result) {
    failed = failed || (stream == stdout && std::ferror(stdout) != 0);
    return result;
}

// The buffer that std::cout or std::wcout gets as stdout is closed, if it has none left: what
// reaches it, which would be lost, is noted, and fails. Its flush, which the standard library
// makes at exit, reaches nothing, and is not noted.
template <typename Char>
class Noting : public std::basic_streambuf<Char> {
protected:
    using Traits = typename std::basic_streambuf<Char>::traits_type;
    std::streamsize xsputn(const Char* /*text*/, std::streamsize /*count*/) override {
        say("stdout_watch: a write to std::cout or std::wcout after fclose(stdout)\n");
        return 0;
    }
    typename Traits::int_type overflow(typename Traits::int_type /*ch*/) override {
        say("stdout_watch: a write to std::cout or std::wcout after fclose(stdout)\n");
        return Traits::eof();
    }
};

// Made as this library is loaded, as no memory may be left by the time they are needed, and never
// destroyed, as the streams may use them until the process has ended.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables,cppcoreguidelines-owning-memory)
Noting<char>* const noting = new Noting<char>;
Noting<wchar_t>* const wideNoting = new Noting<wchar_t>;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables,cppcoreguidelines-owning-memory)

// Run as the process ends, after the program's own clean-up and the standard library's: glibc
// clears a stream's flags as it closes it, and sets the error flag on a write to it after that.
__attribute__((destructor)) void noteWritesAfterTheClose() {
    if (watching && closed && std::ferror(stdout) != 0) {
        say("stdout_watch: a write on stdout after fclose(stdout)\n");
    }
}

// A failed allocation, as the C library's own leaves it.
void* noneLeft() {
    errno = ENOMEM;
    return nullptr;
}

}  // namespace

extern "C" {

int fclose(std::FILE* stream) {
    if (!mayUse(stream, "fclose")) {
        return EOF;
    }
    if (stream != stdout || !watching) {
        return real().fclose(stream);
    }
    closed = true;
    if (std::cout.rdbuf() == nullptr) {
        std::cout.rdbuf(noting);
    }
    if (std::wcout.rdbuf() == nullptr) {
        std::wcout.rdbuf(wideNoting);
    }
    const int result = real().fclose(stream);
    failed = failed || result != 0;
    return result;
}

int fflush(std::FILE* stream) {
    return mayUse(stream, "fflush") ? watched(stream, real().fflush(stream)) : EOF;
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    return mayUse(stream, "fwrite") ? watched(stream, real().fwrite(data, size, count, stream)) : 0;
}

int fputc(int ch, std::FILE* stream) {
    return mayUse(stream, "fputc") ? watched(stream, real().fputc(ch, stream)) : EOF;
}

int putc(int ch, std::FILE* stream) {
    return mayUse(stream, "putc") ? watched(stream, real().putc(ch, stream)) : EOF;
}

int fputs(const char* text, std::FILE* stream) {
    return mayUse(stream, "fputs") ? watched(stream, real().fputs(text, stream)) : EOF;
}

std::wint_t fputwc(wchar_t ch, std::FILE* stream) {
    return mayUse(stream, "fputwc") ? watched(stream, real().fputwc(ch, stream)) : WEOF;
}

std::wint_t putwc(wchar_t ch, std::FILE* stream) {
    return mayUse(stream, "putwc") ? watched(stream, real().putwc(ch, stream)) : WEOF;
}

// A std::cout with a buffer of its own (sync_with_stdio(false) gives it one) writes to descriptor
// 1 itself, past the C stream.
ssize_t write(int fd, const void* data, std::size_t size) {
    if (!watching) {
        return real().write(fd, data, size);
    }
    noMemory = noMemory || (failed && fd == STDERR_FILENO);
    if (fd == STDOUT_FILENO && closed) {
        say("stdout_watch: a write to descriptor 1 after fclose(stdout)\n");
    }
    const ssize_t result = real().write(fd, data, size);
    failed = failed || (fd == STDOUT_FILENO && result < 0);
    return result;
}

char* strerror(int error) noexcept {
    noMemory = noMemory || (watching && failed);
    return real().strerror(error);
}

std::time_t time(std::time_t* later) noexcept {
    if (later != nullptr) {
        *later = now();
    }
    return now();
}

int clock_gettime(clockid_t clock, timespec* later) noexcept {
    if (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE) {
        return real().clockGettime(clock, later);
    }
    *later = timespec{now(), 0};
    return 0;
}

int gettimeofday(timeval* later, void* /*zone*/) noexcept {
    *later = timeval{now(), 0};
    return 0;
}

void* malloc(std::size_t size) noexcept { return noMemory ? noneLeft() : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) noexcept {
    return noMemory ? noneLeft() : __libc_calloc(count, size);
}

void* realloc(void* old, std::size_t size) noexcept {
    return noMemory ? noneLeft() : __libc_realloc(old, size);
}

}  // extern "C"
