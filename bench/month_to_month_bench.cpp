// From month to month. The summary of statements whose balances forward the archive explains,
// each through a copy in every month folder (the worst case: every customer owes something of
// every month), against loading once with the program's own load every file the summary reads
// (the statements and the copies); for 1 to 24 months and 1,000 and 2,000 statements, with the
// peak resident memory of the program run as a whole process. And --print --unmailed of 1,000
// statements against --print of the same statements, with an EMAIL.CSV of a row for each and a
// MAIL.LOG of 12,000 lines (a year of the statements' earlier bytes, so that none is passed
// over and both print the same), to a file destination, in the process.
//
//   month_to_month_bench [--base FOLDER] [--rounds N] [MONTHS...]   (default: 1 6 12 24)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/aging.h"
#include "batch/batch_print.h"
#include "batch/close_month.h"
#include "batch/summary.h"
#include "bench_data.h"
#include "model/balance.h"
#include "printers/printer_destination.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace {

namespace fs = std::filesystem;
using quentaro::Statement;
using quentaro::bench::median;
using quentaro::bench::seconds;
using quentaro::bench::statementFileName;

constexpr int kLines = 20;
const quentaro::Date kAsOf{2027, 1, 31};

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Statement n of a month: 19 charges of 10.25 and a payment of 100 that leaves the older
// months' charges partly open, dated in that month.
Statement monthOf(int n, int month, double forward) {
    Statement s = quentaro::bench::statementNumber(n, kLines);
    s.balanceForward = s.savedBalanceForward = forward;
    for (int i = 1; i <= kLines; ++i) {
        quentaro::TransactionLine& line = s.lines[i];
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", month % 12 + 1, 1 + i, month / 12 % 100);
        line.lineDate = date;
        line.lineCharge = i == kLines ? 0 : 10.25;
        line.lineCredit = i == kLines ? 100 : 0;
    }
    return s;
}

// A folder of `count` statements, each with a copy in each of the `months` month folders before
// January 2027; the bytes of all the files the summary reads, in order to load them.
struct Folder {
    fs::path dir;
    int count = 0;
    int months = 0;
};

Folder makeFolder(const fs::path& base, int count, int months) {
    Folder folder{base / ("quentaro-month-to-month-bench-" + std::to_string(::getpid()) + "-" +
                          std::to_string(count) + "-" + std::to_string(months)),
                  count, months};
    fs::create_directories(folder.dir);
    const int january = quentaro::monthNumber(2027, 1);
    for (int n = 0; n < count; ++n) {
        double forward = 0;
        for (int m = january - months; m < january; ++m) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d-%02d", m / 12, m % 12 + 1);
            const fs::path month = folder.dir / "archive" / name;
            fs::create_directories(month);
            Statement copy = monthOf(n, m, forward);
            write(month / statementFileName(n), quentaro::statementFileBytes(copy));
            forward = quentaro::closingBalance(copy);
        }
        write(folder.dir / statementFileName(n),
              quentaro::statementFileBytes(monthOf(n, january, forward)));
    }
    return folder;
}

// Every file the summary reads, loaded once by name with the program's load.
double loadEveryFile(const Folder& folder) {
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (const auto& month : fs::directory_iterator(folder.dir / "archive")) {
        for (int n = 0; n < folder.count; ++n) {
            Statement s;
            quentaro::readStatementFile(month.path(), statementFileName(n), s);
            sum += s.balanceForward;
        }
    }
    for (int n = 0; n < folder.count; ++n) {
        Statement s;
        quentaro::readStatementFile(folder.dir, statementFileName(n), s);
        sum += s.balanceForward;
    }
    const double time = seconds(std::chrono::steady_clock::now() - start);
    if (sum < 0) {
        std::puts("");
    }
    return time;
}

class Discard : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double timedSummary(const Folder& folder, std::string& firstRow) {
    quentaro::FakeClock clock;
    quentaro::SummaryOptions options;
    options.asOf = kAsOf;
    options.csv = true;
    std::ostringstream out;
    std::ostringstream errors;
    const auto start = std::chrono::steady_clock::now();
    const int status = quentaro::runSummary(options, clock, folder.dir, out, errors);
    const double time = seconds(std::chrono::steady_clock::now() - start);
    if (status != 0) {
        std::fprintf(stderr, "summary status %d: %s\n", status, errors.str().c_str());
        std::exit(1);
    }
    const std::string csv = out.str();
    const std::size_t first = csv.find('\n') + 1;
    firstRow = csv.substr(first, csv.find('\r', first) - first);
    return time;
}

void summaries(const fs::path& base, int rounds, const std::vector<int>& monthCounts) {
    std::printf("the summary, its balances forward explained by the archive (median of %d):\n",
                rounds);
    std::printf(
        "  statements  months  files read  load each once  --summary  ratio  per copy"
        "  peak memory\n");
    for (const auto& [count, months] : [&] {
             std::vector<std::pair<int, int>> sizes;
             for (int m : monthCounts) {
                 sizes.emplace_back(1000, m);
             }
             sizes.emplace_back(2000, 12);
             return sizes;
         }()) {
        const Folder folder = makeFolder(base, count, months);
        std::string row;
        timedSummary(folder, row);  // into the page cache
        loadEveryFile(folder);
        std::vector<double> loads, runs;
        for (int round = 0; round < rounds; ++round) {
            loads.push_back(loadEveryFile(folder));
            runs.push_back(timedSummary(folder, row));
        }
        const double memory = quentaro::bench::peakMemory(QUENTARO_BINARY, folder.dir,
                                                          {"--summary", "--as-of", "01/31/27"});
        const double load = median(loads);
        const double run = median(runs);
        const double files = double(count) * (months + 1);
        std::printf("  %10d  %6d  %10.0f  %11.1f ms  %6.1f ms  %4.2fx  %5.2f us  %6.1f MB\n", count,
                    months, files, load * 1e3, run * 1e3, run / load, run / files * 1e6, memory);
        std::printf("    %s\n", row.c_str());
        fs::remove_all(folder.dir);
    }
}

