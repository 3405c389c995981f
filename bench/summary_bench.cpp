// The month-end summary of a folder of 10,000 statement files, against loading every file once
// with the program's own load.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/summary.h"
#include "bench_data.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace {

namespace fs = std::filesystem;
using quentaro::Statement;
using quentaro::bench::loadAll;
using quentaro::bench::median;
using quentaro::bench::seconds;
using quentaro::bench::statementFileName;

constexpr int kFiles = 10000;
constexpr int kRounds = 7;

template <class Run>
double timed(Run run, std::size_t& bytes) {
    std::ostringstream out;
    std::ostringstream errors;
    const auto start = std::chrono::steady_clock::now();
    const int status = run(out, errors);
    const double time = seconds(std::chrono::steady_clock::now() - start);
    if (status != 0) {
        std::fprintf(stderr, "status %d: %s\n", status, errors.str().c_str());
        std::exit(1);
    }
    bytes = out.str().size();
    return time;
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("quentaro-summary-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int n = 0; n < kFiles; ++n) {
        // The bytes of a save, written straight (a save matches the name against the folder).
        // Statements of 0 to 36 lines.
        std::ofstream(dir / statementFileName(n), std::ios::binary) << quentaro::statementFileBytes(
            quentaro::bench::statementNumber(n, n % (quentaro::kMaxLines + 1)));
    }
    quentaro::FakeClock clock;
    clock.date = quentaro::Date{1989, 4, 30};
    quentaro::SummaryOptions table;
    quentaro::SummaryOptions csv;
    csv.csv = true;

    loadAll(dir, kFiles);  // the files into the page cache
    std::vector<double> loads, tables, csvs, exports;
    std::size_t tableBytes = 0, csvBytes = 0, exportBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        loads.push_back(loadAll(dir, kFiles));
        tables.push_back(timed(
            [&](std::ostream& out, std::ostream& errors) {
                return quentaro::runSummary(table, clock, dir, out, errors);
            },
            tableBytes));
        csvs.push_back(timed(
            [&](std::ostream& out, std::ostream& errors) {
                return quentaro::runSummary(csv, clock, dir, out, errors);
            },
            csvBytes));
        exports.push_back(
            timed([&](std::ostream& out,
                      std::ostream& errors) { return quentaro::runExport({}, dir, out, errors); },
                  exportBytes));
    }
    std::printf("%d statement files; median of %d rounds\n", kFiles, kRounds);
    std::printf("load every file once:  %8.1f ms\n", median(loads) * 1e3);
    std::printf("--summary (table):     %8.1f ms  %5.2fx  (%zu bytes)\n", median(tables) * 1e3,
                median(tables) / median(loads), tableBytes);
    std::printf("--summary --csv:       %8.1f ms  %5.2fx  (%zu bytes)\n", median(csvs) * 1e3,
                median(csvs) / median(loads), csvBytes);
    std::printf("--export:              %8.1f ms  %5.2fx  (%zu bytes)\n", median(exports) * 1e3,
                median(exports) / median(loads), exportBytes);
    fs::remove_all(dir);
    return 0;
}
