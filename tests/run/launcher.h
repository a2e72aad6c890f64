// Starts the built classes, or a helper tool, as a shell would, and gives back what it wrote and
// how it ended. Whatever the test runner's own state, a started program gets:
// - descriptors 0, 1 and 2 only: standard output as the launch asks (a file, a pipe, a terminal,
//   /dev/full, closed), standard input as it asks (/dev/null, closed, a pipe that stays open);
// - no signal blocked, each with its default action (SIGPIPE ignored if asked);
// - for the program under test, not a helper, a time limit from its exec on: SIGALRM ends it
//   after the build's CLASSES_RUN_LIMIT seconds (CLASSES_SANITIZED_RUN_LIMIT for the sanitized
//   program, whose runtime starts slowly inside it); and, but for the sanitized program, the
//   library that stops its clock, and watches its standard output where asked (preload.cpp);
// - on Linux with libseccomp, a fault injected at its system calls on descriptor 1.
// Where the system cannot give what a launch asks for (a terminal, /dev/full, a seccomp filter),
// nothing is started and the outcome says why. The files of a run (its standard error, its output
// to a file) are in a directory of its own under TMPDIR, removed as the run ends. On Windows a
// run is started with CreateProcess, to a file with nothing to read (launcher_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command that starts the program under test: through the emulator when it is built for
// another machine.
const std::vector<std::string>& programCommand();

// What the program's standard input is: /dev/null, closed, or a pipe that holds the launch's input
// and stays open.
enum class Stdin : std::uint8_t { Null, Closed, Pipe };

// What the program's standard output is connected to.
enum class Stdout : std::uint8_t { File, Pipe, DevFull, Closed, BrokenPipe, Terminal };

// A system call on the program's standard output that is made to fail, with an errno. Only
// writes of `bytes` bytes fail, or, with allBut, all writes but those (every write when 0).
struct Fault {
    enum class Call : std::uint8_t { Write, Close };
    Call call;
    int error;
    std::size_t bytes = 0;
    bool allBut = false;
};

// Which program under test a launch starts where its `program` names one other than the built:
// the same as installed, or the one built with the sanitizers. Any other is a helper tool.
enum class Subject : std::uint8_t { Built, Installed, Sanitized };

struct Launch {
    std::vector<std::string> program = programCommand();  // or a helper, on the test's PATH
    std::vector<std::string> args{};                      // after the program's name
    std::optional<std::vector<std::string>> env{};        // when set, the whole environment
    Stdin in = Stdin::Null;
    std::string_view input{};  // what the pipe holds, for Stdin::Pipe
    Stdout out = Stdout::File;
    bool ignoreSigpipe = false;  // as some job runners leave it; otherwise the default action
    std::optional<Fault> fault{};
    bool watched = false;  // with the stdout watch on (see preload.cpp)
    Subject subject = Subject::Built;
    int clockDays = 0;  // the stopped clock this many days on (see preload.cpp)
};

struct Outcome {
    std::string out;          // what reached a file, a pipe or a terminal
    std::string err;          // what reached standard error
    std::string unread;       // what the program left of its input
    std::string ending;       // how it ended, in words
    std::string notStarted;   // what kept the child from becoming the program, if anything did
    std::string unavailable;  // what the system could not give for the launch, if anything
};

Outcome run(const Launch& launch);

// How the run ended, in words: "exited with 0", "killed by SIGPIPE", "did not end within 2 s, and
// was ended", or why it never started.
std::string statusOf(const Outcome& outcome);

// The test's own environment, with each of the VAR=VALUE settings in place of any of that name:
// for a launch that changes a variable or two, and takes the rest as a user's shell would.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings);

// Text as a terminal window showed it, as it was written: each newline arrives on the screen as a
// carriage return and a newline, which this makes a newline again.
std::string fromScreen(const std::string& screen);
