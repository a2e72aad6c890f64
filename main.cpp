// An exercise on classes: one record, Foo, that prints itself.
#include <cerrno>
#include <cstdint>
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

    // A lost write must not look like success to whoever runs us: say why and fail.
    if (!std::cout) {
        const int err = errno;  // left by the write that failed
        std::cerr << "classes: write error";
        if (err != 0) {
            std::cerr << ": " << std::strerror(err);
        }
        std::cerr << '\n';
        return EXIT_FAILURE;
    }
    return 0;
}
