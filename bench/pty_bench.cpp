// Terminal benchmarks of the real binary: it runs on a pseudo-terminal of 80x25 that this
// tool reads, so every byte the program writes to the terminal is counted and timed.
//
//   quentaro_bench QUENTARO [--span SECONDS] [--repeats N] [--setup STATESET] [WHAT...]
//
// WHAT is any of wakeups, idle-menu, idle-editor, bytes, latency, print (all of them by
// default).
// wakeups counts the program's wake-ups over 20 s (or --span) at the main menu and in the line
// editor; idle-menu and idle-editor measure the CPU over 60 s (or --span).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Keys as the terminal sends them in keypad mode (TERM=xterm-256color).
constexpr const char* kDown = "\x1bOB";
constexpr const char* kUp = "\x1bOA";
constexpr const char* kEscape = "\x1b";

class Program {
  public:
    Program(const std::string& binary, const fs::path& folder) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
        }
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) {
                _exit(126);
            }
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("ESCDELAY");
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        close(master_);
    }

    pid_t pid() const { return pid_; }

    void send(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            throw std::runtime_error("cannot write to the terminal");
        }
    }

    // Reads what arrives within timeoutMs; returns the number of bytes.
    std::size_t pump(int timeoutMs) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) {
            return 0;
        }
        char buffer[65536];
        std::size_t total = 0;
        for (;;) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            output_.append(buffer, static_cast<std::size_t>(n));
            total += static_cast<std::size_t>(n);
        }
        if (total == 0 && (fd.revents & (POLLHUP | POLLERR)) != 0) {
            throw std::runtime_error("the program ended");
        }
        return total;
    }

    // Reads until nothing has arrived for quietMs; returns the bytes read.
    std::size_t settle(int quietMs = 300) {
        std::size_t total = 0;
        for (;;) {
            std::size_t n = pump(quietMs);
            if (n == 0) {
                return total;
            }
            total += n;
        }
    }

    // Reads until the text has arrived after the mark.
    void waitFor(const std::string& text, std::size_t mark, int timeoutMs = 20000) {
        auto start = Clock::now();
        while (output_.find(text, mark) == std::string::npos) {
            if (msSince(start) > timeoutMs) {
                throw std::runtime_error("time-out waiting for \"" + text + "\"");
            }
            pump(100);
        }
    }

    // Milliseconds from now until the first byte of output.
    double timeToOutput(int timeoutMs = 5000) {
        auto start = Clock::now();
        while (pump(timeoutMs) == 0) {
            if (msSince(start) > timeoutMs) {
                throw std::runtime_error("no output after a key");
            }
        }
        return msSince(start);
    }

    std::size_t mark() const { return output_.size(); }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
};

int gBarePollFds[2] = {-1, -1};

struct CpuSample {
    double cpuSeconds = 0;   // user + system time from /proc/PID/stat (clock ticks)
    double runSeconds = -1;  // time on a CPU from /proc/PID/schedstat (nanoseconds)
    long switches = 0;
};

CpuSample sampleCpu(pid_t pid) {
    CpuSample sample;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name in brackets; utime and stime are fields 14 and 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string field; fields >> field;) {
        values.push_back(field);
    }
    if (values.size() > 12) {
        double ticks = std::stod(values[11]) + std::stod(values[12]);
        sample.cpuSeconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double runNs = 0;
    if (schedstat >> runNs) {
        sample.runSeconds = runNs / 1e9;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            sample.switches += std::stol(line.substr(24));
        }
    }
    return sample;
}

// A process that does nothing but wait 50 ms at a time on a pipe and a terminal, as a polling
// key loop would: what such a loop costs on this machine, for comparison.
pid_t startBarePollLoop() {
    int fds[2];
    int master = -1;
    int slave = -1;
    if (pipe(fds) != 0 || openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        pollfd waits[2] = {{fds[0], POLLIN, 0}, {slave, POLLIN, 0}};
        for (;;) {
            poll(waits, 2, 50);
        }
    }
    close(fds[0]);
    close(slave);
    gBarePollFds[0] = fds[1];
    gBarePollFds[1] = master;
    return pid;
}

