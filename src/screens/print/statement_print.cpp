#include "print/statement_print.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "console/run_error.h"
#include "model/balance.h"
#include "model/numbers.h"
#include "print/letterhead.h"

namespace quentaro {

namespace {

// printedLines after the body lines above the rows; the fill brings the page to 49.
constexpr float kLinesAboveRows = 12;
constexpr float kLinesBeforeFooter = 49;

// The money texts of a statement repeat in every copy, and making one costs far more than
// finding it again; the pictures are pure functions of the value. A text is handed out as a
// copy (it fits a string's own room: no allocation).
class MoneyTexts {
  public:
    std::string get(double value, const char* picture) {
        auto& texts = std::string_view(picture) == kMoney9 ? nine_ : eight_;
        if (texts.size() > kMostKept) {
            texts.clear();
        }
        auto [it, added] = texts.try_emplace(std::bit_cast<std::uint64_t>(value));
        if (added) {
            it->second = MoneyFormat(value, picture);
        }
        return it->second;
    }

  private:
    static constexpr std::size_t kMostKept = 1024;
    std::unordered_map<std::uint64_t, std::string> eight_;
    std::unordered_map<std::uint64_t, std::string> nine_;
};

std::string money(double value, const char* picture) {
    thread_local MoneyTexts texts;
    return texts.get(value, picture);
}

void sendLineFeeds(PrinterChannel& channel, int count) {
    channel.sendText(std::string(static_cast<std::size_t>(std::max(count, 0)), '\n'));
    channel.endLine();
}

void sendField(PrinterChannel& channel, int column, std::string_view text) {
    channel.tabTo(column);
    channel.sendText(text);
}

void sendBody(PrinterChannel& channel, const Statement& statement) {
    channel.sendText(" ");
    channel.endLine();
    channel.endLine();
    channel.sendText("TO:");
    sendField(channel, 8, statement.customerName);
    channel.endLine();
    sendField(channel, 8, statement.customerStreet);
    channel.endLine();
    sendField(channel, 8, statement.customerCity);
    channel.endLine();
    channel.sendText(equalsLine());
    channel.endLine();
    sendField(channel, 3, "DATE");
    sendField(channel, 11, "INVOICE#");
    sendField(channel, 26, "DESCRIPTION");
    sendField(channel, 45, "CHARGES");
    sendField(channel, 58, "CREDITS");
    sendField(channel, 71, "BALANCE");
    channel.endLine();
    channel.sendText(equalsLine());
    channel.endLine();
    sendField(channel, 22, "BALANCE FORWARD");
    sendField(channel, 66, money(statement.balanceForward, kMoney9));
    channel.endLine();
}

// A row with a charge or a credit (negative ones too) shows it with the running balance and
// becomes the closing balance; a row with neither is a single blank.
void sendRow(PrinterChannel& channel, const TransactionLine& line, double& lastPrintedBalance) {
    bool hasCharge = line.lineCharge != 0;
    bool hasCredit = line.lineCredit != 0;
    if (!hasCharge && !hasCredit) {
        channel.sendText(" ");
        channel.endLine();
        return;
    }
    channel.sendText(line.lineDate);
    sendField(channel, 11, line.lineInvoice);
    sendField(channel, 22, line.lineDescription);
    if (hasCharge) {
        sendField(channel, 41, money(line.lineCharge, kMoney8));
    }
    if (hasCredit) {
        sendField(channel, 54, money(line.lineCredit, kMoney8));
    }
    sendField(channel, 67, money(line.lineBalance, kMoney8));
    channel.endLine();
    lastPrintedBalance = line.lineBalance;
}

void sendFooter(PrinterChannel& channel, const Statement& statement, double closingBalance) {
    channel.sendText(" ");
    channel.endLine();
    sendField(channel, 67, money(closingBalance, kMoney8));
    channel.endLine();
    sendField(channel, 2, statement.commentLine);
    channel.endLine();
    channel.sendText(equalsLine());
    channel.endLine();
}

void sendDisclaimer(PrinterChannel& channel, const SetupRecord& setup) {
    if (setup.disclaimer1.empty()) {
        sendLineFeeds(channel, 5);
        return;
    }
    for (const std::string* line :
         {&setup.disclaimer1, &setup.disclaimer2, &setup.disclaimer3, &setup.disclaimer4}) {
        channel.sendText(*line);
        channel.endLine();
    }
    for (int i = 0; i < 2; ++i) {
        channel.sendText(" ");
        channel.endLine();
    }
}

void startRows(PrintState& print, const Statement& statement) {
    print.printedLines = kLinesAboveRows;
    // The closing balance is this statement's own: the balance forward until a row with an
    // amount is printed.
    print.lastPrintedBalance = statement.balanceForward;
}

bool sendRows(PrinterChannel& channel, const Statement& statement, PrintState& print,
              const std::function<bool()>& keyPressed) {
    const int count = linesInUse(statement);
    for (int i = 1; i <= kMaxLines; ++i) {
        if (i <= count) {
            sendRow(channel, statement.lines[i], print.lastPrintedBalance);
        } else {
            // A slot above lineCount may still hold an older statement's line: never print it.
            channel.sendText(" ");
            channel.endLine();
        }
        print.printedLines += 1;
        if (keyPressed()) {
            return false;
        }
    }
    return true;
}

// The fill, the footer and the disclaimer.
void sendEnd(PrinterChannel& channel, const Statement& statement, const SetupRecord& setup,
             const PrintState& print) {
    sendLineFeeds(channel, static_cast<int>(kLinesBeforeFooter - print.printedLines));
    sendFooter(channel, statement, print.lastPrintedBalance);
    sendDisclaimer(channel, setup);
}

// Everything after the header, made as it goes.
CopyEnd sendAfterHeader(PrinterChannel& channel, Statement& statement, const SetupRecord& setup,
                        PrintState& print, const std::function<bool()>& keyPressed) {
    computeRunningBalances(statement);
    sendBody(channel, statement);
    startRows(print, statement);
    if (!sendRows(channel, statement, print, keyPressed)) {
        return CopyEnd::Stopped;
    }
    sendEnd(channel, statement, setup, print);
    return CopyEnd::Printed;
}

}  // namespace

CopyRun::CopyRun(Statement& statement, const SetupRecord& setup)
    : statement_(statement), setup_(setup), form_(chooseHeaderForm(setup)) {}

template <class Make>
void CopyRun::sendShared(PrinterChannel& channel, SharedLines& part, const Make& make) {
    if (channel.column() == 0 && !part.failed) {
        if (!part.made) {
            // Made into memory first. A code outside a byte fails there; the part is then made
            // on the printer below, which sends the bytes before that code and fails the same.
            try {
                LineRecording recording;
                PrinterChannel recorder(recording);
                make(recorder);
                part.made = recorder.column() == 0;
                part.lines = recording.finish();
            } catch (const RunError&) {
            }
            part.failed = !part.made;
        }
        if (part.made) {
            channel.sendRecorded(part.lines, 0, part.lines.lineCount());
            return;
        }
    }
    make(channel);
}

bool CopyRun::recordBody() {
    if (!body_.made && !body_.failed) {
        computeRunningBalances(statement_);
        LineRecording recording;
        PrinterChannel channel(recording);
        sendBody(channel, statement_);
        bodyLines_ = recording.lineCount();
        PrintState print;
        startRows(print, statement_);
        std::size_t row = 0;
        sendRows(channel, statement_, print, [&] {
            rows_[row++] = {recording.lineCount(), print.lastPrintedBalance};
            return false;
        });
        sendEnd(channel, statement_, setup_, print);
        body_.made = channel.column() == 0;
        body_.failed = !body_.made;
        body_.lines = recording.finish();
    }
    return body_.made;
}

CopyEnd CopyRun::printCopy(PrinterChannel& channel, PrintState& print, const std::string& date,
                           const std::function<bool()>& keyPressed) {
    if (form_ == HeaderForm::Mixed) {
        return CopyEnd::Refused;
    }
    channel.beginSheet(statement_.customerName, date);
    sendShared(channel, title_, [this](PrinterChannel& to) {
        if (setup_.topInchFlag == 1) {
            sendLineFeeds(to, 5);
        }
        sendTitleLine(to, setup_, form_);
    });
    sendCopyLine(channel, setup_, form_, print.copyNumber, print.copiesRequested);
    if (date != date_) {
        // The date is read for every copy and may change during a run.
        dateLines_ = SharedLines{};
        date_ = date;
    }
    sendShared(channel, dateLines_,
               [this, &date](PrinterChannel& to) { sendDateLines(to, setup_, form_, date); });
    if (channel.column() != 0 || !recordBody()) {
        return sendAfterHeader(channel, statement_, setup_, print, keyPressed);
    }
    const RecordedLines& lines = body_.lines;
    if (channel.onlyCollects(lines.size())) {
        startRows(print, statement_);
        // Nothing of the copy reaches the port before its end: the rows are asked for a key
        // first and then sent with the rest in one piece, up to the row a key came after.
        for (const RecordedRow& row : rows_) {
            print.printedLines += 1;
            print.lastPrintedBalance = row.balanceAfter;
            if (keyPressed()) {
                channel.sendRecorded(lines, 0, row.lineEnd);
                return CopyEnd::Stopped;
            }
        }
        channel.sendRecorded(lines, 0, lines.lineCount());
        return CopyEnd::Printed;
    }
    channel.sendRecorded(lines, 0, bodyLines_);
    startRows(print, statement_);
    std::size_t sent = bodyLines_;
    for (const RecordedRow& row : rows_) {
        channel.sendRecorded(lines, sent, row.lineEnd);
        sent = row.lineEnd;
        print.printedLines += 1;
        print.lastPrintedBalance = row.balanceAfter;
        if (keyPressed()) {
            return CopyEnd::Stopped;
        }
    }
    channel.sendRecorded(lines, sent, lines.lineCount());
    return CopyEnd::Printed;
}

namespace {

RunEnd printCopies(App& app, PrinterChannel& channel, CopyRun& copies,
                   const std::function<bool()>& keyPressed) {
    for (app.print.copyNumber = 1; app.print.copyNumber <= app.print.copiesRequested;
         app.print.copyNumber += 1) {
        // Each copy of the run begins here.
        CopyEnd end =
            copies.printCopy(channel, app.print, formatDate(app.clock.today()), keyPressed);
        if (end == CopyEnd::Stopped) {
            return RunEnd::Stopped;
        }
        if (end == CopyEnd::Refused) {
            app.beep();
            return RunEnd::Refused;
        }
        // The single counter stops growing at 2^24: the run ends at its last whole copy.
        if (double(app.print.copyNumber) + 1 > app.print.copiesRequested) {
            break;
        }
    }
    return RunEnd::Finished;
}

// While the run lasts, a printer that makes it wait watches the keyboard too: the wait ends at
// a key (PrintStopped), which is taken as the poll after a row takes it.
class RunStopKeys : public StopKeys {
  public:
    explicit RunStopKeys(App& app) : app_(app) { app_.printer.watchStopKeys(this); }
    ~RunStopKeys() override { app_.printer.watchStopKeys(nullptr); }
    RunStopKeys(const RunStopKeys&) = delete;
    RunStopKeys& operator=(const RunStopKeys&) = delete;
    bool waitForKey(pollfd* fds, int count, int timeoutMs) override {
        return !app_.terminal.readKeyOrReady(app_.screen, timeoutMs, fds, count).empty();
    }

