// Printing a full 36-line statement with the coded letterhead and a four-line disclaimer to a
// file, 1 to 10,000 copies, against one write() of the bytes that the run made:
//   print_bench [QUENTARO_BINARY [pipes | files DIR]]
// pipes: the printer command alone; files DIR: FULL.STA and STATESET written into DIR and
// nothing measured, for timing whole processes of the program with another tool.
// In process, the print run is the program's own (printStatement on a channel to the file
// destination, then the end of the job: the last write and the close). As whole processes,
// `quentaro --print FULL.STA --copies N` less `--copies 1` for 3,000 and 10,000 copies, against
// one write of the bytes the further copies added. Then the printer command `|cat >/dev/null`:
// the run to the command's end against the same bytes written into a pipe to the same command,
// each less its one-copy run (the command's start), in the process; and as whole processes,
// `quentaro --print FULL.STA --copies N --printer "|cat >/dev/null"` against the shell's
// `cat OUT.PRN | cat >/dev/null` of the bytes that print makes. Medians; every figure of a
// table comes from rounds taken in turn. QUENTARO_BINARY may be named relative to the current
// folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "model/app.h"
#include "print/printer_channel.h"
#include "print/statement_print.h"
#include "printers/printer_destination.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quentaro::PrintState;
using quentaro::SetupRecord;
using quentaro::Statement;
using quentaro::bench::fullStatement;
using quentaro::bench::letterheadSetup;
using quentaro::bench::startIn;
using Clock = std::chrono::steady_clock;

constexpr int kCounts[] = {1, 10, 100, 1000, 10000};

int roundsFor(int copies) {
    return copies >= 10000 ? 7 : copies >= 1000 ? 15 : 31;
}

// As whole processes, only where the further copies cost well more than the start of a process
// varies: on a shared machine a process's start takes 3 to 8 ms of processor time, and the
// median of a run moves by up to a millisecond with the load, which is most of what 1,000
// copies add. The pairs are enough that two runs agree within a few per cent (20 % at most).
constexpr int kWholeCounts[] = {3000, 10000};

int wholePairsFor(int copies) {
    return copies >= 10000 ? 61 : 301;
}

// The print run's key poll finds no key.
class NoKeys : public quentaro::Terminal {
  public:
    std::string readKey(const quentaro::TextScreen&, int) override { return {}; }
    void beep() override {}
    void pause(const quentaro::TextScreen&, double) override {}
};

// The folder the runs print in; removed also when the benchmark gives up.
fs::path benchDir;

