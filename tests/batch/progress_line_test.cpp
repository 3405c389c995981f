// The progress line of the month-end commands on a terminal: drawn by the clock, out of the way
// of every other line the run writes, erased at the end, and nothing of it elsewhere. (The real
// terminal: tests/e2e/test_progress_line.sh.)
#include "batch/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "batch/summary.h"
#include "devices/storage/files_fixture.h"
#include "storage/statement_file.h"
#include "summary_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

// What a terminal shows of the bytes: each line as it stands after carriage returns and
// overwriting (the last line may be unfinished).
std::vector<std::string> shownLines(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (char c : bytes) {
        std::string& line = lines.back();
        if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
}

class Progress : public ::testing::Test {
  protected:
    std::stringbuf terminal;
    FakeClock clock;
    int columns = 80;
    ProgressLine line{clock, terminal, [this] { return columns; }};
    ProgressBuffer errorsBuffer{line, terminal};
    std::ostream errors{&errorsBuffer};
};

TEST_F(Progress, DrawnAtOnceThenAtMostTenTimesASecond) {
    line.step(1, 1000, "ACME.STA");
    EXPECT_EQ(terminal.str(), "\r1 of 1,000  ACME.STA");
    clock.seconds += 0.05;
    line.step(2, 1000, "BAKER.STA");
    EXPECT_EQ(terminal.str(), "\r1 of 1,000  ACME.STA");  // not yet
    clock.seconds += 0.05;
    line.step(412, 1000, "COLE.STA");
    EXPECT_EQ(shownLines(terminal.str()), std::vector<std::string>{"412 of 1,000  COLE.STA"});
    // A shorter text leaves nothing of the longer one.
    clock.seconds += 0.1;
    line.step(413, 1000, "D");
    EXPECT_EQ(shownLines(terminal.str()), std::vector<std::string>{"413 of 1,000  D"});
    line.end();
    EXPECT_EQ(shownLines(terminal.str()), std::vector<std::string>{""});
}

TEST_F(Progress, ErasedBeforeEveryOtherLineAndDrawnAgainAfterIt) {
    line.step(2, 3, "BAKER.STA");
    errors << "quentaro: BAKER.STA: file not found (error 53)" << '\n';
    EXPECT_EQ(shownLines(terminal.str()),
              (std::vector<std::string>{"quentaro: BAKER.STA: file not found (error 53)",
                                        "2 of 3  BAKER.STA"}));
    // The message is written in pieces, as the message writer writes it: the line stays away
    // until the message's end.
    terminal.str("");
    errors << "quentaro: ";
    EXPECT_EQ(shownLines(terminal.str()), std::vector<std::string>{"quentaro:"});
    clock.seconds += 1;
    line.step(3, 3, "COLE.STA");  // not drawn inside the message
    errors << "COLE.STA: changed while it was read\n";
    line.end();
    EXPECT_EQ(shownLines(terminal.str()),
              (std::vector<std::string>{"quentaro: COLE.STA: changed while it was read", ""}));
}

TEST_F(Progress, StandardOutputOnTheSameTerminalToo) {
    std::stringbuf outTarget;
    ProgressBuffer outBuffer(line, outTarget);
    std::ostream out(&outBuffer);
    line.step(1, 2, "A.STA");
    out << "A.STA: sent to ";
    const std::string erased = terminal.str();
    EXPECT_EQ(shownLines(erased), std::vector<std::string>{""});
    errors << "quentaro: a note\n";
    // Not drawn while the output's line is unfinished.
    EXPECT_EQ(terminal.str(), erased + "quentaro: a note\n");
    out << "a@example.com\n";
    EXPECT_EQ(outTarget.str(), "A.STA: sent to a@example.com\n");
    EXPECT_EQ(shownLines(terminal.str()),
              (std::vector<std::string>{"quentaro: a note", "1 of 2  A.STA"}));
}

TEST_F(Progress, CutToTheTerminalsWidthByCharacters) {
    columns = 12;
    line.step(1, 2, "M\xc3\x9cLLER.STA");
    EXPECT_EQ(terminal.str(), "\r1 of 2  M\xc3\x9cL");  // 11 characters
}

TEST_F(Progress, OnlyTheRunsOwnErrorStreamCarriesIt) {
    std::ostringstream plain;
    EXPECT_EQ(progressLineOf(plain), nullptr);
    EXPECT_EQ(progressLineOf(errors), &line);
    // A pipe or a file: the streams themselves, nothing added.
    std::ostringstream out;
    ProgressStreams streams(clock, out, plain, false, false, [] { return 80; });
    EXPECT_EQ(&streams.out(), &out);
    EXPECT_EQ(&streams.errors(), &plain);
    ProgressStreams onTerminal(clock, out, plain, true, false, [] { return 80; });
    EXPECT_NE(progressLineOf(onTerminal.errors()), nullptr);
    EXPECT_EQ(&onTerminal.out(), &out);
}

// A summary over a folder: each statement in turn, a message on its own line, nothing left.
TEST_F(SummaryFolder, TheSummaryShowsHowFarItIs) {
    std::stringbuf terminal;
    ProgressLine line(clock, terminal, [] { return 80; });
    ProgressBuffer buffer(line, terminal);
    std::ostream onTerminal(&buffer);
    SummaryOptions options;
    options.asOf = kAsOf;
    EXPECT_EQ(runSummary(options, clock, dir.path(), out, onTerminal), 2);
    // The fake clock stands still: drawn for the first file, and again after the message.
    const std::string bytes = terminal.str();
    EXPECT_EQ(bytes.find("\r1 of 14  ACME.STA"), 0u) << bytes;
    EXPECT_NE(bytes.find("(error 6)\n\r4 of 14  BIG.STA"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("quentaro: BIG.STA: a number out of range (error 6)\n"),
              std::string::npos);
    EXPECT_EQ(shownLines(bytes),
              (std::vector<std::string>{"quentaro: BIG.STA: a number out of range (error 6)", ""}));
    // The table on standard output has nothing of it.
    EXPECT_EQ(out.str().find('\r'), std::string::npos);
    // Without a terminal, nothing.
    EXPECT_EQ(summary({}), 2);
    EXPECT_EQ(errors.str(), "quentaro: BIG.STA: a number out of range (error 6)\n");
}

}  // namespace
}  // namespace quentaro::testing