// --print --unmailed against --print of 1,000 statements to a file.
void unmailed(const fs::path& base, int rounds) {
    const Folder folder = makeFolder(base, 1000, 0);
    write(folder.dir / "STATESET",
          quentaro::setupFileBytes(quentaro::bench::letterheadSetup(), ""));
    std::string addresses = "File,Email\r\n";
    std::string log;
    for (int n = 0; n < folder.count; ++n) {
        addresses += statementFileName(n) + ",c" + std::to_string(n) + "@example.com\r\n";
    }
    for (int month = 1; month <= 12; ++month) {
        for (int n = 0; n < folder.count; ++n) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "2026-%02d-03 10:15:02 +0100\t%s\tsha256:%064x\tc%d@example.com\t"
                          "<%d.%d@example.com>\n",
                          month, statementFileName(n).c_str(), month * 100000 + n, n, month, n);
            log += line;
        }
    }
    write(folder.dir / "EMAIL.CSV", addresses);
    write(folder.dir / "MAIL.LOG", log);
    const auto run = [&](bool unmailedOnly) {
        fs::remove(folder.dir / "OUT.PRN");
        std::unique_ptr<quentaro::PrinterPort> printer =
            quentaro::openPrinterDestination("OUT.PRN", folder.dir, quentaro::Paper::Letter);
        quentaro::FakeClock clock;
        Discard discard;
        std::ostream documents(&discard);
        std::ostringstream errors;
        const auto start = std::chrono::steady_clock::now();
        const int status = quentaro::runBatchPrint({}, 1, *printer, clock, folder.dir, errors,
                                                   quentaro::programBatchOperations(), documents,
                                                   false, unmailedOnly);
        const double time = seconds(std::chrono::steady_clock::now() - start);
        if (status != 0) {
            std::fprintf(stderr, "print status %d: %s\n", status, errors.str().c_str());
            std::exit(1);
        }
        return time;
    };
    run(false);
    // Taken in pairs, each pair's ratio: the load of a shared machine moves both alike.
    std::vector<double> prints, unmailedPrints, ratios;
    for (int round = 0; round < 3 * rounds; ++round) {
        prints.push_back(run(false));
        unmailedPrints.push_back(run(true));
        ratios.push_back(unmailedPrints.back() / prints.back());
    }
    std::printf(
        "--print of 1,000 statements to a file, and --print --unmailed with a MAIL.LOG of "
        "%zu bytes (12,000 lines), medians of %d pairs:\n",
        log.size(), 3 * rounds);
    std::printf(
        "  --print %.1f ms, --print --unmailed %.1f ms: %.2fx (the pairs' ratios %.2f to "
        "%.2fx)\n",
        median(prints) * 1e3, median(unmailedPrints) * 1e3, median(ratios),
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()));
    fs::remove_all(folder.dir);
}

// The close of 1,000 statements with --as-of and without it (its archive month then read from
// the statements' lines in a pass of its own), each on the folder as it was, on the disk.
void closes(const fs::path& base, int rounds) {
    const Folder folder = makeFolder(base, 1000, 0);
    const fs::path original = folder.dir.string() + ".original";
    fs::copy(folder.dir, original, fs::copy_options::recursive);
    const auto run = [&](bool asOf) {
        fs::remove_all(folder.dir);
        fs::copy(original, folder.dir, fs::copy_options::recursive);
        ::sync();
        quentaro::FakeClock clock;
        quentaro::CloseMonthOptions options;
        if (asOf) {
            options.asOf = kAsOf;
        }
        Discard discard;
        std::ostream out(&discard);
        std::ostringstream errors;
        const auto start = std::chrono::steady_clock::now();
        const int status = quentaro::runCloseMonth(options, clock, folder.dir, out, errors);
        const double time = seconds(std::chrono::steady_clock::now() - start);
        if (status != 0 || !fs::exists(folder.dir / "archive" / "2027-01")) {
            std::fprintf(stderr, "close status %d: %s\n", status, errors.str().c_str());
            std::exit(1);
        }
        return time;
    };
    std::vector<double> given, read;
    for (int round = 0; round < rounds; ++round) {
        given.push_back(run(true));
        read.push_back(run(false));
    }
    std::printf(
        "--close-month of 1,000 statements, median of %d: with --as-of %.1f ms, the month "
        "read from the lines %.1f ms (%.2fx)\n",
        rounds, median(given) * 1e3, median(read) * 1e3, median(read) / median(given));
    fs::remove_all(folder.dir);
    fs::remove_all(original);
}

}  // namespace

int main(int argc, char** argv) {
    const quentaro::bench::FolderBenchArguments arguments =
        quentaro::bench::readFolderBenchArguments(argc, argv, {1, 6, 12, 24});
    summaries(arguments.base, arguments.rounds, arguments.sizes);
    unmailed(arguments.base, arguments.rounds);
    closes(arguments.base, arguments.rounds);
    return 0;
}