[[noreturn]] void giveUp(const char* why) {
    std::fprintf(stderr, "print_bench: %s\n", why);
    std::error_code ignored;
    fs::remove_all(benchDir, ignored);
    std::exit(1);
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

struct RunTimes {
    double all = 0;     // from the first byte made to the file closed
    double endJob = 0;  // of which the end of the job: the last write and the close
};

// The program's print run of `copies` copies to the file destination BENCH.PRN (or another
// destination).
RunTimes printRun(const fs::path& dir, int copies, const std::string& destination = "BENCH.PRN") {
    if (!destination.starts_with("|")) {
        fs::remove(dir / destination);
    }
    NoKeys keys;
    quentaro::SystemClock clock;
    auto port = quentaro::openPrinterDestination(destination, dir);
    quentaro::App app(keys, clock, *port, dir);
    app.statement = fullStatement();
    app.setup = letterheadSetup();
    app.print.copiesRequested = float(copies);
    auto start = Clock::now();
    port->beginDocument(app.setup);
    quentaro::PrinterChannel channel(*port);
    quentaro::printStatement(app, channel);
    channel.flush();
    auto made = Clock::now();
    port->endJob();
    port->endDocument();
    auto end = Clock::now();
    return {seconds(end - start), seconds(end - made)};
}

// A port that takes many lines as the file does, and drops them: the bytes are made and
// collected, no file is written.
class NullPort : public quentaro::PrinterPort {
  public:
    std::size_t bytes = 0;
    void write(std::string_view data) override { bytes += data.size(); }
    void writeGathered(std::span<const std::string_view> pieces) override {
        for (std::string_view piece : pieces) {
            bytes += piece.size();
        }
    }
    bool takesManyLines() const override { return true; }
};

double madeOnly(int copies) {
    NoKeys keys;
    quentaro::SystemClock clock;
    NullPort port;
    quentaro::App app(keys, clock, port, ".");
    app.statement = fullStatement();
    app.setup = letterheadSetup();
    app.print.copiesRequested = float(copies);
    auto start = Clock::now();
    quentaro::PrinterChannel channel(port);
    quentaro::printStatement(app, channel);
    channel.flush();
    return seconds(Clock::now() - start);
}

// Every copy made afresh, as before the copies of a run shared their lines: a CopyRun of its
// own for each copy.
double afreshRun(const fs::path& dir, int copies) {
    fs::remove(dir / "AFRESH.PRN");
    Statement statement = fullStatement();
    SetupRecord setup = letterheadSetup();
    auto port = quentaro::openPrinterDestination("AFRESH.PRN", dir);
    auto start = Clock::now();
    quentaro::PrinterChannel channel(*port);
    PrintState print;
    print.copiesRequested = float(copies);
    const std::string date = quentaro::formatDate(quentaro::SystemClock().today());
    for (int copy = 1; copy <= copies; ++copy) {
        print.copyNumber = float(copy);
        quentaro::CopyRun(statement, setup).printCopy(channel, print, date, [] { return false; });
    }
    channel.flush();
    port->endJob();
    return seconds(Clock::now() - start);
}

// The program's print run of `copies` copies to the printer command `cat >/dev/null`, from the
// first byte made to the command's end.
double pipeRun(const fs::path& dir, int copies) {
    return printRun(dir, copies, "|cat >/dev/null").all;
}

// The same command started as the printer starts it (sh -c, its input a pipe), the bytes
// written into the pipe with one blocking write(), to the command's end.
double catRun(const std::string& bytes) {
    auto start = Clock::now();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        giveUp("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    std::string shell = "sh", option = "-c", command = "cat >/dev/null";
    char* argv[] = {shell.data(), option.data(), command.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ) != 0) {
        giveUp("cannot start cat");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t n = ::write(fds[1], rest.data(), rest.size());
        if (n <= 0) {
            giveUp("the write to cat failed");
        }
        rest.remove_prefix(std::size_t(n));
    }
    ::close(fds[1]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        giveUp("cat failed");
    }
    return seconds(Clock::now() - start);
}

void pipes(const fs::path& dir) {
    std::printf(
        "\nA printer command: the print run of N copies to `|cat >/dev/null` (to the command's\n"
        "end) against the same bytes written into a pipe to the same command; the added copies\n"
        "less the one-copy run of each (the command's start). Wall time, medians of rounds taken\n"
        "in turn.\n\n");
    std::printf("%7s %11s %10s %10s %14s %14s %7s\n", "copies", "bytes", "print ms", "cat ms",
                "added print ms", "added cat ms", "ratio");
    printRun(dir, 1);
    const std::string one = readAll(dir / "BENCH.PRN");
    std::vector<double> allPrintOne, allCatOne;
    for (int copies : {1000, 10000}) {
        printRun(dir, copies);
        const std::string bytes = readAll(dir / "BENCH.PRN");
        std::vector<double> print, cat, printOne, catOne, addedPrint, addedCat;
        for (int round = 0; round < roundsFor(copies); ++round) {
            printOne.push_back(pipeRun(dir, 1));
            catOne.push_back(catRun(one));
            print.push_back(pipeRun(dir, copies));
            cat.push_back(catRun(bytes));
            addedPrint.push_back(print.back() - printOne.back());
            addedCat.push_back(cat.back() - catOne.back());
        }
        allPrintOne.insert(allPrintOne.end(), printOne.begin(), printOne.end());
        allCatOne.insert(allCatOne.end(), catOne.begin(), catOne.end());
        std::printf("%7d %11zu %10.3f %10.3f %14.3f %14.3f %6.2fx\n", copies, bytes.size(),
                    median(print) * 1e3, median(cat) * 1e3, median(addedPrint) * 1e3,
                    median(addedCat) * 1e3, median(addedPrint) / median(addedCat));
    }
    std::printf(
        "\nOne copy: the print run %.3f ms, the bytes through cat %.3f ms (mostly the start of\n"
        "the command). added ms: the medians of the differences of rounds taken in pairs.\n",
        median(allPrintOne) * 1e3, median(allCatOne) * 1e3);
}

// Open, one write() of all the bytes, close: the wall time, or with `processorTime` the
// processor time this thread took for it, as the whole processes are measured.
double oneWrite(const fs::path& path, const std::string& bytes, bool processorTime = false) {
    fs::remove(path);
    auto threadTime = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    const double startCpu = threadTime();
    auto start = Clock::now();
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        giveUp("the one write failed");
    }
    ::close(fd);
    return processorTime ? threadTime() - startCpu : seconds(Clock::now() - start);
}

struct ProcessTimes {
    double wall = 0;       // from the start to the end reaped
    double processor = 0;  // user and system, of the process and the children it waited for
};

// Runs words[0] in dir with the words and waits for it, its standard output to /dev/null.
ProcessTimes runProcess(const fs::path& dir, const std::vector<std::string>& words) {
    const auto start = Clock::now();
    const pid_t pid = startIn(dir, words, true);
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        giveUp("a whole process failed");
    }
    auto time = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(Clock::now() - start), time(usage.ru_utime) + time(usage.ru_stime)};
}

