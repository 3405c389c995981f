// Receivables reports made as the summary would fill them (its table's columns, two lines a
// statement, the totals and the note, its money texts), and a reading of what a page draws: its
// content stream inflated and its filled rectangles (the bars) with their colours.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/text_table.h"
#include "printers/report_pdf.h"
#include "testing/column_line.h"

namespace quentaro::testing {

struct SampleRow {
    std::string file;
    std::string customer;  // CP437
    int lines = 0;
    std::string lastDate;
    std::array<double, kReportAgingBuckets> aging{};
    bool unreadDate = false;
    double balance() const {
        double sum = 0;
        for (double v : aging) {
            sum += v;
        }
        return sum;
    }
};

inline const std::array<int, kReportAgingBuckets> kAgingEnds = {27, 40, 53, 66, 79};

inline std::string agingLine(const std::array<double, kReportAgingBuckets>& aging, bool marked) {
    ColumnLine line;
    for (std::size_t c = 0; c < aging.size(); ++c) {
        line.endingAt(kAgingEnds[c], moneyText(aging[c]));
        if (c == 1 && marked) {
            line.at(41, "*");
        }
    }
    return line.text();
}

inline std::vector<std::string> summaryHeading() {
    ColumnLine first;
    first.at(1, "FILE").at(15, "CUSTOMER").endingAt(54, "LINES").at(57, "LAST DATE");
    first.endingAt(79, "BALANCE");
    ColumnLine second;
    for (std::size_t c = 0; c < kReportAgingLabels.size(); ++c) {
        second.endingAt(kAgingEnds[c], kReportAgingLabels[c]);
    }
    return {first.text(), second.text(), std::string(79, '-')};
}

// The report of the rows in the order given: the table as the summary writes it, the totals of
// the buckets, the ten largest positive balances (ties in the rows' order).
inline ReceivablesReport reportOf(const std::vector<SampleRow>& rows,
                                  const std::string& company = "ACME SUPPLY CO.") {
    ReceivablesReport report;
    report.companyName = company;
    if (!company.empty()) {
        report.companyStreet = "12 MAIN STREET";
        report.companyCity = "SPRINGFIELD, IL 62701";
        report.companyPhone = "(217) 555-0100";
    }
    report.asOfDate = "03/31/1989";
    report.tableHeading = summaryHeading();
    std::array<double, kReportAgingBuckets> totals{};
    int lines = 0;
    double balance = 0;
    bool marked = false;
    std::vector<std::size_t> owing;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SampleRow& row = rows[i];
        ColumnLine first;
        first.at(1, row.file).at(15, row.customer.substr(0, 34));
        first.endingAt(54, std::to_string(row.lines)).at(57, row.lastDate);
        first.endingAt(79, moneyText(row.balance()));
        report.table.push_back({first.text(), true});
        report.table.push_back({agingLine(row.aging, row.unreadDate), false});
        for (std::size_t c = 0; c < totals.size(); ++c) {
            totals[c] += row.aging[c];
        }
        lines += row.lines;
        balance += row.balance();
        marked = marked || row.unreadDate;
        if (row.balance() > 0) {
            owing.push_back(i);
        }
    }
    std::stable_sort(owing.begin(), owing.end(), [&](std::size_t a, std::size_t b) {
        return rows[a].balance() > rows[b].balance();
    });
    for (std::size_t i = 0; i < owing.size() && i < kReportMostBalances; ++i) {
        const SampleRow& row = rows[owing[i]];
        report.largest.push_back({row.customer, {row.balance(), moneyText(row.balance())}});
    }
    for (std::size_t c = 0; c < totals.size(); ++c) {
        report.aging[c] = {totals[c], moneyText(totals[c])};
    }
    report.table.push_back({std::string(79, '-'), true});
    ColumnLine total;
    total.at(1, "TOTAL").at(15, std::to_string(rows.size()) + " statements");
    total.endingAt(54, std::to_string(lines)).endingAt(79, moneyText(balance));
    report.table.push_back({total.text(), true});
    report.table.push_back({agingLine(totals, false), false});
    if (marked) {
        report.table.push_back({"", true});
        report.table.push_back(
            {"* A charge's date is not a real MM/DD/YY date; it is counted in 0-30.", false});
    }
    return report;
}

// The rows of the README's example.
inline std::vector<SampleRow> exampleRows() {
    return {
        {"ACME.STA", "ACME SUPPLY CO.", 5, "03/20/89", {0, 80, 150, 200, 150}, false},
        {"BAKER.STA", "BAKER & SONS", 3, "", {50, 160, 0, 0, 0}, true},
        {"DELTA.STA", "DELTA FARMS", 0, "", {25, 0, 0, 0, 0}, false},
        {"COLE.STA", "COLE, M\x9aLLER & CO.", 1, "03/01/89", {0, -60, 0, 0, 0}, false},
    };
}

