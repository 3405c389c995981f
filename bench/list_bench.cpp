// The directory listing of a folder of 10,000 files against reading their names alone:
//   list_bench [FILES]
// Every figure is the median of rounds taken in turn, in one run.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/app.h"
#include "storage/directory.h"
#include "testing/memory_printer.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;

// The keyboard is never asked: the listing only writes.
class NoKeys : public quentaro::Terminal {
  public:
    std::string readKey(const quentaro::TextScreen&, int) override { return {}; }
    void beep() override {}
    void pause(const quentaro::TextScreen&, double) override {}
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Work>
double timed(Work work) {
    auto start = Clock::now();
    work();
    return seconds(Clock::now() - start);
}

// opendir, readdir for every entry keeping its name, closedir.
std::vector<std::string> namesAlone(const fs::path& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (const dirent* entry = ::readdir(d)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(d);
    return names;
}

// The names, and a stat() of every entry on its full path (how the listing read a folder
// before it used the entry types).
std::size_t namesAndStat(const fs::path& dir) {
    std::size_t files = 0;
    for (const std::string& name : namesAlone(dir)) {
        struct stat st {};
        if (::stat((dir / name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ++files;
        }
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const quentaro::TempDir folder("list-bench");
    const fs::path& dir = folder.path();
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%07d.STA", i);
        std::ofstream(dir / name) << "x";
    }

    NoKeys keys;
    quentaro::SystemClock clock;
    quentaro::MemoryPrinter printer;
    quentaro::App app(keys, clock, printer, dir);
    std::vector<double> names, entries, cells, screen, stats;
    std::size_t listed = 0;
    for (int round = 0; round < kRounds; ++round) {
        names.push_back(timed([&] { namesAlone(dir); }));
        entries.push_back(timed([&] { listed = quentaro::readDirectory(dir).size(); }));
        cells.push_back(timed([&] {
            std::string all;
            for (const quentaro::DirectoryEntry& entry : quentaro::readDirectory(dir)) {
                all += quentaro::directoryCell(entry);
            }
            all += std::to_string(quentaro::freeBytes(dir));
        }));
        screen.push_back(timed([&] {
            app.screen.clear();
            quentaro::listDirectory(app);
        }));
        stats.push_back(timed([&] { namesAndStat(dir); }));
    }
    const double base = median(names);
    auto line = [base](const char* what, const std::vector<double>& times) {
        std::printf("%-58s %8.3f ms %6.2fx\n", what, median(times) * 1e3, median(times) / base);
    };
    std::printf("%d files (%zu entries listed); median of %d rounds, against the names alone\n\n",
                count, listed, kRounds);
    line("names alone (opendir, readdir, closedir)", names);
    line("the listed entries (readDirectory: types from readdir)", entries);
    line("the same, their 18-character cells and the free bytes", cells);
    line("the listing on the 80x25 screen (listDirectory, F1)", screen);
    line("for comparison: the names and one stat() per entry", stats);
    return 0;
}
