// An exercise on classes: one record, Foo, that prints itself.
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
    // The name is a sink: taken by value and moved in, so the record owns its own copy.
    Foo(std::int32_t i, std::string s, double d) : inum(i), sname(std::move(s)), dsize(d) {}

    // Writes the record as one labelled line and flushes, so the line is out when this returns.
    void printMe() {
        std::cout << "Foo: inum = " << inum << ", sname =" << sname << ", dsize=" << dsize << '\n'
                  << std::flush;
    }

private:
    std::int32_t inum;
    std::string sname;
    double dsize;
};

int main() {
    std::cout << "Classes: Velquorin(practice)\n";

    Foo f1(42, "hello", 3.14);
    f1.printMe();

    // A lost write must not look like success to whoever runs us. Some systems (network
    // filesystems, disk quotas) report a failed write only when the file is closed, so once the
    // output is out, standard output is closed and that is checked too. std::cout is detached
    // from it first: the standard streams are flushed again at exit, and a closed stream must
    // not be touched.
    bool written = static_cast<bool>(std::cout);
    int err = errno;  // left by the write that failed, if one did
    if (written) {
        std::cout.rdbuf(nullptr);
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): stdout is the library's, not an owner
        written = std::fclose(stdout) == 0;
        err = errno;
    }
    if (!written) {
        // Built whole and inserted once, so that it reaches standard error in one write and
        // other processes writing there cannot split it.
        std::string report = "classes: write error";
        if (err != 0) {
            report += ": ";
            report += std::strerror(err);
        }
        report += '\n';
        std::cerr << report;
        return EXIT_FAILURE;
    }
    return 0;
}