  private:
    App& app_;
};

}  // namespace

RunEnd printStatement(App& app, PrinterChannel& channel) {
    if (chooseHeaderForm(app.setup) == HeaderForm::Mixed) {
        app.beep();
        return RunEnd::Refused;
    }
    clearLowerRows(app);
    app.writeAt(16, 1, kStopPrintingText);
    // The keyboard is asked with a zero wait after every row: printing goes on at once when no
    // key is there.
    std::function<bool()> keyPressed = [&app] {
        return !app.terminal.readKey(app.screen, 0).empty();
    };
    RunStopKeys stopKeys(app);
    CopyRun copies(app.statement, app.setup);
    RunEnd end = RunEnd::Finished;
    try {
        end = printCopies(app, channel, copies, keyPressed);
        if (end == RunEnd::Stopped && !app.printer.takesRestOfStoppedRun()) {
            // What the rows before the key made and the printer has not had goes no further.
            channel.discard();
        } else {
            // The last pieces go out while a key can still stop the run.
            channel.flush();
        }
    } catch (const PrintStopped&) {
        // The key came while the printer held the bytes back: nothing more is sent.
        channel.discard();
        end = RunEnd::Stopped;
    }
    // After a fault the caller hands over the bytes collected before it; the channel shares
    // the run's lines among them.
    return end;
}

}  // namespace quentaro