double percent(double from, double to, double seconds) {
    return 100.0 * (to - from) / seconds;
}

void measureIdle(Program& program, const char* where, double span) {
    program.settle();
    pid_t bare = startBarePollLoop();
    CpuSample before = sampleCpu(program.pid());
    CpuSample bareBefore = sampleCpu(bare);
    auto start = Clock::now();
    while (msSince(start) < span * 1000.0) {
        program.pump(static_cast<int>(std::max(1.0, span * 1000.0 - msSince(start))));
    }
    CpuSample after = sampleCpu(program.pid());
    CpuSample bareAfter = sampleCpu(bare);
    double seconds = msSince(start) / 1000.0;
    kill(bare, SIGKILL);
    waitpid(bare, nullptr, 0);
    close(gBarePollFds[0]);
    close(gBarePollFds[1]);
    std::printf("idle CPU at the %s over %.0f s: %.3f %% of one core from /proc/PID/stat", where,
                seconds, percent(before.cpuSeconds, after.cpuSeconds, seconds));
    if (before.runSeconds >= 0 && after.runSeconds >= 0) {
        std::printf(", %.4f %% from schedstat (a bare 50 ms poll loop on a terminal: %.4f %%)",
                    percent(before.runSeconds, after.runSeconds, seconds),
                    percent(bareBefore.runSeconds, bareAfter.runSeconds, seconds));
    }
    std::printf("; %ld wake-ups\n", after.switches - before.switches);
}

// Wake-ups alone: the voluntary context switches of the program (each time it went to sleep
// in a system call and came back) while it waits for a key with nothing happening.
void measureWakeUps(Program& program, const char* where, double span) {
    program.settle();
    CpuSample before = sampleCpu(program.pid());
    auto start = Clock::now();
    while (msSince(start) < span * 1000.0) {
        program.pump(static_cast<int>(std::max(1.0, span * 1000.0 - msSince(start))));
    }
    CpuSample after = sampleCpu(program.pid());
    std::printf("idle wake-ups at the %s over %.0f s: %ld\n", where, msSince(start) / 1000.0,
                after.switches - before.switches);
}

struct Stats {
    double median = 0;
    double max = 0;
};

Stats stats(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return Stats{values[values.size() / 2], values.back()};
}

// Start-up notice, then a key: the main menu.
void toMainMenu(Program& program) {
    program.waitFor("Press any key", 0);
    program.settle();
    std::size_t mark = program.mark();
    program.send(" ");
    program.waitFor("MENU", mark);
    program.settle();
}

// "N" at the main menu: the line editor asks for the customer's name.
void toLineEditor(Program& program) {
    program.send("N");
    program.settle();
}

// A statement of two lines, as the program writes one.
void writeStatement(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "\"JOHN Q. PUBLIC\",\"44 ELM ROAD\",\"DECATUR, IL 62521\",100,\"L\",2\r\n"
        << "\"03/01/89\",\"A1001\",\"WIDGETS\",25.5,0\r\n"
        << "\"03/05/89\",\"\",\"PAYMENT\",0,40\r\n"
        << "0,\"\",2\r\n";
}

