// The statement and setup the printing benchmarks print: a full 36-line statement under the
// coded letterhead with a four-line disclaimer; the folders of statements of the month-end
// benchmarks, and the helpers the benchmarks share.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/statement.h"
#include "storage/statement_file.h"

namespace quentaro::bench {

inline quentaro::Statement fullStatement(const std::string& customerName = "JOHN Q. PUBLIC") {
    quentaro::Statement statement;
    statement.customerName = customerName;
    statement.customerStreet = "44 ELM ROAD";
    statement.customerCity = "DECATUR, IL 62521";
    statement.balanceForward = statement.savedBalanceForward = 1234.56;
    statement.listMode = "L";
    statement.maxLines = 36;
    statement.lineCount = 36;
    for (int i = 1; i <= 36; ++i) {
        quentaro::TransactionLine& line = statement.lines[i];
        line.lineDate = "03/" + std::string(i < 10 ? "0" : "") + std::to_string(i % 28 + 1) + "/89";
        line.lineInvoice = "A" + std::to_string(1000 + i);
        line.lineDescription = "WIDGETS, BOX OF " + std::to_string(i);
        line.lineCharge = i % 3 == 2 ? 0 : 19.99 * i;
        line.lineCredit = i % 3 == 0 ? 12.345 * i : 0;
    }
    statement.commentLine = "Please pay last amount in 'Balance' column.";
    return statement;
}

inline quentaro::SetupRecord letterheadSetup() {
    quentaro::SetupRecord setup;
    setup.colorScheme = "1";
    setup.companyName = "ACME SUPPLY CO.";
    setup.companyStreet = "12 MAIN STREET";
    setup.companyCity = "SPRINGFIELD, IL 62701";
    setup.companyPhone = "(217) 555-0100";
    setup.letterheadFlag = "Y";
    setup.escBeforeExpandStart = setup.escBeforeExpandStop = "Y";
    setup.escBeforeCondenseStart = setup.escBeforeCondenseStop = "Y";
    setup.expandStartCode = 14;
    setup.expandStopCode = 20;
    setup.condenseStartCode = 15;
    setup.condenseStopCode = 18;
    setup.disclaimer1 = "All accounts are due within 30 days.";
    setup.disclaimer2 = "A charge of 1.5% a month is made on overdue balances.";
    setup.disclaimer3 = "Questions? Call us at the number above.";
    setup.disclaimer4 = "Thank you.";
    return setup;
}

inline double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The name of statement file n: S00001.STA.
inline std::string statementFileName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d.STA", n);
    return name;
}

