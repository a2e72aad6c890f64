// How launcher.h starts a program on Windows: CreateProcess, its standard input the null device,
// its standard output and error files of the run's own, and, for the program under test, a timed
// wait: what the tests need there, a run to a file (output_test) and a helper's. The rest of what
// a launch may ask for (a pipe, a terminal, a fault, the watch, an environment of its own) is
// POSIX's, and a launch that asks for it is not started, saying so. Under Wine the test runs
// inside the emulator, so the program it starts is started as it is.
#include "launcher.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/temp_dir.h"

const std::vector<std::string>& programCommand() {
    static const std::vector<std::string> command = {CLASSES_EXE};
    return command;
}

namespace {

// A handle of the test's own, closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE owned = INVALID_HANDLE_VALUE) : handle(owned) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() { close(); }

    [[nodiscard]] HANDLE get() const { return handle; }
    [[nodiscard]] bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    void close() {
        if (valid()) {
            CloseHandle(handle);
        }
        handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle;
};

// A file the program inherits as a standard handle: made anew to write, or opened to read.
HANDLE inheritable(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A word of a command line as the C runtime splits it back: in quotes, a quote and the backslashes
// before it, and those before the closing quote, each escaped.
std::string quoted(const std::string& word) {
    std::string line = "\"";
    std::size_t backslashes = 0;
    for (const char ch : word) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        line.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += ch;
    }
    return line.append(2 * backslashes, '\\').append("\"");
}

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

Outcome run(const Launch& launch) {
    Outcome outcome;
    if (launch.in != Stdin::Null || launch.out != Stdout::File || launch.fault || launch.env ||
        launch.watched || launch.ignoreSigpipe) {
        outcome.unavailable =
            "the launch asks for what only POSIX gives here (a pipe, a terminal, a fault, the "
            "watch or an environment of its own)";
        return outcome;
    }
    const TempDir dir;
    if (dir.path().empty()) {
        ADD_FAILURE() << dir.whyNone();
        return outcome;
    }
    const std::string outPath = (dir.path() / "stdout").string();
    const std::string errPath = (dir.path() / "stderr").string();
    Handle in(inheritable("NUL", false));
    Handle out(inheritable(outPath, true));
    Handle err(inheritable(errPath, true));
    if (!in.valid() || !out.valid() || !err.valid()) {
        ADD_FAILURE() << "cannot set up the program's standard handles: error " << GetLastError();
        return outcome;
    }
    std::string line;
    std::vector<std::string> words = launch.program;
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    for (const std::string& word : words) {
        line.append(line.empty() ? "" : " ").append(quoted(word));
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == 0) {
        outcome.notStarted = std::string("CreateProcess failed for ")
                                 .append(line)
                                 .append(": error ")
                                 .append(std::to_string(GetLastError()));
        return outcome;
    }
    const Handle thread(process.hThread);
    const Handle child(process.hProcess);
    in.close();
    out.close();
    err.close();
    const bool underTest = launch.subject != Subject::Built || launch.program == programCommand();
    const unsigned limit =
        launch.subject == Subject::Sanitized ? CLASSES_SANITIZED_RUN_LIMIT : CLASSES_RUN_LIMIT;
    if (WaitForSingleObject(child.get(), underTest ? limit * 1000 : INFINITE) == WAIT_TIMEOUT) {
        TerminateProcess(child.get(), 1);
        WaitForSingleObject(child.get(), INFINITE);
        outcome.ending = std::string("did not end within ")
                             .append(std::to_string(limit))
                             .append(" s, and was ended");
    } else {
        DWORD code = 0;
        GetExitCodeProcess(child.get(), &code);
        outcome.ending = std::string("exited with ").append(std::to_string(code));
    }
    outcome.out = contentsOf(outPath);
    outcome.err = contentsOf(errPath);
    return outcome;
}

std::string statusOf(const Outcome& outcome) {
    return outcome.notStarted.empty() ? outcome.ending
                                      : std::string("not started: ").append(outcome.notStarted);
}
