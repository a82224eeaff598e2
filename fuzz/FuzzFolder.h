#pragma once
// A folder of a fuzz target's own for one input, removed with it. In memory where the system
// has such a place, so that the disk's syncs do not set the pace.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzing {

struct FuzzFolder {
    std::filesystem::path path;
    explicit FuzzFolder(std::string_view purpose) {
        namespace fs = std::filesystem;
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / (std::string(purpose) + "-fuzz-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) abort();
        path = pattern;
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A promise of the code under test: a broken one is a crash the fuzzer keeps, with the line of
// the promise on the error stream.
inline void Expect(bool holds, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (holds) return;
    std::fprintf(stderr, "broken promise at %s:%d\n", file, line);
    abort();
}

} // namespace fuzzing
