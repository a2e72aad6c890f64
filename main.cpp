// An exercise on classes: one record, Foo, that prints itself.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

// A record of a number, a name and a size.
class Foo {
public:
    Foo(std::int32_t i, std::string s, double d) : inum(i), sname(std::move(s)), dsize(d) {}

    // One labelled line, flushed. The spacing around each '=' is the format, held to the byte.
    void printMe() {
        std::cout << "Foo: inum = " << inum << ", sname =" << sname << ", dsize=" << dsize << '\n'
                  << std::flush;
    }

private:
    std::int32_t inum;
    std::string sname;
    double dsize;
};

namespace {

// Closes standard output, saying what could not be written: after main, as it can wait till later.
int closeStandardOutput();

}  // namespace

int main() {
    std::cout << "Classes: Velquorin(practice)\n";

    {  // f1 ends with this block, before the close: what a destructor would write gets out
        Foo f1(42, "hello", 3.14);
        f1.printMe();
    }

    return closeStandardOutput();
}

namespace {

// Says on standard error that output was lost, with the reason if one is known: put together on
// the stack, as memory may be what ran out, and written in one piece.
void reportWriteError(int error) {
    // glibc gives no text, a null pointer, for an errno it has none for when memory has run out.
    const char* reason = error != 0 ? std::strerror(error) : nullptr;
    std::array<char, 256> line{};  // the longest reason is well under 100 characters
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): snprintf fills fixed storage
    std::snprintf(line.data(), line.size(), "classes: write error%s%s\n",
                  reason != nullptr ? ": " : "", reason != nullptr ? reason : "");
    std::cerr << line.data();
}

// Writes what the streams still hold, then checks and closes standard output: EXIT_SUCCESS if all
// got out, else EXIT_FAILURE, once reported. It must be the last thing to write to standard
// output: once it has closed it, the streams have no buffer, and what is written then is lost.
int closeStandardOutput() {
    // errno is the failed write's, the flush's own or an earlier one's, unless a call made since
    // has failed too (opening a file that is not there, say): its reason is then the one given.
    if (!std::cout.flush() || !std::wcout.flush()) {
        reportWriteError(errno);
        return EXIT_FAILURE;
    }
    // A line lost on a terminal may be marked on the C stream only, and errno may have moved on.
    if (std::ferror(stdout) != 0) {
        reportWriteError(0);
        return EXIT_FAILURE;
    }
    // Some filesystems report a failed write only at close. The streams are detached first, so
    // that their flush at exit does not touch a closed stream.
    std::cout.rdbuf(nullptr);
    std::wcout.rdbuf(nullptr);
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): stdout is the library's, not an owner
    if (std::fclose(stdout) != 0) {
        reportWriteError(errno);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace
