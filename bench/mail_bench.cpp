// --mail to an outbox against making the same PDF documents: folders of 100 and 1,000
// statements of 20 lines under the coded letterhead, each a .eml file through the safe write
// (its PDF made in memory, the message built by GMime) against batch printing each to its own
// PDF document named {customer}-{date}; median of the rounds, in the process. The peak resident
// memory of both as whole processes of the program, for each size.
//
//   mail_bench [--base FOLDER] [--rounds N] [SIZE...]   (default: 100 1000 statements)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_print.h"
#include "batch/mail_statements.h"
#include "bench_data.h"
#include "printers/pdf_printer.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quentaro::bench::median;
using quentaro::bench::seconds;
using quentaro::bench::statementFileName;

constexpr int kLines = 20;
const quentaro::Date kToday{1989, 3, 31};

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void check(int status, const char* what) {
    if (status != 0) {
        std::fprintf(stderr, "%s failed with status %d\n", what, status);
        std::exit(1);
    }
}

struct Folder {
    fs::path dir;
    std::vector<std::string> files;
};

Folder makeFolder(const fs::path& base, int count) {
    Folder folder{
        base / ("quentaro-mail-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count)),
        {}};
    fs::remove_all(folder.dir);
    fs::create_directories(folder.dir);
    write(folder.dir / "STATESET",
          quentaro::setupFileBytes(quentaro::bench::letterheadSetup(), ""));
    std::string csv = "File,Email\r\n";
    for (int n = 0; n < count; ++n) {
        const std::string name = statementFileName(n);
        write(folder.dir / name,
              quentaro::statementFileBytes(quentaro::bench::statementNumber(n, kLines)));
        csv += name + ",customer" + std::to_string(n) + "@example.com\r\n";
        folder.files.push_back(name);
    }
    write(folder.dir / "EMAIL.CSV", csv);
    return folder;
}

double printPdfs(const Folder& folder) {
    const fs::path out = folder.dir / "pdf";
    fs::create_directories(out);
    quentaro::FakeClock clock;
    clock.date = kToday;
    std::ostringstream listed, errors;
    const auto start = Clock::now();
    {
        quentaro::PdfPrinter printer(out / "{customer}-{date}.pdf");
        check(quentaro::runBatchPrint(folder.files, 1, printer, clock, folder.dir, errors,
                                      quentaro::programBatchOperations(), listed),
              "the PDFs");
    }
    const double time = seconds(Clock::now() - start);
    fs::remove_all(out);
    return time;
}

double mailToOutbox(const Folder& folder) {
    quentaro::FakeClock clock;
    clock.date = kToday;
    quentaro::MailOptions options;
    options.files = folder.files;
    options.from = "ACME Billing <billing@example.com>";
    options.outbox = "outbox";
    std::ostringstream out, errors;
    const auto start = Clock::now();
    check(quentaro::runMail(options, clock, folder.dir, out, errors), "the mail");
    const double time = seconds(Clock::now() - start);
    fs::remove_all(folder.dir / "outbox");
    return time;
}

double peakMemory(const Folder& folder, std::vector<std::string> words, const char* what) {
    words.insert(words.end(), folder.files.begin(), folder.files.end());
    const double megabytes = quentaro::bench::peakMemory(QUENTARO_BINARY, folder.dir, words);
    check(megabytes < 0 ? 1 : 0, what);
    return megabytes;
}

void measure(const fs::path& base, int count, int rounds) {
    const Folder folder = makeFolder(base, count);
    printPdfs(folder);  // the files into the page cache
    std::vector<double> pdfs, mails;
    for (int round = 0; round < rounds; ++round) {
        pdfs.push_back(printPdfs(folder));
        mails.push_back(mailToOutbox(folder));
    }
    fs::create_directories(folder.dir / "pdf");
    const double pdfMemory = peakMemory(
        folder, {"--printer", "pdf/{customer}-{date}.pdf", "--print"}, "the PDFs as a process");
    fs::remove_all(folder.dir / "pdf");
    const double mailMemory =
        peakMemory(folder, {"--from", "billing@example.com", "--outbox", "outbox", "--mail"},
                   "the mail as a process");
    const double pdf = median(pdfs);
    const double mail = median(mails);
    std::printf("%d statements of %d lines, median of %d rounds:\n", count, kLines, rounds);
    std::printf("  PDF documents          %8.1f ms  %6.2f ms a statement  peak memory %5.1f MB\n",
                pdf * 1e3, pdf * 1e3 / count, pdfMemory);
    std::printf(
        "  --mail to an outbox    %8.1f ms  %6.2f ms a statement  peak memory %5.1f MB  "
        "%4.2fx\n",
        mail * 1e3, mail * 1e3 / count, mailMemory, mail / pdf);
    fs::remove_all(folder.dir);
}

}  // namespace

int main(int argc, char** argv) {
    const quentaro::bench::FolderBenchArguments arguments =
        quentaro::bench::readFolderBenchArguments(argc, argv, {100, 1000});
    std::printf("in %s\n", arguments.base.c_str());
    for (int count : arguments.sizes) {
        measure(arguments.base, count, arguments.rounds);
    }
    return 0;
}
