// Preloaded (LD_PRELOAD) into the dynamically linked classes for classes_output's second run: the
// calendar clock a day later, so that what the program takes from the time (std::time,
// std::chrono::system_clock, a seed made of either) differs between its runs every time, not only
// when they fall in different seconds. Written for glibc, whose functions it stands in for.
#include <dlfcn.h>

#include <ctime>

namespace {

constexpr std::time_t aDay = 86400;  // seconds

// The C library's own function of that name.
template <typename Function>
Function* next(const char* name) {
    // dlsym's result is untyped; RTLD_NEXT is glibc's handle, made from an integer.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

std::time_t time(std::time_t* now) {
    static auto* const real = next<decltype(::time)>("time");
    const std::time_t later = real(nullptr) + aDay;
    if (now != nullptr) {
        *now = later;
    }
    return later;
}

int clock_gettime(clockid_t clock, timespec* now) {
    static auto* const real = next<decltype(::clock_gettime)>("clock_gettime");
    const int result = real(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        now->tv_sec += aDay;
    }
    return result;
}

}  // extern "C"