std::vector<std::string> printWords(const std::string& binary, int copies,
                                    const std::string& printer) {
    return {binary,      "--print", "FULL.STA", "--copies", std::to_string(copies),
            "--printer", printer};
}

// Runs the program in dir and waits for it; returns the processor time it took (user and
// system): on a shared machine its wall time mostly tells how long it waited for a processor.
double runProgram(const std::string& binary, const fs::path& dir, int copies) {
    fs::remove(dir / "OUT.PRN");
    return runProcess(dir, printWords(binary, copies, "OUT.PRN")).processor;
}

void inProcess(const fs::path& dir) {
    std::printf(
        "In process: the program's print run of N copies to a file destination against open,\n"
        "one write() of the whole file that run made, close. Medians of rounds taken in turn.\n\n");
    std::printf("%7s %10s %10s %10s %10s %10s %7s %10s %10s\n", "copies", "bytes", "print ms",
                "endJob ms", "made ms", "write ms", "ratio", "print ns/B", "write ns/B");
    for (int copies : kCounts) {
        printRun(dir, copies);
        const std::string bytes = readAll(dir / "BENCH.PRN");
        std::vector<double> all, endJob, made, written;
        for (int round = 0; round < roundsFor(copies); ++round) {
            RunTimes run = printRun(dir, copies);
            all.push_back(run.all);
            endJob.push_back(run.endJob);
            written.push_back(oneWrite(dir / "ONE.PRN", bytes));
            made.push_back(madeOnly(copies));
        }
        if (readAll(dir / "BENCH.PRN") != bytes || readAll(dir / "ONE.PRN") != bytes) {
            giveUp("the runs made different bytes");
        }
        double perByte = 1e9 / double(bytes.size());
        std::printf("%7d %10zu %10.3f %10.3f %10.3f %10.3f %6.2fx %10.3f %10.3f\n", copies,
                    bytes.size(), median(all) * 1e3, median(endJob) * 1e3, median(made) * 1e3,
                    median(written) * 1e3, median(all) / median(written), median(all) * perByte,
                    median(written) * perByte);
    }
    std::printf(
        "\nprint ms: the whole run, from the first byte made to the file closed (the file is\n"
        "opened at the first line and written in pieces of 256 KiB); endJob ms: of that, the\n"
        "end of the job, the last write and the close; made ms: the same run to a port that\n"
        "drops the bytes (making and collecting them, no file); write ms: open, one write() of\n"
        "the same bytes, close; ratio: print ms against write ms; ns/B: per byte.\n");
}

void afresh(const fs::path& dir) {
    constexpr int kCopies = 1000;
    std::vector<double> shared, made, written;
    printRun(dir, kCopies);
    const std::string bytes = readAll(dir / "BENCH.PRN");
    for (int round = 0; round < roundsFor(kCopies); ++round) {
        shared.push_back(printRun(dir, kCopies).all);
        made.push_back(afreshRun(dir, kCopies));
        written.push_back(oneWrite(dir / "ONE.PRN", bytes));
    }
    if (readAll(dir / "AFRESH.PRN") != bytes) {
        giveUp("the copies made afresh differ");
    }
    std::printf(
        "\n1000 copies, every copy made afresh (a CopyRun for each copy): %.3f ms; the print\n"
        "run, which makes what repeats once: %.3f ms; one write: %.3f ms.\n",
        median(made) * 1e3, median(shared) * 1e3, median(written) * 1e3);
}

// The statement and the setup the whole processes print: FULL.STA and STATESET.
void writeProgramFiles(const fs::path& dir) {
    quentaro::writeStatementFile(dir, "FULL.STA", fullStatement());
    std::ofstream(dir / "STATESET", std::ios::binary)
        << quentaro::setupFileBytes(letterheadSetup(), fullStatement().commentLine);
}

