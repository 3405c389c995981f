// --import of a month's rows: 20,000 rows into 1,000 statements that the close has started
// afresh (20 rows each, in a folder with as many other files), against the bare file work that
// any import safe against a crash must do with nothing of the program (each statement read, its
// new bytes, made beforehand, written into a new file, one syncfs, the renames and the folder's
// sync), and against the same with the log's lines written and synced before the renames. Also
// the same import run again (every row already imported, nothing written), and the peak memory
// of the program for the import; with --large, the time and peak memory of the program for a
// CSV of 1,000,000 rows that name a missing statement.
//
//   import_bench [--base FOLDER] [--rounds N] [--large] [STATEMENTS...]   (default: 1000)
//   import_bench --make FOLDER [STATEMENTS]   the folder alone, nothing measured: the statements
//                                             as the close left them, ROWS.CSV and the other
//                                             files, for `quentaro --import ROWS.CSV` in it
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/import_lines.h"
#include "bench_data.h"
#include "model/balance.h"
#include "storage/statement_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quentaro::Statement;
using quentaro::bench::median;
using quentaro::bench::seconds;
using quentaro::bench::statementFileName;
using quentaro::bench::write;

constexpr int kRowsEach = 20;

// Statement n as the close leaves it: its customer, its balance carried, no lines.
Statement closedStatement(int n) {
    Statement s = quentaro::bench::statementNumber(n, kRowsEach);
    quentaro::clearLinesKeepingCustomer(s, quentaro::closingBalance(s));
    return s;
}

// Row i (from 1) of statement n as the CSV gives it and as the statement stores it.
quentaro::TransactionLine rowLine(int n, int i) {
    char date[16];
    std::snprintf(date, sizeof date, "04/%02d/89", i);
    return quentaro::TransactionLine{
        date, std::to_string(n * kRowsEach + i), "APRIL WIDGETS " + std::to_string(i), 12.5 + i, 0,
        0};
}

std::string csvOfRows(int count) {
    std::string rows = "File,Date,Invoice,Description,Charge,Credit\r\n";
    for (int n = 0; n < count; ++n) {
        for (int i = 1; i <= kRowsEach; ++i) {
            const quentaro::TransactionLine line = rowLine(n, i);
            char charge[32];
            std::snprintf(charge, sizeof charge, "%.2f", line.lineCharge);
            rows += statementFileName(n) + "," + line.lineDate + "," + line.lineInvoice + "," +
                    line.lineDescription + "," + charge + ",\r\n";
        }
    }
    return rows;
}

// The log's lines of the rows, as the import writes them.
std::string logOfRows(int count) {
    std::string log;
    for (int n = 0; n < count; ++n) {
        for (int i = 1; i <= kRowsEach; ++i) {
            const quentaro::TransactionLine line = rowLine(n, i);
            log += "1989-04-30 10:15:02 +0000\t" + statementFileName(n) + "\t" + line.lineDate +
                   "\t" + line.lineInvoice + "\t" + line.lineDescription + "\t" +
                   std::to_string(int(line.lineCharge * 100)) + "\t0\n";
        }
    }
    return log;
}

struct Folder {
    fs::path dir;
    int count = 0;
};

Folder makeFolderAt(const fs::path& dir, int count) {
    Folder folder{dir, count};
    fs::create_directories(folder.dir);
    for (int n = 0; n < count; ++n) {
        const std::string stem = std::to_string(n);
        write(folder.dir / ("NOTES" + stem + ".TXT"), "Call customer " + stem + "\n");
    }
    write(folder.dir / "ROWS.CSV", csvOfRows(count));
    return folder;
}

Folder makeFolder(const fs::path& base, int count) {
    return makeFolderAt(base / ("quentaro-import-bench-" + std::to_string(::getpid()) + "-" +
                                std::to_string(count)),
                        count);
}

// The folder's statements as the close left them, and no log.
void reset(const Folder& folder) {
    for (int n = 0; n < folder.count; ++n) {
        write(folder.dir / statementFileName(n), quentaro::statementFileBytes(closedStatement(n)));
    }
    fs::remove(folder.dir / "IMPORT.LOG");
    ::sync();
}

int import(const Folder& folder, const char* csv = "ROWS.CSV") {
    std::ostringstream out, errors;
    quentaro::SystemClock clock;
    return quentaro::runImport(quentaro::ImportOptions{csv, false}, clock, folder.dir, out, errors);
}

