// Printing to a PDF destination: month-end batch printing of 100 and 1,000 statements (the
// time of each document, the first against the thousandth), and the peak memory of one print
// command of 1,000 and of 100,000 copies, each measured in a process of its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/batch_print.h"
#include "bench_data.h"
#include "model/app.h"
#include "printers/pdf_printer.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace {

namespace fs = std::filesystem;
using quentaro::SetupRecord;
using quentaro::Statement;
using quentaro::bench::fullStatement;
using quentaro::bench::letterheadSetup;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A stream that notes the moment each line (a document's name) is written.
class Moments : public std::streambuf {
  public:
    std::vector<Clock::time_point> lines;

  protected:
    int overflow(int c) override {
        if (c == '\n') {
            lines.push_back(Clock::now());
        }
        return c;
    }
};

// A working folder with the setup and `files` statement files, and an empty out/.
fs::path makeFolder(const std::string& name, int files) {
    const fs::path dir = fs::temp_directory_path() /
                         ("quentaro-pdfbench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    std::ofstream(dir / quentaro::kSetupFileName, std::ios::binary)
        << quentaro::setupFileBytes(letterheadSetup(), "");
    for (int i = 1; i <= files; ++i) {
        quentaro::writeStatementFile(dir, "S" + std::to_string(i) + ".STA",
                                     fullStatement("CUSTOMER NUMBER " + std::to_string(i)));
    }
    return dir;
}

// quentaro --print S1.STA ... --printer out/{customer}-{date}.pdf in the folder.
void batch(int files) {
    const fs::path dir = makeFolder("batch" + std::to_string(files), files);
    std::vector<std::string> args;
    for (int i = 1; i <= files; ++i) {
        args.push_back("S" + std::to_string(i) + ".STA");
    }
    quentaro::FakeClock clock;
    Moments moments;
    std::ostream documents(&moments);
    std::ostringstream errors;
    const auto start = Clock::now();
    int status = 0;
    {
        quentaro::PdfPrinter printer(dir / "out" / "{customer}-{date}.pdf");
        status = quentaro::runBatchPrint(args, 1, printer, clock, dir, errors,
                                         quentaro::programBatchOperations(), documents);
    }
    const double total = seconds(Clock::now() - start);
    if (status != 0 || int(moments.lines.size()) != files) {
        std::fprintf(stderr, "batch failed: %s\n", errors.str().c_str());
        std::exit(1);
    }
    std::vector<double> each;
    Clock::time_point before = start;
    for (const Clock::time_point& made : moments.lines) {
        each.push_back(seconds(made - before));
        before = made;
    }
    const std::size_t window = std::min<std::size_t>(100, each.size());
    const std::vector<double> first(each.begin(), each.begin() + long(window));
    const std::vector<double> last(each.end() - long(window), each.end());
    std::printf(
        "batch of %5d statements: %7.2f s, %6.2f ms a document; the first %zu %6.2f ms, "
        "the last %zu %6.2f ms (medians); document 1 %6.2f ms, document %d %6.2f ms\n",
        files, total, total / files * 1e3, window, median(first) * 1e3, window, median(last) * 1e3,
        each.front() * 1e3, files, each.back() * 1e3);
    if (std::getenv("PDF_BENCH_DECILES") != nullptr) {
        for (std::size_t d = 0; d < 10 && each.size() >= 10; ++d) {
            const std::size_t n = each.size() / 10;
            std::vector<double> part(each.begin() + long(d * n), each.begin() + long((d + 1) * n));
            std::printf("  documents %4zu-%4zu: %6.2f ms median\n", d * n + 1, (d + 1) * n,
                        median(part) * 1e3);
        }
    }
    fs::remove_all(dir);
}

// One print command of `copies` copies in a child process; its peak resident memory.
void peakMemory(int copies) {
    const fs::path dir = makeFolder("copies" + std::to_string(copies), 1);
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        quentaro::FakeClock clock;
        std::ostringstream documents, errors;
        quentaro::PdfPrinter printer(dir / "out" / "M.pdf");
        const int status =
            quentaro::runBatchPrint({"S1.STA"}, float(copies), printer, clock, dir, errors,
                                    quentaro::programBatchOperations(), documents);
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double total = seconds(Clock::now() - start);
    int documents = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "out")) {
        ++documents;
    }
    std::printf("%6d copies: %4d documents, %7.2f s, peak resident memory %6.1f MB\n", copies,
                documents, total, double(usage.ru_maxrss) / 1024);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the print of %d copies failed\n", copies);
        std::exit(1);
    }
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    peakMemory(1000);
    peakMemory(quick ? 10000 : 100000);
    batch(100);
    batch(1000);
    return 0;
}
