// Printer streams built by hand for the page renderer and PDF tests: a small printer channel
// with the column counter, fit-or-new-line, tab and line end rules, and the statement and
// labels pages written through it.
#pragma once

#include <string>

#include "model/numbers.h"
#include "model/statement.h"
#include "printers/page_renderer.h"

namespace quentaro::testing {

class StreamBuilder {
  public:
    std::string bytes;

    void sendText(const std::string& text) {
        if (column_ + int(text.size()) > 80 && text.size() <= 80) {
            endLine();
        }
        for (char c : text) {
            bytes.push_back(c);
            if (++column_ == 80) {
                endLine();
            }
        }
    }
    void tabTo(int c) {
        const int target = c - 1;
        if (target < column_) {
            endLine();
        }
        while (column_ < target) {
            sendText(" ");
        }
    }
    void at(int c, const std::string& text) {
        tabTo(c);
        sendText(text);
    }
    void endLine() {
        bytes += "\r\n";
        column_ = 0;
    }
    void line(const std::string& text) {
        sendText(text);
        endLine();
    }
    void lineFeeds(int n) { line(std::string(n, '\n')); }

  private:
    int column_ = 0;
};

inline SetupRecord codedSetup() {
    SetupRecord s;
    s.letterheadFlag = "Y";
    s.companyName = "ACME SUPPLY CO";
    s.companyStreet = "12 Harbour Road";
    s.companyCity = "Portland, OR 97201";
    s.companyPhone = "(503) 555-0147";
    s.escBeforeExpandStart = s.escBeforeExpandStop = "Y";
    s.escBeforeCondenseStart = s.escBeforeCondenseStop = "Y";
    s.expandStartCode = 14;
    s.expandStopCode = 20;
    s.condenseStartCode = 15;
    s.condenseStopCode = 18;
    s.disclaimer1 = "All accounts are due within 30 days.";
    s.disclaimer2 = "A charge of 1.5% a month is made on overdue balances.";
    return s;
}

inline SetupRecord plainSetup() {
    SetupRecord s = codedSetup();
    s.escBeforeExpandStart = s.escBeforeExpandStop = "";
    s.escBeforeCondenseStart = s.escBeforeCondenseStop = "";
    s.expandStartCode = s.expandStopCode = s.condenseStartCode = s.condenseStopCode = 0;
    return s;
}

inline std::string switchBytes(const std::string& flag, std::int16_t code) {
    if (flag != "Y" && flag != "N") {
        return "";
    }
    return (flag == "Y" ? std::string(1, '\x1b') : std::string()) + char(code);
}

struct StatementRow {
    std::string date, invoice, description;
    double charge = 0, credit = 0, balance = 0;
};

inline const StatementRow kRows[] = {
    {"03-01-89", "1001", "Widgets", 125, 0, 225},
    {"03-05-89", "1002", "Brackets", 40.5, 0, 265.5},
    {"03-09-89", "", "Payment", 0, 100, 165.5},
};

inline void printCopy(StreamBuilder& out, const SetupRecord& s, int copy, int copies,
                      bool topInch = false) {
    const std::string exS = switchBytes(s.escBeforeExpandStart, s.expandStartCode);
    const std::string exE = switchBytes(s.escBeforeExpandStop, s.expandStopCode);
    const std::string coS = switchBytes(s.escBeforeCondenseStart, s.condenseStartCode);
    const std::string coE = switchBytes(s.escBeforeCondenseStop, s.condenseStopCode);
    auto company = [&](const std::string& start, const std::string& text, const std::string& stop) {
        out.tabTo(40);
        out.sendText(start);
        out.sendText(text);
        out.sendText(stop);
        out.endLine();
    };
    if (topInch) {
        out.lineFeeds(5);
    }
    out.sendText("S T A T E M E N T");
    company(exS, s.companyName, exE);
    out.sendText("COPY");
    out.sendText(GeneralNumberFormat(copy));
    out.sendText("of");
    out.sendText(GeneralNumberFormat(copies));
    company(coS, s.companyStreet, coE);
    out.sendText("STATEMENT DATE 03-15-1989");
    company(coS, s.companyCity, coE);
    company(coS, s.companyPhone, coE);
    out.line(" ");
    out.endLine();
    out.sendText("TO:");
    out.at(8, "Harold Whitcombe");
    out.endLine();
    out.at(8, "418 Elm Street");
    out.endLine();
    out.at(8, "Salem, OR 97301");
    out.endLine();
    const std::string equals(79, '=');
    out.line(equals);
    out.at(3, "DATE");
    out.at(11, "INVOICE#");
    out.at(26, "DESCRIPTION");
    out.at(45, "CHARGES");
    out.at(58, "CREDITS");
    out.at(71, "BALANCE");
    out.endLine();
    out.line(equals);
    out.at(22, "BALANCE FORWARD");
    out.at(66, MoneyFormat(100, kMoney9));
    out.endLine();
    for (int i = 0; i < kMaxLines; ++i) {
        if (i >= int(std::size(kRows))) {
            out.line(" ");
            continue;
        }
        const StatementRow& r = kRows[i];
        out.sendText(r.date);
        out.at(11, r.invoice);
        out.at(22, r.description);
        if (r.charge != 0) {
            out.at(41, MoneyFormat(r.charge, kMoney8));
        }
        if (r.credit != 0) {
            out.at(54, MoneyFormat(r.credit, kMoney8));
        }
        out.at(67, MoneyFormat(r.balance, kMoney8));
        out.endLine();
    }
    out.lineFeeds(1);
    out.line(" ");
    out.at(67, MoneyFormat(165.5, kMoney8));
    out.endLine();
    out.at(2, "Please pay last amount in 'Balance' column.");
    out.endLine();
    out.line(equals);
    out.line(s.disclaimer1);
    out.line(s.disclaimer2);
    out.line(s.disclaimer3);
    out.line(s.disclaimer4);
    out.line(" ");
    out.line(" ");
}

// The copies of the statement as one print command sends them (61 line advances each).
inline std::string statementStream(const SetupRecord& setup, int copies) {
    StreamBuilder out;
    for (int copy = 1; copy <= copies; ++copy) {
        printCopy(out, setup, copy, copies);
    }
    return out.bytes;
}

// One copy, with the top inch (67 line advances) or without (61).
inline std::string copyStream(const SetupRecord& setup, int copy, int copies, bool topInch) {
    StreamBuilder out;
    printCopy(out, setup, copy, copies, topInch);
    return out.bytes;
}

// The labels and envelope insert sheet (66 line advances).
inline std::string labelsStream(const SetupRecord& s) {
    StreamBuilder out;
    out.lineFeeds(5);
    for (int pair = 0; pair < 2; ++pair) {
        for (const std::string& text :
             {std::string("TO:"), std::string("Harold Whitcombe"), std::string("418 Elm Street"),
              std::string("Salem, OR 97301"), std::string(" "), std::string(" "),
              std::string("FROM:"), s.companyName, s.companyStreet, s.companyCity, std::string(" "),
              std::string(" ")}) {
            out.line(text);
        }
    }
    const std::string dashes(79, '-');
    out.line(dashes);
    out.at(30, "# 10 WINDOW ENVELOPE INSERT");
    out.endLine();
    out.lineFeeds(14);
    out.at(11, "Harold Whitcombe");
    out.endLine();
    out.at(11, "418 Elm Street");
    out.endLine();
    out.at(11, "Salem, OR 97301");
    out.endLine();
    out.lineFeeds(3);
    out.line(dashes);
    out.lineFeeds(10);
    return out.bytes;
}

// The form feed: 65 line feeds and a line end.
inline std::string formFeedStream() {
    StreamBuilder out;
    out.lineFeeds(65);
    return out.bytes;
}

// The pages of a whole stream, without sheets, as the PDF destination's renderer gives them:
// the stream fed, then the renderer finished.
inline std::vector<PrintedPage> renderPages(const SetupRecord& setup, std::string_view bytes) {
    std::vector<PrintedPage> pages;
    PageRenderer renderer(setup,
                          [&pages](PrintedPage&& page) { pages.push_back(std::move(page)); });
    renderer.feed(bytes);
    renderer.finish();
    return pages;
}

}  // namespace quentaro::testing