double timed(const std::function<int()>& run, const char* what) {
    const auto start = Clock::now();
    const int status = run();
    if (status != 0) {
        std::fprintf(stderr, "%s failed with status %d\n", what, status);
        std::exit(1);
    }
    return seconds(Clock::now() - start);
}

// The bare file work with the log's lines appended to a new log and synced, with its folder,
// before any statement is renamed.
int bareWithLog(const Folder& folder, const std::vector<std::string>& after,
                const std::string& log) {
    quentaro::bench::writeNew(folder.dir / "IMPORT.LOG", log, true);
    quentaro::bench::syncFolderOf(folder.dir);
    return quentaro::bench::bareFileWork(folder.dir, folder.count, after, false, false);
}

void measure(const fs::path& base, int count, int rounds) {
    const Folder folder = makeFolder(base, count);
    std::vector<std::string> imported;
    for (int n = 0; n < count; ++n) {
        Statement s = closedStatement(n);
        for (int i = 1; i <= kRowsEach; ++i) {
            s.lines[i] = rowLine(n, i);
        }
        s.lineCount = kRowsEach;
        imported.push_back(quentaro::statementFileBytes(s));
    }
    const std::string log = logOfRows(count);
    std::vector<double> imports, again, bare, bareLog;
    reset(folder);
    quentaro::bench::loadAll(folder.dir, folder.count);  // the files into the page cache
    for (int round = 0; round < rounds; ++round) {
        reset(folder);
        imports.push_back(timed([&] { return import(folder); }, "the import"));
        again.push_back(timed([&] { return import(folder); }, "the import run again"));
        reset(folder);
        bare.push_back(timed(
            [&] {
                return quentaro::bench::bareFileWork(folder.dir, folder.count, imported, false,
                                                     false);
            },
            "bare"));
        reset(folder);
        bareLog.push_back(timed([&] { return bareWithLog(folder, imported, log); }, "bare"));
    }
    reset(folder);
    const double memory =
        quentaro::bench::peakMemory(QUENTARO_BINARY, folder.dir, {"--import", "ROWS.CSV"});

    const double floor = median(bare);
    const int rows = count * kRowsEach;
    std::printf("%d rows into %d statements (%d other files), median of %d rounds:\n", rows, count,
                count, rounds);
    const auto row = [&](const char* what, const std::vector<double>& times) {
        const double t = median(times);
        std::printf("  %-34s %8.1f ms  %5.2f us a row  %5.2fx the bare work\n", what, t * 1e3,
                    t * 1e6 / rows, t / floor);
    };
    row("--import", imports);
    row("--import run again (all imported)", again);
    row("the bare file work", bare);
    row("the bare file work and the log", bareLog);
    std::printf("  peak memory of --import %.1f MB\n", memory);
    fs::remove_all(folder.dir);
}

// 1,000,000 rows that name a missing statement: the program's time and peak memory, its
// messages to /dev/null.
void measureLargeCsv(const fs::path& base) {
    const fs::path dir = base / ("quentaro-import-bench-large-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string csv = "File,Date,Invoice,Description,Charge,Credit\r\n";
    for (int i = 0; i < 1000000; ++i) {
        csv += "NOPE.STA,04/01/89," + std::to_string(i % 10000000) + ",WIDGETS,12.50,\r\n";
    }
    write(dir / "MISSING.CSV", csv);
    const auto start = Clock::now();
    const double memory = quentaro::bench::peakMemory(
        QUENTARO_BINARY, dir, {"--import", "MISSING.CSV"}, quentaro::kBatchFailed, true);
    std::printf("1,000,000 rows naming a missing statement: %.1f s, peak memory %.1f MB\n",
                seconds(Clock::now() - start), memory);
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--make") {
        const int count = argc == 4 ? std::atoi(argv[3]) : 1000;
        if (count < 1) {
            std::fprintf(stderr, "import_bench: --make FOLDER [STATEMENTS]\n");
            return 2;
        }
        const Folder folder = makeFolderAt(argv[2], count);
        for (int n = 0; n < folder.count; ++n) {
            write(folder.dir / statementFileName(n),
                  quentaro::statementFileBytes(closedStatement(n)));
        }
        return 0;
    }
    bool large = false;
    std::vector<char*> words{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--large") {
            large = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    const quentaro::bench::FolderBenchArguments arguments =
        quentaro::bench::readFolderBenchArguments(int(words.size()), words.data(), {1000});
    std::printf("in %s\n", arguments.base.c_str());
    for (int count : arguments.sizes) {
        measure(arguments.base, count, arguments.rounds);
    }
    if (large) {
        measureLargeCsv(arguments.base);
    }
    return 0;
}
