// quentaro --summary --pdf as whole processes of the program: the report of a folder of 10,000
// statements (0 to 36 lines each) against what it stands for, the summary of the same folder
// (`--summary`, its table to /dev/null) and then `--print --one-pdf` of as many one-page
// statements as the report has pages, taken in turn, pair by pair; the time of each (wall and
// processor time, from wait4) and the ratio of each pair. Then the peak resident memory of the
// report and of the summary alone from 2,500 to 40,000 statements (/usr/bin/time), each in a
// process of its own: what the report adds, for each of its pages.
//
//   summary_report_bench [--base FOLDER] [--rounds N] [SIZE...]   (default: 10000; the memory
//                                                                  from 2500 to 40000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_data.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"

namespace {

namespace fs = std::filesystem;
using quentaro::bench::median;
using quentaro::bench::peakMemory;
using quentaro::bench::startIn;
using quentaro::bench::statementFileName;

constexpr const char* kAsOf = "04/30/89";

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder of `count` statements of 0 to 36 lines (with `printable`: 1 to 36, as --print
// prints only statements with lines; each is one page) under the letterhead setup.
fs::path makeFolder(const fs::path& dir, int count, bool printable) {
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    write(dir / quentaro::kSetupFileName,
          quentaro::setupFileBytes(quentaro::bench::letterheadSetup(), ""));
    for (int n = 0; n < count; ++n) {
        const int lines = printable ? 1 + n % quentaro::kMaxLines : n % (quentaro::kMaxLines + 1);
        write(dir / statementFileName(n),
              quentaro::statementFileBytes(quentaro::bench::statementNumber(n, lines)));
    }
    return dir;
}

// The pages of a PDF document: its page objects.
int pagesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1)) {
        pages += bytes.compare(at, 12, "/Type /Pages") == 0 ? 0 : 1;
    }
    return pages;
}

struct Times {
    double wall = 0;
    double cpu = 0;
};

// The program run in the folder with the words, its standard output to /dev/null.
Times run(const fs::path& folder, std::vector<std::string> words) {
    words.insert(words.begin(), QUENTARO_BINARY);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = startIn(folder, words, true);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not end with status 0 in %s\n", words[1].c_str(),
                     folder.c_str());
        std::exit(1);
    }
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {quentaro::bench::seconds(std::chrono::steady_clock::now() - start),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

std::vector<std::string> reportWords() {
    return {"--summary", "--as-of", kAsOf, "--pdf", "out/REPORT.pdf"};
}

// The report against the summary plus the statements' document of as many pages.
void timeAgainstItsParts(const fs::path& base, int count, int rounds) {
    const fs::path folder = makeFolder(base / "report", count, false);
    run(folder, reportWords());
    const int pages = pagesOf(folder / "out" / "REPORT.pdf");
    const fs::path printed = makeFolder(base / "printed", pages, true);
    std::vector<std::string> print{"--print"};
    for (int n = 0; n < pages; ++n) {
        print.push_back(statementFileName(n));
    }
    for (const char* word : {"--one-pdf", "--printer", "out/MONTH.pdf"}) {
        print.emplace_back(word);
    }
    std::vector<double> reportWall, reportCpu, partsWall, partsCpu, wallRatios, cpuRatios;
    run(printed, print);  // once, for the page cache
    for (int round = 0; round < rounds; ++round) {
        const Times report = run(folder, reportWords());
        const Times summary = run(folder, {"--summary", "--as-of", kAsOf});
        const Times document = run(printed, print);
        reportWall.push_back(report.wall);
        reportCpu.push_back(report.cpu);
        partsWall.push_back(summary.wall + document.wall);
        partsCpu.push_back(summary.cpu + document.cpu);
        wallRatios.push_back(report.wall / (summary.wall + document.wall));
        cpuRatios.push_back(report.cpu / (summary.cpu + document.cpu));
    }
    std::printf("%d statements, a report of %d pages (%ju bytes), %d rounds, medians:\n", count,
                pages, static_cast<std::uintmax_t>(fs::file_size(folder / "out" / "REPORT.pdf")),
                rounds);
    std::printf("  --summary --pdf:                      %7.1f ms wall, %7.1f ms cpu\n",
                median(reportWall) * 1e3, median(reportCpu) * 1e3);
    std::printf("  --summary, then --print --one-pdf of %d: %7.1f ms wall, %7.1f ms cpu\n", pages,
                median(partsWall) * 1e3, median(partsCpu) * 1e3);
    std::printf("  ratio (pair by pair):                 %7.2fx wall, %7.2fx cpu\n",
                median(wallRatios), median(cpuRatios));
    fs::remove_all(printed);
    fs::remove_all(folder);
}

// The peak memory of the report and of the summary alone, and what the report adds a page.
void memory(const fs::path& base, const std::vector<int>& counts) {
    std::printf("statements  pages  --summary --pdf  --summary  the report's part, a page\n");
    for (int count : counts) {
        const fs::path folder = makeFolder(base / "memory", count, false);
        const double report = peakMemory(QUENTARO_BINARY, folder, reportWords());
        const double summary = peakMemory(QUENTARO_BINARY, folder, {"--summary", "--as-of", kAsOf});
        const int pages = pagesOf(folder / "out" / "REPORT.pdf");
        std::printf("%10d  %5d  %12.1f MB  %6.1f MB  %8.1f KB\n", count, pages, report, summary,
                    (report - summary) * 1024 / pages);
        fs::remove_all(folder);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const quentaro::bench::FolderBenchArguments arguments =
        quentaro::bench::readFolderBenchArguments(argc, argv, {10000});
    const fs::path base =
        arguments.base / ("quentaro-summary-report-bench-" + std::to_string(::getpid()));
    for (int count : arguments.sizes) {
        timeAgainstItsParts(base, count, arguments.rounds);
    }
    memory(base, {2500, 5000, 10000, 20000, 40000});
    fs::remove_all(base);
    return 0;
}
