// The month-end commands on a folder of statements of 20 lines each and as many other files
// (notes, printed bytes, spreadsheets): the summary of the folder, the close of the month and
// the import of one row for every statement, against loading every statement file once with
// the program's own load. Each size in a folder of its own; the peak resident memory of each
// command as a whole process of the program. Besides, the bare file work that any close and
// import safe against a crash must do, with nothing of the program: each statement read, its
// new bytes (made beforehand) written into new files, the files made durable, renamed into
// place and their folders synced; once with one syncfs for all the new files, as the program
// does, and once with a sync of each file, as it did before. Every command starts with the
// folder's files on the disk (a sync after each reset, outside the times).
//
//   month_end_bench [--base FOLDER] [--rounds N] [SIZE...]   (default: 250 1000 statements)
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/close_month.h"
#include "batch/import_lines.h"
#include "batch/summary.h"
#include "bench_data.h"
#include "model/balance.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quentaro::Statement;
using quentaro::bench::median;
using quentaro::bench::seconds;
using quentaro::bench::statementFileName;
using quentaro::bench::write;

constexpr int kLines = 20;
const quentaro::Date kAsOf{1989, 3, 31};

// A folder of `count` statements and `count` other files; the statements as `bytesOf` gives them.
struct Folder {
    fs::path dir;
    int count = 0;

    void writeStatements(const std::function<std::string(int)>& bytesOf) const {
        for (int n = 0; n < count; ++n) {
            write(dir / statementFileName(n), bytesOf(n));
        }
    }
};

Folder makeFolder(const fs::path& base, int count) {
    Folder folder{base / ("quentaro-month-end-bench-" + std::to_string(::getpid()) + "-" +
                          std::to_string(count)),
                  count};
    fs::create_directories(folder.dir);
    folder.writeStatements([](int n) {
        return quentaro::statementFileBytes(quentaro::bench::statementNumber(n, kLines));
    });
    const std::string printed =
        "\r\n\r\nTO:    CUSTOMER NUMBER 1\r\n" + std::string(1500, ' ') + "\r\n";
    std::string sheet = "\"File\",\"Customer\",\"Lines\"\r\n";
    for (int i = 0; i < 40; ++i) {
        sheet += "\"S00001.STA\",\"CUSTOMER NUMBER 1\",20\r\n";
    }
    for (int n = 0; n < count; ++n) {
        const std::string stem = std::to_string(n);
        switch (n % 3) {
            case 0:
                write(folder.dir / ("NOTES" + stem + ".TXT"), "Call customer " + stem + "\n");
                break;
            case 1:
                write(folder.dir / ("OUT" + stem + ".PRN"), printed);
                break;
            default:
                write(folder.dir / ("SHEET" + stem + ".CSV"), sheet);
        }
    }
    return folder;
}

// Standard output as the program writes it to a terminal or a pipe: nothing kept.
class Discard : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Output {
    Discard discard;
    std::ostream out{&discard};
    std::ostringstream errors;
};

int summary(const Folder& folder) {
    quentaro::FakeClock clock;
    quentaro::SummaryOptions options;
    options.asOf = kAsOf;
    Output output;
    return quentaro::runSummary(options, clock, folder.dir, output.out, output.errors);
}

int closeMonth(const Folder& folder) {
    quentaro::FakeClock clock;
    quentaro::CloseMonthOptions options;
    options.asOf = kAsOf;
    Output output;
    return quentaro::runCloseMonth(options, clock, folder.dir, output.out, output.errors);
}

int import(const Folder& folder) {
    std::ostringstream out, errors;
    quentaro::SystemClock clock;
    return quentaro::runImport(quentaro::ImportOptions{"ROWS.CSV", false}, clock, folder.dir, out,
                               errors);
}

void check(int status, const char* what) {
    if (status != 0) {
        std::fprintf(stderr, "%s failed with status %d\n", what, status);
        std::exit(1);
    }
}

double timed(const std::function<int()>& run, const char* what) {
    const auto start = Clock::now();
    check(run(), what);
    return seconds(Clock::now() - start);
}

double peakMemory(const Folder& folder, const std::vector<std::string>& words, const char* what) {
    const double megabytes = quentaro::bench::peakMemory(QUENTARO_BINARY, folder.dir, words);
    check(megabytes < 0 ? 1 : 0, what);
    return megabytes;
}

