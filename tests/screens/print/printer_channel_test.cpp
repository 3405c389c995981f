#include "print/printer_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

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
    channel.sendNumber(-3.0f);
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

// A port that takes many lines in one write, as the file destination does.
class CollectingPrinter : public MemoryPrinter {
  public:
    bool takesManyLines() const override { return true; }
};

TEST(PrinterChannel, APortThatTakesManyLinesGetsTheFirstAtOnceThenLargePieces) {
    CollectingPrinter collecting;
    MemoryPrinter perLine;
    PrinterChannel many(collecting, 5);
    PrinterChannel one(perLine, 5);
    const std::string line = std::string(70, 'x');
    for (PrinterChannel* channel : {&many, &one}) {
        channel->sendText("FIRST");
        channel->endLine();
    }
    // The first line opens the destination: a fault there shows at once.
    EXPECT_EQ(collecting.writes, 1);
    EXPECT_EQ(collecting.bytes, "FIRST\r\n");
    std::size_t sent = collecting.bytes.size();
    int lines = 0;
    while (collecting.writes == 1) {
        for (PrinterChannel* channel : {&many, &one}) {
            channel->sendText(line);
            channel->tabTo(75);
            channel->endLine();
        }
        sent += 76;
        ++lines;
    }
    // Nothing more until a piece of kCollectedBytes was together.
    EXPECT_EQ(sent, collecting.bytes.size());
    EXPECT_GE(collecting.bytes.size(), PrinterChannel::kCollectedBytes);
    EXPECT_LT(collecting.bytes.size(), PrinterChannel::kCollectedBytes + 76 + 7);
    for (PrinterChannel* channel : {&many, &one}) {
        channel->sendText("LAST");
    }
    EXPECT_EQ(many.column(), 4);
    many.flush();
    one.flush();
    EXPECT_EQ(collecting.writes, 3);
    EXPECT_EQ(perLine.writes, 1 + lines + 1);
    EXPECT_EQ(collecting.bytes, perLine.bytes);
}

TEST(PrinterChannel, RecordedLinesGoOutAsTheyWereMade) {
    LineRecording lines;
    {
        PrinterChannel recorder(lines);
        recorder.sendText("ONE");
        recorder.endLine();
        recorder.sendText(std::string(85, 'w'));  // wraps: two lines
        recorder.tabTo(10);
        recorder.endLine();
        recorder.endLine();
    }
    const RecordedLines recording = lines.finish();
    ASSERT_EQ(recording.lineCount(), 4u);
    EXPECT_EQ(recording.line(1), std::string(80, 'w') + "\r\n");
    EXPECT_EQ(recording.bytes(2, 4), "wwwww    \r\n\r\n");
    // Made afresh, the same lines.
    MemoryPrinter afresh;
    {
        PrinterChannel channel(afresh);
        channel.sendText("ONE");
        channel.endLine();
        channel.sendText(std::string(85, 'w'));
        channel.tabTo(10);
        channel.endLine();
        channel.endLine();
    }
    MemoryPrinter perLine;
    CollectingPrinter collecting;
    for (MemoryPrinter* printer : {&perLine, static_cast<MemoryPrinter*>(&collecting)}) {
        PrinterChannel channel(*printer);
        channel.sendRecorded(recording, 0, 1);
        channel.sendRecorded(recording, 1, 1);
        channel.sendRecorded(recording, 1, 4);
        EXPECT_EQ(channel.column(), 0);
        channel.flush();
    }
    EXPECT_EQ(perLine.bytes, afresh.bytes);
    EXPECT_EQ(perLine.writes, 4);
    EXPECT_EQ(collecting.bytes, afresh.bytes);
    EXPECT_EQ(collecting.writes, 2);
}

// A port that takes many lines and tells which of its gathered parts lie in a recording.
class GatheringPrinter : public CollectingPrinter {
  public:
    std::string_view recording;  // only compared with
    int partsInRecording = 0;
    void writeGathered(std::span<const std::string_view> pieces) override {
        const std::string_view all = recording;
        for (std::string_view piece : pieces) {
            partsInRecording +=
                piece.data() >= all.data() && piece.data() < all.data() + all.size();
        }
        CollectingPrinter::writeGathered(pieces);
    }
};

TEST(PrinterChannel, RecordedLinesAreHandedOverFromTheRecording) {
    auto record = [] {
        LineRecording lines;
        PrinterChannel recorder(lines);
        for (int i = 0; i < 40; ++i) {
            recorder.sendText("ROW " + std::to_string(i) + std::string(40, '-'));
            recorder.endLine();
        }
        return lines.finish();
    };
    const RecordedLines recording = record();
    ASSERT_GE(recording.size(), PrinterChannel::kGatheredAtLeast);
    const std::string expected = "FIRST\r\nOWN\r\n" + std::string(recording.bytes(0, 40)) +
                                 "MID\r\n" + std::string(recording.bytes(0, 40)) + "TAIL";
    struct Case {
        const char* name;
        bool keep;  // the lines sent go before the flush: the channel keeps their bytes
    };
    for (const Case c : {Case{"handed over", false}, Case{"kept, then the lines sent go", true}}) {
        SCOPED_TRACE(c.name);
        auto lines = std::make_unique<RecordedLines>(record());
        GatheringPrinter printer;
        printer.recording = lines->bytes(0, lines->lineCount());
        PrinterChannel channel(printer);
        channel.sendText("FIRST");
        channel.endLine();
        channel.sendText("OWN");
        channel.endLine();
        channel.sendRecorded(*lines, 0, 10);
        channel.sendRecorded(*lines, 10, 40);  // lengthens the same part
        channel.sendText("MID");
        channel.endLine();
        channel.sendRecorded(*lines, 0, 40);
        channel.sendText("TAIL");
        EXPECT_EQ(printer.writes, 1);
        if (c.keep) {
            // The channel shares the recorded bytes: they are handed over from the recording
            // itself, which lives on for it.
            lines.reset();
            channel.flush();
            EXPECT_EQ(printer.partsInRecording, 2);
        } else {
            channel.flush();
            EXPECT_EQ(printer.partsInRecording, 2);
            EXPECT_EQ(channel.column(), 4);
        }
        EXPECT_EQ(printer.bytes, expected);
        EXPECT_EQ(printer.writes, 2);
    }
}

}  // namespace
}  // namespace quentaro::test
