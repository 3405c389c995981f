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

#include "app/summary.h"
#include "files/statement_file.h"
#include "testing/fake_terminal.h"

namespace {

namespace fs = std::filesystem;
using quentaro::Statement;

constexpr int kFiles = 10000;
constexpr int kRounds = 7;

// Statements of 0 to 36 lines, charges and payments over the last four months.
Statement statementNumber(int n) {
    Statement s;
    s.customerName = "CUSTOMER NUMBER " + std::to_string(n);
    s.customerStreet = std::to_string(n) + " ELM ROAD";
    s.customerCity = "DECATUR, IL 62521";
    s.balanceForward = s.savedBalanceForward = (n % 7) * 12.5;
    s.listMode = "L";
    s.maxLines = quentaro::kMaxLines;
    s.lineCount = n % (quentaro::kMaxLines + 1);
    for (int i = 1; i <= s.lineCount; ++i) {
        quentaro::TransactionLine& line = s.lines[i];
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/89", 1 + (i * 3 + n) % 4, 1 + (i * 7) % 28);
        line.lineDate = date;
        line.lineInvoice = "A" + std::to_string(1000 + i);
        line.lineDescription = "WIDGETS, BOX OF " + std::to_string(i);
        line.lineCharge = i % 4 == 0 ? 0 : 19.99 * i;
        line.lineCredit = i % 4 == 0 ? 25.0 * i : 0;
    }
    return s;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string fileName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d.STA", n);
    return name;
}

// Every file loaded once, by its name, with the load of the program's load command.
double loadAll(const fs::path& dir) {
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (int n = 0; n < kFiles; ++n) {
        Statement s;
        quentaro::readStatementFile(dir, fileName(n), s);
        sum += s.balanceForward;
    }
    const double time = seconds(std::chrono::steady_clock::now() - start);
    if (sum < 0) {
        std::puts("");
    }
    return time;
}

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
        std::ofstream(dir / fileName(n), std::ios::binary)
            << quentaro::statementFileBytes(statementNumber(n));
    }
    quentaro::FakeClock clock;
    clock.date = quentaro::Date{1989, 4, 30};
    quentaro::SummaryOptions table;
    quentaro::SummaryOptions csv;
    csv.csv = true;

    loadAll(dir);  // the files into the page cache
    std::vector<double> loads, tables, csvs, exports;
    std::size_t tableBytes = 0, csvBytes = 0, exportBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        loads.push_back(loadAll(dir));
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