// Statement n of a folder: `lines` lines (up to 36), charges and payments over the first
// months of 1989.
inline quentaro::Statement statementNumber(int n, int lines) {
    quentaro::Statement s;
    s.customerName = "CUSTOMER NUMBER " + std::to_string(n);
    s.customerStreet = std::to_string(n) + " ELM ROAD";
    s.customerCity = "DECATUR, IL 62521";
    s.balanceForward = s.savedBalanceForward = (n % 7) * 12.5;
    s.listMode = "L";
    s.maxLines = quentaro::kMaxLines;
    s.lineCount = lines;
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

// Statement files 0 to count - 1 of a folder loaded once each, by name, with the load of the
// program's load command: the time it took.
inline double loadAll(const std::filesystem::path& dir, int count) {
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (int n = 0; n < count; ++n) {
        quentaro::Statement s;
        quentaro::readStatementFile(dir, statementFileName(n), s);
        sum += s.balanceForward;
    }
    const double time = seconds(std::chrono::steady_clock::now() - start);
    if (sum < 0) {
        std::puts("");
    }
    return time;
}

// A file of the folder with these bytes, made or emptied first.
inline void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file's bytes read with plain reads, as the bare file work reads them.
inline std::string readWhole(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    char chunk[4096];
    ssize_t got = 0;
    while (fd >= 0 && (got = ::read(fd, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, std::size_t(got));
    }
    ::close(fd);
    return bytes;
}

// A new file with the bytes, synced when `sync`; the benchmark ends on a failure.
inline void writeNew(const std::filesystem::path& path, const std::string& bytes, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
        (sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

inline void syncFolderOf(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

// The bare file work of a close (with an archive folder) or an import of the statement files
// 0 to count - 1 of the folder: every statement read, `after[n]` written into a new file (and,
// for a close, the bytes read into a new file of the archive folder), made durable by one syncfs
// or a sync of each file, the archive files named and their folder synced, the statements
// renamed over and their folder synced.
inline int bareFileWork(const std::filesystem::path& dir, int count,
                        const std::vector<std::string>& after, bool archive, bool syncEach) {
    const std::filesystem::path kept = dir / "archive";
    if (archive) {
        std::filesystem::create_directories(kept);
    }
    const auto temporary = [](const std::filesystem::path& in, int n) {
        return in / (".NEW-" + std::to_string(n) + ".TMP");
    };
    for (int n = 0; n < count; ++n) {
        const std::string before = readWhole(dir / statementFileName(n));
        if (archive) {
            writeNew(temporary(kept, n), before, syncEach);
        }
        writeNew(temporary(dir, n), after[std::size_t(n)], syncEach);
    }
    if (!syncEach) {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syncfs(fd);
        ::close(fd);
    }
    if (archive) {
        for (int n = 0; n < count; ++n) {
            ::renameat2(AT_FDCWD, temporary(kept, n).c_str(), AT_FDCWD,
                        (kept / statementFileName(n)).c_str(), RENAME_NOREPLACE);
        }
        syncFolderOf(kept);
    }
    for (int n = 0; n < count; ++n) {
        ::rename(temporary(dir, n).c_str(), (dir / statementFileName(n)).c_str());
    }
    syncFolderOf(dir);
    return 0;
}

// The words of a folder benchmark: --base FOLDER (default: the temporary folder), --rounds N
// (default 5, at least 1), and the sizes (default: defaultSizes).
struct FolderBenchArguments {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    int rounds = 5;
    std::vector<int> sizes;
};

inline FolderBenchArguments readFolderBenchArguments(int argc, char** argv,
                                                     std::vector<int> defaultSizes) {
    FolderBenchArguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--base" && i + 1 < argc) {
            arguments.base = argv[++i];
        } else if (word == "--rounds" && i + 1 < argc) {
            arguments.rounds = std::max(std::atoi(argv[++i]), 1);
        } else {
            arguments.sizes.push_back(std::atoi(word.c_str()));
        }
    }
    if (arguments.sizes.empty()) {
        arguments.sizes = std::move(defaultSizes);
    }
    return arguments;
}

// The program words[0] started in the folder with the words, its standard output to /dev/null
// when `quiet` (and its standard error when `quietErrors`): its process id, or -1 when it could not
// be started.
inline pid_t startIn(const std::filesystem::path& folder, std::vector<std::string> words,
                     bool quiet, bool quietErrors = false) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (quietErrors) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The program run once in the folder with the words, its standard output to /dev/null: its
// peak resident memory in MB, as /usr/bin/time reports it (a process started from the
// benchmark would count the benchmark's memory too); 0 without /usr/bin/time, -1 when the
// program did not end with `expectedStatus`. With `quietErrors` its standard error goes
// to /dev/null too.
inline double peakMemory(const char* program, const std::filesystem::path& folder,
                         std::vector<std::string> words, int expectedStatus = 0,
                         bool quietErrors = false) {
    const std::filesystem::path report =
        folder.parent_path() / (folder.filename().string() + ".rss");
    words.insert(words.begin(), {"/usr/bin/time", "-f", "%M", "-o", report.string(), program});
    pid_t pid = -1;
    int status = 0;
    if (::access(words[0].c_str(), X_OK) != 0 ||
        (pid = startIn(folder, words, true, quietErrors)) < 0 ||
        ::waitpid(pid, &status, 0) != pid) {
        return 0;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedStatus) {
        return -1;
    }
    // The figure is the report's last line: a status other than 0 is said on a line before it.
    double kilobytes = 0;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        kilobytes = std::atof(line.c_str());
    }
    std::filesystem::remove(report);
    return kilobytes / 1024;
}

}  // namespace quentaro::bench
