// Printing 1,000 copies of a full 36-line statement with letterhead and disclaimer to a file,
// against one write of the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/app.h"
#include "print/printer_channel.h"
#include "print/printer_destination.h"
#include "print/statement_print.h"
#include "testing/memory_printer.h"
#include "testing/temp_dir.h"

namespace {

using quentaro::PrintState;
using quentaro::SetupRecord;
using quentaro::Statement;
using quentaro::TempDir;

constexpr int kCopies = 1000;
constexpr int kRounds = 7;

Statement fullStatement() {
    Statement statement;
    statement.customerName = "JOHN Q. PUBLIC";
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

SetupRecord letterheadSetup() {
    SetupRecord setup;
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

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The whole run through the program's own printing, to the file destination.
double printRun(const std::filesystem::path& dir, Statement& statement, const SetupRecord& setup) {
    std::filesystem::remove(dir / "BENCH.PRN");
    auto start = std::chrono::steady_clock::now();
    auto port = quentaro::openPrinterDestination("BENCH.PRN", dir);
    port->beginDocument(setup);
    quentaro::PrinterChannel channel(*port);
    PrintState print;
    print.copiesRequested = kCopies;
    for (int copy = 1; copy <= kCopies; ++copy) {
        print.copyNumber = float(copy);
        quentaro::printCopy(channel, statement, setup, print, "03-15-1989", [] { return false; });
    }
    channel.flush();
    port->endDocument();
    return seconds(std::chrono::steady_clock::now() - start);
}

// The same bytes with one write.
double oneWrite(const std::filesystem::path& dir, const std::string& bytes) {
    std::filesystem::remove(dir / "ONE.PRN");
    auto start = std::chrono::steady_clock::now();
    int fd = ::open((dir / "ONE.PRN").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        std::perror("write");
        std::exit(1);
    }
    ::close(fd);
    return seconds(std::chrono::steady_clock::now() - start);
}

// Only making the bytes: the channel into memory.
double generateOnly(Statement& statement, const SetupRecord& setup) {
    auto start = std::chrono::steady_clock::now();
    quentaro::MemoryPrinter memory;
    memory.bytes.reserve(8u << 20);
    quentaro::PrinterChannel channel(memory);
    PrintState print;
    print.copiesRequested = kCopies;
    for (int copy = 1; copy <= kCopies; ++copy) {
        print.copyNumber = float(copy);
        quentaro::printCopy(channel, statement, setup, print, "03-15-1989", [] { return false; });
    }
    return seconds(std::chrono::steady_clock::now() - start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    const TempDir folder("bench");
    const std::filesystem::path& dir = folder.path();
    Statement statement = fullStatement();
    SetupRecord setup = letterheadSetup();

    std::vector<double> printed, written, generated;
    std::string bytes;
    for (int round = 0; round < kRounds; ++round) {
        printed.push_back(printRun(dir, statement, setup));
        if (bytes.empty()) {
            std::ifstream in(dir / "BENCH.PRN", std::ios::binary);
            std::ostringstream all;
            all << in.rdbuf();
            bytes = all.str();
        }
        written.push_back(oneWrite(dir, bytes));
        generated.push_back(generateOnly(statement, setup));
    }
    std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
    std::printf("%d copies, %zu bytes, %zu lines (one write each); median of %d rounds\n", kCopies,
                bytes.size(), lines, kRounds);
    std::printf("print to file:      %8.2f ms\n", median(printed) * 1e3);
    std::printf("  bytes made only:  %8.2f ms\n", median(generated) * 1e3);
    std::printf("one write:          %8.2f ms\n", median(written) * 1e3);
    std::printf("ratio:              %8.1fx\n", median(printed) / median(written));
    return 0;
}
