// A directory of the test's own, made empty under the system's directory for temporary files
// (TMPDIR, on POSIX) and removed with all it holds when it goes out of scope: a test writes only
// where it made a place for itself, and two runs at once never share a file.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

class TempDir {
public:
    // Made under /tmp instead where the temporary directory's path has one of the characters in
    // `unsafe`: LOCPATH and LD_PRELOAD split at colons, say. path() is empty, and whyNone() says
    // why, where no directory could be made.
    explicit TempDir(std::string_view unsafe = "") {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error || base.string().find_first_of(unsafe) != std::string::npos) {
            base = "/tmp";
        }
        std::random_device random;
        for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base / ("classes-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, error)) {
                made = candidate;
            }
        }
        if (made.empty()) {
            why = "cannot make a directory of the test's own in " + base.string() + ": " +
                  (error ? error.message() : "every name tried was taken");
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&&) = delete;
    TempDir& operator=(TempDir&&) = delete;
    ~TempDir() {
        if (!made.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        }
    }

    [[nodiscard]] const std::filesystem::path& path() const { return made; }
    [[nodiscard]] const std::string& whyNone() const { return why; }

private:
    std::filesystem::path made;
    std::string why;
};
