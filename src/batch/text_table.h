// The lines of the tables the batch commands write for an 80-column terminal.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace quentaro {

// Where the lines of a table go, each in PC bytes: the terminal, or the report's pages.
class TableSink {
  public:
    // The title above the table, its column heading, or the rest of it.
    enum class Part { Title, Heading, Body };
    virtual ~TableSink() = default;
    // keepWithNext: the line stays on one page with the line after it.
    virtual void line(Part part, std::string_view pcText, bool keepWithNext) = 0;
};

// The lines as the terminal shows them: each one UTF-8 on the stream, with its line end.
class StreamTableSink final : public TableSink {
  public:
    explicit StreamTableSink(std::ostream& out) : out_(out) {}
    void line(Part part, std::string_view pcText, bool keepWithNext) override;

  private:
    std::ostream& out_;
};

// The columns that every table of statements begins a line with (the summary, the close's and
// the import's listings): the file from column 1, its name cut to 12 characters, then the
// customer from column 15. A rule of 79 dashes stands under the heading and above the totals.
inline constexpr int kFileColumn = 1;
inline constexpr int kFileWidth = 12;
inline constexpr int kCustomerColumn = 15;
inline constexpr int kRuleWidth = 79;

// The rule of a table.
std::string tableRule();

// One line of a table in PC bytes, written from left to right.
class TableLine {
  public:
    // The text from the column on, with at least one blank after what stands before it.
    TableLine& at(int column, std::string_view text);
    // The text so that it ends at the column, when there is room.
    TableLine& endingAt(int column, std::string_view text);
    // The text right after what stands before it.
    TableLine& append(std::string_view text);
    // A statement's file name and customer in their columns, each cut to its width (the
    // customer's `customerWidth`; a cut name ends in "~").
    TableLine& statement(std::string_view file, std::string_view customer, int customerWidth);
    void writeTo(std::ostream& out) const;
    void writeTo(TableSink& sink, TableSink::Part part = TableSink::Part::Body,
                 bool keepWithNext = false) const;

  private:
    std::string text_;
};

// The text cut to the width; a cut name or date ends in "~" so that it is not taken for another.
std::string fitted(std::string_view text, int width, bool markCut);

// A whole number of 0 or more in groups of three digits with commas: "1,000", "12,345,678".
std::string groupedDigits(unsigned long long number);

// The amount in the wider money picture without its padding; beyond the picture, the overflow
// form ("%" and the whole number) without its trailing blank.
std::string moneyText(double value);

// The date as MM/DD/YYYY ("03/31/1989").
std::string dateText(const Date& date);

}  // namespace quentaro
