// IMPORT.LOG: reading a log of many records, and files that are no log (many short lines, one
// long line without a line end), for the time and the peak memory each takes; and appending a
// month's rows against writing and syncing the same bytes alone.
//   import_log_bench [--base FOLDER] [--rounds N]
// Each reading runs in a process of its own, so that its peak memory is its own; the figure is
// the growth of its peak while it reads. Times are medians of the rounds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "storage/file_names.h"
#include "storage/import_log.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace quentaro;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Reading {
    double seconds = 0;
    double peakMegabytes = 0;
    std::size_t records = 0;
    std::uint64_t faults = 0;
};

// A month's rows: 20,000 rows into 1,000 statements.
std::vector<ImportLogRecord> monthOfRows(int month);

// What an import of the month after the last one keeps: the records equal to the lines its
// statements hold, those of the last month.
ImportLogFilter lastMonthOnly(int lastMonth) {
    auto lines = std::make_shared<std::unordered_set<std::string>>();
    for (const ImportLogRecord& record : monthOfRows(lastMonth)) {
        lines->insert(record.statement + '\t' + rowFieldsText(record.row));
    }
    return [lines](const std::string& statement, const std::string& rowFields) {
        return lines->count(statement + '\t' + rowFields) > 0;
    };
}

// The log of the folder read in a child process: its time, its peak memory, what it found.
Reading readInChild(const fs::path& folder, const ImportLogFilter& keep = {}) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        Reading reading;
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        {
            const auto start = Clock::now();
            FolderNames names;
            ImportLog log;
            log.open(folder, names, ImportLog::Use::Read, keep);
            reading.seconds = seconds(Clock::now() - start);
            reading.records = log.contents().recordCount();
            reading.faults = log.contents().faultCount();
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        reading.peakMegabytes = double(usage.ru_maxrss - before.ru_maxrss) / 1024;
        if (::write(pipeEnds[1], &reading, sizeof reading) != sizeof reading) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Reading reading;
    if (::read(pipeEnds[0], &reading, sizeof reading) != sizeof reading) {
        std::fprintf(stderr, "the reading process failed\n");
        std::exit(1);
    }
    ::close(pipeEnds[0]);
    ::waitpid(pid, nullptr, 0);
    return reading;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<ImportLogRecord> monthOfRows(int month) {
    std::vector<ImportLogRecord> records;
    for (int i = 0; i < 20000; ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", month % 12 + 1, i % 28 + 1,
                      (26 + month / 12) % 100);
        records.push_back({"C" + std::to_string(i % 1000) + ".STA",
                           LoggedRow{date, std::to_string(10000 + i), "Monthly service",
                                     std::to_string(1000 + i % 5000), "0"}});
    }
    return records;
}

// The bytes of each log read, made one at a time and gone before the reading starts.
std::string logBytes(int which) {
    std::string bytes;
    if (which < 3) {
        const int months = which == 0 ? 1 : which == 1 ? 12 : 50;
        for (int m = 0; m < months; ++m) {
            for (const ImportLogRecord& record : monthOfRows(m)) {
                bytes += importLogLine(record, "2026-03-31 10:15:02 +0200");
            }
        }
    } else if (which == 3) {
        while (bytes.size() < (std::size_t{256} << 20)) {
            bytes += "not a line of the log, one of many like it in a file of 256 MB..........\n";
        }
    } else {
        bytes.assign(std::size_t{256} << 20, 'x');
    }
    return bytes;
}

void measureReading(const fs::path& base, int rounds) {
    const TempDir folder("import-log-bench", base);
    const char* const what[] = {nullptr, nullptr, nullptr,
                                "256 MB of short lines that are no records",
                                "256 MB without a line end"};
    std::printf("%-44s %10s %12s %10s %10s\n", "log", "size", "time", "records", "peak");
    for (int which = 0; which < 5; ++which) {
        double size = 0;
        {
            const std::string bytes = logBytes(which);
            writeFile(folder / kImportLogName, bytes);
            size = double(bytes.size()) / (1 << 20);
        }
        for (bool filtered : {false, true}) {
            if (filtered && what[which] != nullptr) {
                continue;
            }
            const int months = which == 0 ? 1 : which == 1 ? 12 : 50;
            const ImportLogFilter keep = filtered ? lastMonthOnly(months - 1) : ImportLogFilter{};
            std::vector<double> times;
            std::vector<double> peaks;
            Reading last;
            for (int r = 0; r < rounds; ++r) {
                last = readInChild(folder.path(), keep);
                times.push_back(last.seconds);
                peaks.push_back(last.peakMegabytes);
            }
            const std::string shown = what[which] != nullptr
                                          ? what[which]
                                          : std::to_string(last.records) + " records (" +
                                                std::to_string(months) +
                                                (months == 1 ? " month" : " months") +
                                                (filtered ? "), the last kept" : ")");
            std::printf("%-44s %7.1f MB %9.1f ms %10zu %7.1f MB\n", shown.c_str(), size,
                        median(times) * 1000, last.records, median(peaks));
        }
    }
}

// One month's rows appended (one write, the log's sync, the folder's) against the same bytes
// written and synced through a descriptor alone.
void measureAppend(const fs::path& base, int rounds) {
    const TempDir folder("import-log-bench", base);
    const std::vector<ImportLogRecord> rows = monthOfRows(3);
    std::string bytes;
    for (const ImportLogRecord& record : rows) {
        bytes += importLogLine(record, logTimeText(0));
    }
    std::vector<double> appends;
    std::vector<double> bare;
    for (int r = 0; r < rounds; ++r) {
        fs::remove(folder / kImportLogName);
        FolderNames names;
        ImportLog log;
        log.open(folder.path(), names, ImportLog::Use::Append);
        auto start = Clock::now();
        log.append(rows, 0);
        appends.push_back(seconds(Clock::now() - start));

        const fs::path plain = folder / "PLAIN.LOG";
        fs::remove(plain);
        const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        start = Clock::now();
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0) {
            std::perror("write");
            std::exit(1);
        }
        const int dir = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        bare.push_back(seconds(Clock::now() - start));
        ::close(dir);
        ::close(fd);
    }
    std::printf(
        "\nappending 20,000 rows (%.1f MB): %.2f ms; the same bytes written and synced "
        "alone: %.2f ms (%.2fx)\n",
        double(bytes.size()) / (1 << 20), median(appends) * 1000, median(bare) * 1000,
        median(appends) / median(bare));
}

}  // namespace

int main(int argc, char** argv) {
    fs::path base = fs::temp_directory_path();
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--base" && i + 1 < argc) {
            base = argv[++i];
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: import_log_bench [--base FOLDER] [--rounds N]\n");
            return 2;
        }
    }
    std::printf("in %s, median of %d rounds\n", base.c_str(), rounds);
    measureReading(base, rounds);
    measureAppend(base, rounds);
    return 0;
}