void wholeProcesses(const std::string& binary, const fs::path& dir) {
    writeProgramFiles(dir);
    std::printf(
        "\nWhole processes: `quentaro --print FULL.STA --copies N --printer OUT.PRN` less the\n"
        "same with --copies 1 (start, setup and statement read, one copy, exit), in processor\n"
        "time (user and system), against open, one write(), close of the bytes the further\n"
        "copies added. Medians of %d and %d rounds taken in turn (fewer copies add less than\n"
        "the start of a process varies).\n\n",
        wholePairsFor(kWholeCounts[0]), wholePairsFor(kWholeCounts[1]));
    std::printf("%7s %11s %12s %12s %10s %10s %7s\n", "copies", "added bytes", "N copies ms",
                "1 copy ms", "added ms", "write ms", "ratio");
    runProgram(binary, dir, 1);
    const std::string one = readAll(dir / "OUT.PRN");
    for (int copies : kWholeCounts) {
        runProgram(binary, dir, copies);
        const std::string added = readAll(dir / "OUT.PRN").substr(one.size());
        std::vector<double> many, single, extra, written, ratios;
        for (int pair = 0; pair < wholePairsFor(copies); ++pair) {
            single.push_back(runProgram(binary, dir, 1));
            many.push_back(runProgram(binary, dir, copies));
            extra.push_back(many.back() - single.back());
            written.push_back(oneWrite(dir / "ONE.PRN", added, true));
            ratios.push_back(extra.back() / written.back());
        }
        std::printf("%7d %11zu %12.3f %12.3f %10.3f %10.3f %6.2fx\n", copies, added.size(),
                    median(many) * 1e3, median(single) * 1e3, median(extra) * 1e3,
                    median(written) * 1e3, median(ratios));
    }
    std::printf(
        "\nadded ms: the median of the differences of runs taken in pairs; write ms: the\n"
        "processor time of open, write() and close here, one with each pair; ratio: the\n"
        "median of each pair's added time over its write (what the load does to a pair\n"
        "does it to both).\n");
}

// As whole processes, as a user would time them from the shell: the program printing N copies
// to `|cat >/dev/null` against the shell's `cat OUT.PRN | cat >/dev/null` of the bytes that
// print makes, wall time from the start to the last process reaped, in pairs; and the same
// less the one-copy run of each (the start of the program or of the shell, and of the command).
void wholePipes(const std::string& binary, const fs::path& dir) {
    writeProgramFiles(dir);
    std::printf(
        "\nWhole processes: `quentaro --print FULL.STA --copies N --printer \"|cat >/dev/null\"`\n"
        "against `sh -c \"cat OUT.PRN | cat >/dev/null\"` of the bytes the same print makes to\n"
        "OUT.PRN; wall time, to the last process reaped. Medians of rounds taken in pairs;\n"
        "ratio: the median of each pair's ratio; added: less the one-copy run of each.\n\n");
    std::printf("%7s %10s %10s %7s %14s %14s %7s\n", "copies", "print ms", "cat ms", "ratio",
                "added print ms", "added cat ms", "ratio");
    const std::vector<std::string> cat = {"/bin/sh", "-c", "cat OUT.PRN | cat >/dev/null"};
    const std::vector<std::string> catOne = {"/bin/sh", "-c", "cat ONE.PRN | cat >/dev/null"};
    fs::remove(dir / "ONE.PRN");
    runProcess(dir, printWords(binary, 1, "ONE.PRN"));
    for (int copies : {1000, 10000}) {
        fs::remove(dir / "OUT.PRN");
        runProcess(dir, printWords(binary, copies, "OUT.PRN"));
        std::vector<double> print, viaCat, ratios, addedPrint, addedCat, addedRatios;
        const int pairs = copies >= 10000 ? 31 : 61;
        for (int pair = 0; pair < pairs; ++pair) {
            const double printOne = runProcess(dir, printWords(binary, 1, "|cat >/dev/null")).wall;
            const double catOneTime = runProcess(dir, catOne).wall;
            print.push_back(runProcess(dir, printWords(binary, copies, "|cat >/dev/null")).wall);
            viaCat.push_back(runProcess(dir, cat).wall);
            ratios.push_back(print.back() / viaCat.back());
            addedPrint.push_back(print.back() - printOne);
            addedCat.push_back(viaCat.back() - catOneTime);
            addedRatios.push_back(addedPrint.back() / addedCat.back());
        }
        std::printf("%7d %10.3f %10.3f %6.2fx %14.3f %14.3f %6.2fx\n", copies, median(print) * 1e3,
                    median(viaCat) * 1e3, median(ratios), median(addedPrint) * 1e3,
                    median(addedCat) * 1e3, median(addedRatios));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The runs start in a folder of their own: a binary named relative to here is made absolute.
    std::error_code error;
    const std::string binary = fs::absolute(argc > 1 ? argv[1] : QUENTARO_BINARY, error).string();
    if (error || ::access(binary.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "print_bench: %s is not a program that can be run\n", binary.c_str());
        return 1;
    }
    const std::string part = argc > 2 ? argv[2] : "";
    if (part == "files") {
        if (argc != 4) {
            std::fprintf(stderr, "print_bench: files DIR\n");
            return 2;
        }
        fs::create_directories(argv[3]);
        writeProgramFiles(argv[3]);
        return 0;
    }
    const quentaro::TempDir folder("print-bench");
    const fs::path& dir = folder.path();
    benchDir = dir;
    if (part != "pipes") {
        inProcess(dir);
        afresh(dir);
        wholeProcesses(binary, dir);
    }
    pipes(dir);
    wholePipes(binary, dir);
    return 0;
}