// `count` statements with names and amounts of many sizes, largest balance first.
inline std::vector<SampleRow> manyRows(int count) {
    const char* names[] = {
        "HARBOUR FREIGHT LINES",     "NORTHSIDE HARDWARE & FEED",    "ST. MARY'S PARISH HALL",
        "WILLOW CREEK DAIRY",        "J. P. OKONKWO, ARCHITECT",     "LAKESHORE MARINE SUPPLY",
        "THE CORNER BAKERY",         "PINE RIDGE VETERINARY CLINIC", "DR. ELAINE FORTESCUE, DDS",
        "MILLBROOK TOWNSHIP GARAGE", "GREENLEAF LANDSCAPING",        "BLUE HERON BOOKSHOP"};
    std::vector<SampleRow> rows;
    for (int i = 0; i < count; ++i) {
        SampleRow row;
        row.file = "C" + std::to_string(10000 + i).substr(1) + ".STA";
        row.customer = std::string(names[i % 12]) + (i >= 12 ? " #" + std::to_string(i) : "");
        row.lines = 1 + (i * 7) % 36;
        row.lastDate = "03/" + std::to_string(10 + i % 18) + "/89";
        const double scale = 4000.0 / (1 + i * 0.35);
        row.aging = {i % 5 == 0 ? scale * 0.2 : 0, scale * 0.45, i % 3 == 0 ? scale * 0.2 : 0,
                     i % 4 == 0 ? scale * 0.1 : 0, i % 7 == 0 ? scale * 0.05 : 0};
        for (double& v : row.aging) {
            v = std::round(v * 100) / 100;
        }
        rows.push_back(row);
    }
    return rows;
}

// The bytes of a report.
inline std::string reportBytes(const ReceivablesReport& report) {
    std::string bytes;
    writeReportPdf(report, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The deflated stream from `from` on, inflated.
inline std::string inflated(const std::string& bytes, std::size_t from) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + from));
    z.avail_in = static_cast<uInt>(bytes.size() - from);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

// The drawing operators of a page (1 for the first), its content stream inflated: the page's
// object names its /Contents, whose stream follows its dictionary.
inline std::string pageContent(const std::string& bytes, int page) {
    std::smatch m;
    const std::regex kids("/Kids \\[([0-9 R]+)\\]");
    EXPECT_TRUE(std::regex_search(bytes, m, kids));
    std::istringstream list(m[1].str());
    std::string object;
    std::string generation;
    std::string reference;
    for (int i = 0; i < page; ++i) {
        list >> object >> generation >> reference;
    }
    const std::size_t pageAt = bytes.find("\n" + object + " 0 obj");
    const std::regex contents("/Contents ([0-9]+) 0 R");
    const std::string pageObject = bytes.substr(pageAt, 400);
    EXPECT_TRUE(std::regex_search(pageObject, m, contents)) << pageObject;
    const std::size_t contentAt = bytes.find("\n" + m[1].str() + " 0 obj");
    const std::size_t stream = bytes.find("stream\r\n", contentAt);
    EXPECT_NE(contentAt, std::string::npos);
    EXPECT_NE(stream, std::string::npos);
    return inflated(bytes, stream + 8);
}

// A filled rectangle of a page in the coordinates it is drawn in (the printer's page, the
// origin at its bottom left), with the fill colour it was drawn in.
struct Bar {
    double x;
    double y;
    double width;
    double height;
    double r;
    double g;
    double b;
    double top() const { return y + height; }
    double right() const { return x + width; }
};

// The rectangles that the content fills (re ... f), in the order drawn.
inline std::vector<Bar> filledRectangles(const std::string& content) {
    std::vector<Bar> bars;
    std::vector<double> numbers;
    double r = 0;
    double g = 0;
    double b = 0;
    std::vector<Bar> path;
    std::istringstream in(content);
    std::string token;
    while (in >> token) {
        if (token[0] == '(') {
            // A text: skipped to its end (the operands of Tj never hold a parenthesis here).
            while (token.back() != ')' || token.size() < 2) {
                std::string more;
                if (!(in >> more)) {
                    break;
                }
                token += " " + more;
            }
            numbers.clear();
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(token.c_str(), &end);
        if (end != nullptr && *end == '\0') {
            numbers.push_back(value);
            continue;
        }
        if (token == "rg" && numbers.size() >= 3) {
            r = numbers[numbers.size() - 3];
            g = numbers[numbers.size() - 2];
            b = numbers[numbers.size() - 1];
        } else if (token == "re" && numbers.size() >= 4) {
            const std::size_t n = numbers.size();
            path.push_back(
                {numbers[n - 4], numbers[n - 3], numbers[n - 2], numbers[n - 1], 0, 0, 0});
        } else if (token == "f" || token == "F" || token == "f*") {
            for (Bar bar : path) {
                bar.r = r;
                bar.g = g;
                bar.b = b;
                // A rectangle of negative height is the same rectangle.
                if (bar.height < 0) {
                    bar.y += bar.height;
                    bar.height = -bar.height;
                }
                bars.push_back(bar);
            }
            path.clear();
        } else if (token == "n" || token == "S") {
            path.clear();
        }
        numbers.clear();
    }
    return bars;
}

}  // namespace quentaro::testing
