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
    // The name is taken by value and moved in: the record gets its own copy, and a caller that
    // passes a temporary string pays for no copy at all.
    Foo(std::int32_t i, std::string s, double d) : inum(i), sname(std::move(s)), dsize(d) {}

    // Writes the record as one labelled line and flushes, so the line is out when this returns.
    // The spacing around the equals signs differs from label to label on purpose: it is the
    // line's format, and the tests hold it to the byte.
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

// Says on standard error that the output was lost, with the reason when one is known. The line is
// put together on the stack, since memory may be what ran out, and written in one piece, so that
// other programs writing to standard error cannot split it.
void reportWriteError(int error) {
    // The C library may have to make the text of an error it has none for, and glibc gives a null
    // pointer when it has no memory to make it in: then the report goes without a reason.
    const char* reason = error != 0 ? std::strerror(error) : nullptr;
    std::array<char, 256> line{};  // the longest reason is well under 100 characters
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): snprintf fills fixed storage
    std::snprintf(line.data(), line.size(), "classes: write error%s%s\n",
                  reason != nullptr ? ": " : "", reason != nullptr ? reason : "");
    std::cerr << line.data();
}

// Makes sure that all the program wrote to standard output got out, and gives main's exit status:
// EXIT_SUCCESS, with standard output closed, if it did; EXIT_FAILURE, after saying so on standard
// error, if anything was lost. A script that runs this program can then trust a status of 0. It
// must be the last thing to write to standard output: the streams have no buffer after it, and
// what is written then is lost.
int closeStandardOutput() {
    // Whatever the streams that write to standard output still hold is written first. If that
    // fails, or an earlier write failed, the reason given is errno as the flush leaves it: set by
    // the flush's own failed write, or else by the last call that set it, the failed write.
    if (!std::cout.flush() || !std::wcout.flush()) {
        reportWriteError(errno);
        return EXIT_FAILURE;
    }
    // On a terminal the C library writes each line as it comes, and a line it could not write
    // may be marked only on its own stream, not on std::cout. errno may have changed since, so
    // no reason is given.
    if (std::ferror(stdout) != 0) {
        reportWriteError(0);
        return EXIT_FAILURE;
    }
    // Some systems (network filesystems, disk quotas) report a failed write only when the file is
    // closed, so it is closed here and checked, with the reason errno gives. The streams that
    // write through standard output are detached first: they are flushed again at exit, and a
    // closed stream must not be touched.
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

int main() {
    std::cout << "Classes: Velquorin(practice)\n";

    Foo f1(42, "hello", 3.14);
    f1.printMe();

    return closeStandardOutput();
}
