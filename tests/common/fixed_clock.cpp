// Preloaded (LD_PRELOAD) into the dynamically linked classes for every run of it that a test
// compares with another: the calendar clock stands still at one instant, 2026-01-01 00:00:00 UTC,
// and as many days later as CLASSES_CLOCK_DAYS says (none unless set). So what the program takes
// from the time (std::time, std::chrono::system_clock, a seed made of either) is the same in every
// such run, whatever second it falls in, but for classes_output's run a day later, where it always
// differs. Written for glibc, whose functions it stands in for.
#include <dlfcn.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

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

// The C library's own function of that name.
template <typename Function>
Function* next(const char* name) {
    // dlsym's result is untyped; RTLD_NEXT is glibc's handle, made from an integer.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

std::time_t time(std::time_t* later) {
    if (later != nullptr) {
        *later = now();
    }
    return now();
}

int clock_gettime(clockid_t clock, timespec* later) {
    static auto* const real = next<decltype(::clock_gettime)>("clock_gettime");
    if (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE) {
        return real(clock, later);
    }
    *later = timespec{now(), 0};
    return 0;
}

int gettimeofday(timeval* later, void* /*zone*/) noexcept {
    *later = timeval{now(), 0};
    return 0;
}

}  // extern "C"
