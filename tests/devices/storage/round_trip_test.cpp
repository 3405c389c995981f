// What the program writes reads back as written, also for texts that a file written elsewhere
// brought in longer than the format holds.
#include <gtest/gtest.h>

#include <string>

#include "files_fixture.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"

namespace quentaro {
namespace {

using testing::writeBytes;

TEST(RoundTrip, ATextOfTheLongestLengthSavesAndLoadsWithoutShiftingTheFields) {
    TempDir dir;
    // A file written elsewhere with a name of 300 bytes: the reader takes 255 of them.
    writeBytes(dir / "LONG.STA",
               "\"" + std::string(300, 'N') + "\",\"4 Oak Ave\",\"Portland\",1\r\n");
    Statement loaded;
    EXPECT_EQ(testing::errorOf([&] { readStatementFile(dir.path(), "LONG.STA", loaded); }), 62);

    Statement statement;
    statement.customerStreet = "4 Oak Ave";
    statement.customerCity = "Portland, OR";
    statement.maxLines = 36;
    statement.lineCount = 1;
    statement.lines[1] = {"03/01/89", "A-1", "Paint", 19.99, 0, 0};
    for (std::size_t length : {254u, 255u}) {
        SCOPED_TRACE(length);
        statement.customerName = std::string(length, 'N');
        statement.lines[1].lineDescription = std::string(length, 'D');
        writeStatementFile(dir.path(), "COPY.STA", statement);
        Statement again;
        readStatementFile(dir.path(), "COPY.STA", again);
        EXPECT_EQ(again.customerName, std::string(254, 'N'));
        EXPECT_EQ(again.customerStreet, "4 Oak Ave");
        EXPECT_EQ(again.customerCity, "Portland, OR");
        EXPECT_EQ(again.lines[1].lineDescription, std::string(254, 'D'));
        EXPECT_EQ(again.lines[1].lineCharge, 19.99);
        EXPECT_EQ(again.lineCount, 1);
    }
}

TEST(RoundTrip, ASetupWithTheLongestTextsSavesAndLoadsUnchanged) {
    AppHarness fixture;
    App& app = fixture.app;
    app.setup.colorScheme = "1";
    app.setup.disclaimer1 = std::string(255, 'D');
    app.setup.disclaimer4 = "Last";
    app.statement.commentLine = std::string(255, 'C');
    // No STATESET yet: the whole setup is written once the operator agrees.
    fixture.terminal.type("y");
    saveSetupFile(app);
    const SetupRecord saved = app.setup;
    app.setup = SetupRecord{};
    loadSetupFile(app);
    EXPECT_EQ(app.setup.disclaimer1, std::string(254, 'D'));
    EXPECT_EQ(app.statement.commentLine, std::string(254, 'C'));
    EXPECT_EQ(app.setup.disclaimer4, "Last");
    EXPECT_EQ(app.setup.colorScheme, saved.colorScheme);
}

}  // namespace
}  // namespace quentaro
