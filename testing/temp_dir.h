// A temporary folder for tests, fuzz targets and benchmarks.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

namespace quentaro {

// A fresh, empty folder of this process, open to every user (so that a test that drops its
// privileges in a child can work in it), removed with all it holds when the TempDir ends.
class TempDir {
  public:
    // BASE/quentaro-KIND-PID-N, N the first number no folder has yet.
    explicit TempDir(std::string_view kind = "test",
                     const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        static std::atomic<int> counter{0};
        const std::string stem =
            "quentaro-" + std::string(kind) + "-" + std::to_string(::getpid()) + "-";
        do {
            path_ = base / (stem + std::to_string(counter++));
        } while (!std::filesystem::create_directory(path_));
        std::filesystem::permissions(path_, std::filesystem::perms::all);
    }
    // A test may have locked the folder: it is opened again first.
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace quentaro