// Loads the statement and prints the copies to PRINTER.PRN; returns the milliseconds from the
// Enter of the count to the labels question, the key poll after every row included.
double printRun(Program& program, const fs::path& folder, int copies) {
    writeStatement(folder / "BENCH.STA");
    fs::remove(folder / "PRINTER.PRN");
    // Each key, then its screen's text, then a short quiet spell.
    const std::pair<const char*, const char*> steps[] = {
        {"L", "Enter Filename"}, {"bench.sta\r", "WIDGETS"}, {"M", "JOHN Q. PUBLIC"}};
    for (const auto& [keys, shown] : steps) {
        const std::size_t mark = program.mark();
        program.send(keys);
        program.waitFor(shown, mark);
        program.settle(100);
    }
    std::size_t mark = program.mark();
    program.send("P");
    program.waitFor("Copies", mark);
    program.settle(300);
    program.send(std::to_string(copies));
    program.settle(100);
    mark = program.mark();
    auto start = Clock::now();
    program.send("\r");
    program.waitFor("(Y/N)", mark, 600000);
    double ms = msSince(start);
    program.send("N");
    program.settle();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s QUENTARO [--span SECONDS] [--repeats N] [--setup STATESET] "
                     "[wakeups] [idle-menu] [idle-editor] [bytes] [latency] [print]\n",
                     argv[0]);
        return 2;
    }
    std::string binary = fs::absolute(argv[1]).string();
    double span = 60;
    double wakeSpan = 20;
    int repeats = 20;
    fs::path setup = fs::path(QUENTARO_SOURCE_DIR) / "data" / "STATESET";
    std::vector<std::string> what;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--span" && i + 1 < argc) {
            span = std::atof(argv[++i]);
            wakeSpan = span;
        } else if (arg == "--repeats" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--setup" && i + 1 < argc) {
            setup = argv[++i];
        } else {
            what.push_back(arg);
        }
    }
    if (what.empty()) {
        what = {"bytes", "latency", "print", "wakeups", "idle-menu", "idle-editor"};
    }
    signal(SIGPIPE, SIG_IGN);

    const quentaro::TempDir workFolder("bench");
    const fs::path& folder = workFolder.path();
    fs::copy_file(setup, folder / "STATESET", fs::copy_options::overwrite_existing);
    int result = 0;
    try {
        for (const std::string& item : what) {
            Program program(binary, folder);
            toMainMenu(program);
            if (item == "wakeups") {
                measureWakeUps(program, "main menu", wakeSpan);
                Program editor(binary, folder);
                toMainMenu(editor);
                toLineEditor(editor);
                measureWakeUps(editor, "line editor", wakeSpan);
            } else if (item == "idle-menu") {
                measureIdle(program, "main menu", span);
            } else if (item == "idle-editor") {
                toLineEditor(program);
                measureIdle(program, "line editor", span);
            } else if (item == "print") {
                constexpr int kCopies = 20000;
                std::vector<double> runs;
                for (int i = 0; i < 3; ++i) {
                    runs.push_back(printRun(program, folder, kCopies));
                }
                Stats run = stats(runs);
                std::printf(
                    "print run of %d copies to a file: %.0f ms median of 3 (%.2f us a "
                    "copy)\n",
                    kCopies, run.median, run.median * 1000.0 / kCopies);
            } else if (item == "bytes") {
                std::vector<double> moves;
                for (int i = 0; i < repeats; ++i) {
                    std::size_t mark = program.mark();
                    program.send(i % 2 == 0 ? kDown : kUp);
                    program.settle(200);
                    moves.push_back(static_cast<double>(program.mark() - mark));
                }
                // A full repaint: the terminal changed size, so everything is drawn again.
                std::size_t mark = program.mark();
                kill(program.pid(), SIGWINCH);
                program.settle();
                std::size_t full = program.mark() - mark;
                Stats move = stats(moves);
                std::printf("bytes for one highlight move: %.0f (max %.0f); full repaint: %zu\n",
                            move.median, move.max, full);
            } else if (item == "latency") {
                std::vector<double> echoes;
                std::vector<double> escapes;
                for (int i = 0; i < repeats; ++i) {
                    toLineEditor(program);
                    program.send(std::string(1, static_cast<char>('a' + i % 26)));
                    echoes.push_back(program.timeToOutput());
                    program.settle(100);
                    program.send(kEscape);
                    escapes.push_back(program.timeToOutput());
                    program.settle(200);
                }
                Stats echo = stats(echoes);
                Stats escape = stats(escapes);
                std::printf("key to echo: %.1f ms median, %.1f ms max (%d keys)\n", echo.median,
                            echo.max, repeats);
                std::printf("Escape to screen change: %.1f ms median, %.1f ms max (%d times)\n",
                            escape.median, escape.max, repeats);
            } else {
                std::fprintf(stderr, "unknown benchmark %s\n", item.c_str());
                result = 2;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quentaro_bench: %s\n", error.what());
        result = 1;
    }
    return result;
}
