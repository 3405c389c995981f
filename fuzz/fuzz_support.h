// What the fuzz targets share: a private working folder, the count of open descriptors, and a
// failed check that stops the fuzzer with its reason.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "testing/temp_dir.h"

namespace quentaro::fuzz {

namespace fs = std::filesystem;

// Reports the broken rule and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// Equal to the last bit, or both not a number.
inline bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

// Entries of /proc/self/fd (the listing's own descriptor included, so the count compares).
inline int openDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int n = 0;
    while (::readdir(dir) != nullptr) {
        ++n;
    }
    ::closedir(dir);
    return n;
}

// A folder of this process for the target's files (in memory when /dev/shm exists). libFuzzer
// often ends without running exit handlers, so scripts/fuzz removes the folders of ended runs.
inline const fs::path& workFolder() {
    static const TempDir folder("fuzz", [] {
        std::error_code error;
        return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm")
                                                   : fs::temp_directory_path();
    }());
    return folder.path();
}

// Empties the folder.
inline void emptyFolder(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        fs::remove_all(entry.path(), error);
    }
}

inline void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace quentaro::fuzz
