#include "print/printer_channel.h"

#include <gtest/gtest.h>

#include "console/run_error.h"
#include "print_fixture.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

// The channel's bytes for a few steps, with the column it is left at.
struct Step {
    enum Kind { Text, Tab, End } kind;
    std::string text;
    int column = 0;
};

TEST(PrinterChannel, TextTabAndLineEndRules) {
    struct Case {
        const char* name;
        int startColumn;
        std::vector<Step> steps;
        std::string bytes;
        int column;
    };
    const Case cases[] = {
        {"text counts its bytes", 0, {{Step::Text, "ABC", 0}}, "ABC", 3},
        {"tab sends blanks up to the column", 3, {{Step::Tab, "", 8}}, "    ", 7},
        {"tab to the column it stands at sends nothing", 7, {{Step::Tab, "", 8}}, "", 7},
        {"tab behind the counter ends the line first", 10, {{Step::Tab, "", 3}}, "\r\n  ", 2},
        {"text that fits exactly reaches 80 and ends the line",
         70,
         {{Step::Text, "0123456789", 0}},
         "0123456789\r\n",
         0},
        {"text that does not fit starts a new line",
         71,
         {{Step::Text, "0123456789", 0}},
         "\r\n0123456789",
         10},
        {"text longer than a line runs on",
         75,
         {{Step::Text, std::string(90, 'x'), 0}},
         std::string(5, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(5, 'x'),
         5},
        {"line feeds count as columns", 78, {{Step::Text, "\n\n\n", 0}}, "\r\n\n\n\n", 3},
        {"empty text sends nothing", 0, {{Step::Text, "", 0}}, "", 0},
        {"line end", 5, {{Step::End, "", 0}}, "\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPrinter printer;
        PrinterChannel channel(printer, c.startColumn);
        for (const Step& step : c.steps) {
            if (step.kind == Step::Text) {
                channel.sendText(step.text);
            } else if (step.kind == Step::Tab) {
                channel.tabTo(step.column);
            } else {
                channel.endLine();
            }
        }
        EXPECT_EQ(channel.column(), c.column);
        channel.flush();
        EXPECT_EQ(printer.bytes, c.bytes);
    }
}

TEST(PrinterChannel, NumbersCarryTheirBlanks) {
    MemoryPrinter printer;
    PrinterChannel channel(printer);
    channel.sendNumber(1.0f);
    channel.sendNumber(2.5f);
    channel.sendNumber(-3.0);
    channel.flush();
    EXPECT_EQ(printer.bytes, " 1  2.5 -3 ");
}

TEST(PrinterChannel, CodesAreOneByteAndOutsideAByteAreErrorFive) {
    MemoryPrinter printer;
    PrinterChannel channel(printer);
    channel.sendCode(0);
    channel.sendCode(27);
    channel.sendCode(255);
    EXPECT_EQ(channel.column(), 3);
    for (std::int16_t bad : {std::int16_t{-1}, std::int16_t{256}, std::int16_t{32767}}) {
        try {
            channel.sendCode(bad);
            FAIL() << bad;
        } catch (const RunError& error) {
            EXPECT_EQ(error.number, 5);
        }
    }
    channel.flush();
    EXPECT_EQ(printer.bytes, std::string("\0\x1b\xff", 3));
}

TEST(PrinterChannel, OneWritePerLineEnd) {
    MemoryPrinter printer;
    PrinterChannel channel(printer);
    channel.sendText("TO:");
    channel.tabTo(8);
    channel.sendText("NAME");
    EXPECT_EQ(printer.writes, 0);
    channel.endLine();
    EXPECT_EQ(printer.writes, 1);
    EXPECT_EQ(printer.bytes, "TO:    NAME\r\n");
    channel.sendText(std::string(80, 'x'));
    EXPECT_EQ(printer.writes, 2);
}

TEST(PrinterChannel, LineIsNotSentTwiceAfterAFault) {
    MemoryPrinter printer;
    printer.failAfterBytes = 4;
    printer.failNumber = 57;
    PrinterChannel channel(printer);
    channel.sendText("ABCDEF");
    EXPECT_THROW(channel.endLine(), RunError);
    channel.flush();
    EXPECT_EQ(printer.bytes, "ABCD");
    EXPECT_EQ(printer.writes, 1);
}

}  // namespace
}  // namespace quentaro::test
