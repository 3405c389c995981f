// A folder of statements made for the aging rule, as of 03/31/89, and the helpers the summary
// tests share.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/summary.h"
#include "devices/storage/files_fixture.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {

inline const Date kAsOf{1989, 3, 31};

struct Line {
    std::string date;
    double charge = 0;
    double credit = 0;
    std::string invoice = "";
    std::string description = "";
};

inline Statement statementOf(const std::string& customer, double forward,
                             const std::vector<Line>& lines) {
    Statement s;
    s.customerName = customer;
    s.customerStreet = "1 MAIN ST";
    s.customerCity = "SPRINGFIELD, IL";
    s.balanceForward = s.savedBalanceForward = forward;
    s.listMode = "L";
    s.maxLines = kMaxLines;
    s.lineCount = static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TransactionLine& line = s.lines[i + 1];
        line.lineDate = lines[i].date;
        line.lineInvoice = lines[i].invoice;
        line.lineDescription = lines[i].description;
        line.lineCharge = lines[i].charge;
        line.lineCredit = lines[i].credit;
    }
    return s;
}

// MM/DD/YY of the day the given number of days before kAsOf.
inline std::string daysBeforeAsOf(int days) {
    using namespace std::chrono;
    const year_month_day date{sys_days{year{1989} / March / 31} - std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%02d", unsigned(date.month()), unsigned(date.day()),
                  int(date.year()) % 100);
    return text;
}

// 36 charges of 10, one every three days back from the as-of day (the oldest 105 days old),
// with a payment of 5 on every sixth line.
inline Statement fullStatement() {
    std::vector<Line> lines;
    for (int i = 1; i <= kMaxLines; ++i) {
        lines.push_back({daysBeforeAsOf((kMaxLines - i) * 3), 10, i % 6 == 0 ? 5.0 : 0.0,
                         "F" + std::to_string(i), "BRUSHES"});
    }
    return statementOf("FULLER BRUSH", 0, lines);
}

// Every entry of the folder with its bytes and times.
inline std::map<std::string, std::string> folderState(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                            std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) {
            state += " " + readBytes(entry.path());
        }
        entries[entry.path().filename()] = state;
    }
    return entries;
}

// The folder: seven statements that load, a statement file that does not, six files that are
// not statement files, a folder, and files the batch commands must never read (the setup
// file, protected names, the mail command's addresses and log, a hidden statement, a temporary
// file).
class SummaryFolder : public ::testing::Test {
  protected:
    SummaryFolder() {
        // The balance forward and the two oldest charges are partly paid by the payment.
        save("ACME.STA", statementOf("ACME SUPPLY CO.", 100,
                                     {{"12/15/88", 300, 0, "A100", "WIDGETS"},
                                      {"01/20/89", 200, 0, "A101", "GADGETS"},
                                      {"02/15/89", 150, 0, "A102", "SPROCKETS"},
                                      {"03/10/89", 80, 0, "A103", "BOLTS"},
                                      {"03/20/89", 0, 250, "", "PAYMENT"}}));
        // Dates that do not read: the row is marked and the charges count as 0-30.
        save("BAKER.STA", statementOf("BAKER & SONS", 50,
                                      {{"13/45/99", 120, 0, "B1", "FLOUR"},
                                       {"1/2/3", 30, 0, "B2", "YEAST"},
                                       {"", 10, 0, "B3", "SALT"}}));
        // More paid than owed: a credit balance, in 0-30.
        save("COLE.STA",
             statementOf("COLE, M\x9aLLER & CO.", 40, {{"03/01/89", 0, 100, "R9", "PAYMENT"}}));
        save("DELTA.STA", statementOf("DELTA FARMS", 25, {}));
        // What a save right after start-up writes: no lines, no capacity.
        save("EMPTY.STA", Statement{});
        save("FULL.STA", fullStatement());
        save("HUGE.STA",
             statementOf("HUGE HOLDINGS", 0, {{"03/30/89", 12345678.9, 0, "X1", "TURBINE"}}));

        // Not statement files: a statement cut short after its first record or half-way,
        // notes, a picture, printed bytes, a spreadsheet.
        writeBytes(dir / "BAD.STA", "\"X\",\"\",\"\",0,\"L\",40\r\n");
        const std::string acme = statementFileBytes(statementOf("ACME", 1, {{"03/01/89", 5}}));
        writeBytes(dir / "CUT.STA", acme.substr(0, acme.size() / 2));
        writeBytes(dir / "notes.txt", "Call ACME, 5 pm\nBuy paper\n" + std::string(40, '\n'));
        writeBytes(dir / "LOGO.PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        writeBytes(dir / "OUT.PRN", "\r\n\r\nTO:    ACME SUPPLY CO.\r\n   99999 WIDGETS\r\n");
        writeBytes(dir / "MARCH.CSV", "\"File\",\"Customer\",\"Lines\"\r\n\"A.STA\",\"A\",1\r\n");
        // A statement file whole, whose line count is beyond its capacity: it does not load.
        Statement big = statementOf("BIG", 0, {});
        writeBytes(
            dir / "BIG.STA",
            statementFileBytes(big).substr(0, statementFileBytes(big).size() - 3) + "40\r\n");
        fs::create_directory(dir / "OLD");
        const std::string valid =
            statementFileBytes(statementOf("NEVER READ", 99, {{"01/01/89", 1}}));
        for (const char* name : {"STATESET", "TOOLS.BAT", "prog.exe", "Setup.Com", "MENU.bas",
                                 "EMAIL.CSV", "Mail.Log", ".HIDDEN.STA", ".QUENTARO-99-1.TMP"}) {
            writeBytes(dir / name, valid);
        }
    }

    void save(const std::string& name, const Statement& statement) {
        writeStatementFile(dir.path(), name, statement);
    }

    int summary(SummaryOptions options) {
        out.str("");
        errors.str("");
        if (!options.asOf) {
            options.asOf = kAsOf;
        }
        return runSummary(options, clock, dir.path(), out, errors);
    }

    int exportLines(const std::vector<std::string>& files) {
        out.str("");
        errors.str("");
        return runExport(files, dir.path(), out, errors);
    }

    TempDir dir;
    FakeClock clock;
    std::ostringstream out;
    std::ostringstream errors;
};

}  // namespace quentaro::testing