void measure(const fs::path& base, int count, int rounds) {
    Folder folder = makeFolder(base, count);
    const auto original = [](int n) {
        return quentaro::statementFileBytes(quentaro::bench::statementNumber(n, kLines));
    };
    const auto closed = [](int n) {
        Statement s = quentaro::bench::statementNumber(n, kLines);
        quentaro::clearLinesKeepingCustomer(s, quentaro::closingBalance(s));
        return quentaro::statementFileBytes(s);
    };
    std::string rows = "File,Date,Invoice,Description,Charge,Credit\r\n";
    for (int n = 0; n < count; ++n) {
        rows += statementFileName(n) + ",04/01/89,B" + std::to_string(n % 1000) +
                ",APRIL WIDGETS,12.5,\r\n";
    }
    write(folder.dir / "ROWS.CSV", rows);

    std::vector<std::string> closedBytes, importedBytes;
    for (int n = 0; n < count; ++n) {
        closedBytes.push_back(closed(n));
        Statement s = quentaro::bench::statementNumber(n, kLines);
        quentaro::clearLinesKeepingCustomer(s, quentaro::closingBalance(s));
        s.lineCount = 1;
        s.lines[1] = quentaro::TransactionLine{"04/01/89", "B1", "APRIL WIDGETS", 12.5, 0, 0};
        importedBytes.push_back(quentaro::statementFileBytes(s));
    }
    // The folder as `bytesOf` gives its statements, without an archive, on the disk.
    const auto reset = [&](const std::function<std::string(int)>& bytesOf) {
        fs::remove_all(folder.dir / "archive");
        folder.writeStatements(bytesOf);
        ::sync();
    };

    quentaro::bench::loadAll(folder.dir, folder.count);  // the files into the page cache
    ::sync();
    std::vector<double> loads, summaries, closes, imports;
    std::vector<double> bareCloses, bareImports, eachCloses, eachImports;
    for (int round = 0; round < rounds; ++round) {
        loads.push_back(quentaro::bench::loadAll(folder.dir, folder.count));
        summaries.push_back(timed([&] { return summary(folder); }, "the summary"));
        closes.push_back(timed([&] { return closeMonth(folder); }, "the close"));
        reset(closed);
        imports.push_back(timed([&] { return import(folder); }, "the import"));
        for (const bool each : {false, true}) {
            reset(original);
            (each ? eachCloses : bareCloses)
                .push_back(timed(
                    [&] {
                        return quentaro::bench::bareFileWork(folder.dir, folder.count, closedBytes,
                                                             true, each);
                    },
                    "bare"));
            reset(closed);
            (each ? eachImports : bareImports)
                .push_back(timed(
                    [&] {
                        return quentaro::bench::bareFileWork(folder.dir, folder.count,
                                                             importedBytes, false, each);
                    },
                    "bare"));
        }
        reset(original);
    }
    const double summaryMemory =
        peakMemory(folder, {"--summary", "--as-of", "03/31/89"}, "the summary");
    const double closeMemory =
        peakMemory(folder, {"--close-month", "--as-of", "03/31/89"}, "the close");
    fs::remove_all(folder.dir / "archive");
    folder.writeStatements(closed);
    const double importMemory = peakMemory(folder, {"--import", "ROWS.CSV"}, "the import");

    const double load = median(loads);
    std::printf("%d statements of %d lines and %d other files, median of %d rounds:\n", count,
                kLines, count, rounds);
    std::printf("  load every statement once %8.1f ms  %6.1f us a statement\n", load * 1e3,
                load * 1e6 / count);
    const auto row = [&](const char* what, const std::vector<double>& times, double memory) {
        const double t = median(times);
        std::printf("  %-25s %8.1f ms  %6.1f us a statement  %5.2fx", what, t * 1e3,
                    t * 1e6 / count, t / load);
        if (memory > 0) {
            std::printf("  peak memory %5.1f MB", memory);
        }
        std::printf("\n");
    };
    row("--summary", summaries, summaryMemory);
    row("--close-month", closes, closeMemory);
    row("--import (a row each)", imports, importMemory);
    std::printf("  the bare file work, with one syncfs, and with a sync of each file:\n");
    row("close", bareCloses, 0);
    row("import", bareImports, 0);
    row("close, a sync each", eachCloses, 0);
    row("import, a sync each", eachImports, 0);
    fs::remove_all(folder.dir);
}

}  // namespace

int main(int argc, char** argv) {
    const quentaro::bench::FolderBenchArguments arguments =
        quentaro::bench::readFolderBenchArguments(argc, argv, {250, 1000});
    std::printf("in %s\n", arguments.base.c_str());
    for (int count : arguments.sizes) {
        measure(arguments.base, count, arguments.rounds);
    }
    return 0;
}
