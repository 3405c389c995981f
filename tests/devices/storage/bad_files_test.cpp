// The bad files of tests/data/bad: each loads, or fails with the number the reading rules give,
// through the load itself and through the program (the error screen, or the fatal message at
// start-up). A load is all or nothing: a failed one leaves memory exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "files_fixture.h"
#include "injected_faults.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"
#include "testing/records_in_memory.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::statementDump;
using testing::writeBytes;

const fs::path kBad = fs::path(QUENTARO_SOURCE_DIR) / "tests" / "data" / "bad";

// The number a statement load gives (0: loaded), checking that a failed load changed nothing.
int loadStatementFile(const fs::path& folder, const std::string& name, Statement& statement) {
    const Statement before = statement;
    const int number = testing::errorOf([&] { readStatementFile(folder, name, statement); });
    if (number != 0) {
        EXPECT_EQ(statementDump(statement), statementDump(before)) << name;
    }
    return number;
}

struct StatementCase {
    std::string file;
    int number;  // 0: loads
    // For a file that loads: fields the rules read from it ("*": any name).
    std::string customerName = "";
    int maxLines = 0;
    int lineCount = 0;
    std::string firstDescription = "";
};

const std::vector<StatementCase> kStatementCases = {
    {"stmt_good.sta", 0, "JOHN Q. PUBLIC", 36, 3, "WIDGETS"},
    {"stmt_lf_only.sta", 0, "JOHN Q. PUBLIC", 36, 3, "WIDGETS"},
    // The last field is a number: the end of the data ends it.
    {"stmt_no_last_line_end.sta", 0, "JOHN Q. PUBLIC", 36, 3, "WIDGETS"},
    {"stmt_cut_in_name.sta", 62},
    {"stmt_cut_after_first_line.sta", 62},
    {"stmt_cut_in_a_line.sta", 62},
    {"stmt_cut_before_count.sta", 62},
    {"stmt_cut_in_own_comment.sta", 62},
    // Code 26 ends the data wherever it stands; after the last line end it changes nothing.
    {"stmt_code26_in_name.sta", 62},
    {"stmt_code26_in_lines.sta", 62},
    {"stmt_code26_after_end.sta", 0, "JOHN Q. PUBLIC", 36, 3, "WIDGETS"},
    // A text of 255 bytes and more: the rest (or the closing quote) begins the next field, and
    // the fields run out of step until maxLines reads the balance forward, 100.
    {"stmt_name_255.sta", 6},
    {"stmt_name_300.sta", 6},
    // Two fields too many on one line: every later field is read two places early.
    {"stmt_extra_fields.sta", 0, "JOHN Q. PUBLIC", 36, 1, "WIDGETS"},
    // A description of 4000 bytes is read as 255-byte fields over the next records.
    {"stmt_line_4000_bytes.sta", 0, "JOHN Q. PUBLIC", 36, 0, std::string(255, 'W')},
    {"stmt_maxlines_37.sta", 6},
    {"stmt_maxlines_32768.sta", 6},
    {"stmt_maxlines_0.sta", 0, "JOHN Q. PUBLIC", 0, 0, "Kept"},
    {"stmt_maxlines_minus_1.sta", 6},
    {"stmt_max_3_count_5.sta", 6},
    {"stmt_linecount_36.sta", 0, "JOHN Q. PUBLIC", 36, 36, "WIDGETS"},
    {"stmt_linecount_37.sta", 6},
    {"stmt_linecount_minus_1.sta", 6},
    {"stmt_linecount_2_5.sta", 6},
    {"stmt_empty.sta", 62},
    // Empty lines are empty texts and zeros: an empty statement.
    {"stmt_line_ends_only.sta", 0, "", 0, 0, "Kept"},
    {"stmt_garbage.sta", 62},
    {"stmt_garbage_nul.sta", 62},
    // No separator at all: nine fields of 255 bytes make an empty statement of 0 lines.
    {"stmt_garbage_ff.sta", 0, "*", 0, 0, "Kept"},
};

TEST(BadFiles, EachStatementFileLoadsOrFailsWithItsNumber) {
    int files = 0;
    for (const StatementCase& c : kStatementCases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(fs::is_regular_file(kBad / c.file));
        Statement statement = statementInMemory();
        ASSERT_EQ(loadStatementFile(kBad, c.file, statement), c.number);
        if (c.number == 0) {
            if (c.customerName != "*") {
                EXPECT_EQ(statement.customerName, c.customerName);
            }
            EXPECT_EQ(statement.maxLines, c.maxLines);
            EXPECT_EQ(statement.lineCount, c.lineCount);
            EXPECT_EQ(statement.lines[1].lineDescription, c.firstDescription);
            EXPECT_EQ(statement.savedBalanceForward, statement.balanceForward);
        }
        ++files;
    }
    // Every statement file of the folder is in the table.
    int stored = 0;
    for (const auto& entry : fs::directory_iterator(kBad)) {
        stored += entry.path().filename().string().starts_with("stmt_") ? 1 : 0;
    }
    EXPECT_EQ(stored, files);
}

TEST(BadFiles, TheLoadCommandShowsEachNumberAndKeepsTheStatement) {
    for (const StatementCase& c : kStatementCases) {
        SCOPED_TRACE(c.file);
        ASSERT_LE(c.file.size(), 30u);  // what the name prompt takes
        AppHarness fixture;
        App& app = fixture.app;
        fs::copy_file(kBad / c.file, fixture.dir / c.file);
        applyColorScheme(app, "3");
        app.statement = statementInMemory();
        const Statement before = app.statement;
        fixture.terminal.type(c.file + "\r");
        try {
            runScreens(app, Screen::Load);
        } catch (const KeysExhausted&) {
        }
        if (c.number != 0) {
            EXPECT_EQ(app.screen.rowUtf8(25), "Error No. " + std::to_string(c.number) +
                                                  " has occured. [ENTER] for menu: ?");
            EXPECT_EQ(statementDump(app.statement), statementDump(before));
        } else {
            EXPECT_EQ(app.errorNumber, 0);
            EXPECT_EQ(app.statement.lineCount, c.lineCount);
        }
    }
}

// The summary and the close pass over a folder's files that are not statement files: of the
// bad files, those that are whole in their records (whatever their values) are; the cut ones,
// the garbage and those whose long texts or extra fields push later fields out of place are
// not.
TEST(BadFiles, WhichAreStatementFiles) {
    const std::set<std::string> statementFiles{"stmt_good.sta",
                                               "stmt_lf_only.sta",
                                               "stmt_no_last_line_end.sta",
                                               "stmt_code26_after_end.sta",
                                               "stmt_maxlines_37.sta",
                                               "stmt_maxlines_0.sta",
                                               "stmt_maxlines_minus_1.sta",
                                               "stmt_max_3_count_5.sta",
                                               "stmt_linecount_36.sta",
                                               "stmt_linecount_37.sta",
                                               "stmt_linecount_minus_1.sta",
                                               "stmt_linecount_2_5.sta"};
    for (const StatementCase& c : kStatementCases) {
        EXPECT_EQ(isStatementFileText(readBytes(kBad / c.file)), statementFiles.count(c.file) == 1)
            << c.file;
    }
    const std::string good = readBytes(kBad / "stmt_good.sta");
    for (std::size_t size = 0; size + 2 < good.size(); ++size) {
        EXPECT_FALSE(isStatementFileText(good.substr(0, size))) << size;
    }
    // Files of other programs: notes, a picture, printed bytes, a spreadsheet of 40 lines.
    std::string spreadsheet;
    for (int i = 0; i < 40; ++i) {
        spreadsheet += "\"ACME\",\"Widgets\",12.50,\"03/01/89\"\r\n";
    }
    for (const std::string& other :
         {std::string("Call ACME\nBuy paper\n") + std::string(50, '\n'),
          std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
          std::string("\r\nTO:    ACME SUPPLY CO.\r\n      12 HARBOUR ROAD\r\n"), spreadsheet}) {
        EXPECT_FALSE(isStatementFileText(other)) << other;
    }
}

// A good file cut after every byte: 62 until the last field has begun, then the whole file.
TEST(BadFiles, AStatementFileCutShortAnywhereFailsWith62) {
    TempDir dir;
    const std::string good = readBytes(kBad / "stmt_good.sta");
    Statement whole = statementInMemory();
    ASSERT_EQ(loadStatementFile(kBad, "stmt_good.sta", whole), 0);
    // The last field is lineCount, one digit before the final line end.
    const std::size_t lastField = good.size() - 3;
    ASSERT_EQ(good.substr(lastField), "3\r\n");
    for (std::size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        writeBytes(dir / "CUT.STA", good.substr(0, length));
        Statement statement = statementInMemory();
        const int number = loadStatementFile(dir.path(), "CUT.STA", statement);
        if (length > lastField) {
            ASSERT_EQ(number, 0);
            ASSERT_EQ(statementDump(statement), statementDump(whole));
        } else {
            ASSERT_EQ(number, 62);
        }
    }
}

struct SetupCase {
    std::string file;
    int number;
    std::string companyName = "";
    int expandStartCode = 0;
    int condenseStartCode = 0;
    float topInchFlag = 0;
};

const std::vector<SetupCase> kSetupCases = {
    {"setup_good", 0, "ACME SUPPLY CO.", 14, 15, 1},
    {"setup_seven_lines", 62},
    {"setup_cut_in_company", 62},
    {"setup_cut_in_numbers", 62},
    {"setup_code_40000", 6},
    {"setup_code_minus_32769", 6},
    // 27.5 and -0.5 go to the even neighbour.
    {"setup_code_halves", 0, "ACME SUPPLY CO.", 28, 0, 1},
    {"setup_single_1e39", 6},
    // The one double field holds what no single could.
    {"setup_double_1e300", 0, "ACME SUPPLY CO.", 14, 15, 1},
    {"setup_code26_in_disclaimer", 62},
    {"setup_code26_after_end", 0, "ACME SUPPLY CO.", 14, 15, 1},
    // One field too many (the company name's rest, or an extra text): every later field is read
    // one place late, and the numbers come from the texts and codes before them.
    {"setup_company_300", 0, std::string(255, 'A'), 0, 20, 18},
    {"setup_extra_fields", 0, "ACME SUPPLY CO.", 0, 20, 18},
    {"setup_empty", 62},
    {"setup_garbage", 62},
};

class BadSetupFiles : public ::testing::Test, protected AppHarness {
  protected:
    // The number a setup load of the file's bytes gives, checking that a failure changed
    // nothing in memory.
    int loadSetup(const std::string& bytes) {
        writeBytes(dir / "STATESET", bytes);
        app.setup = setupInMemory();
        app.statement.commentLine = "Comment in memory";
        const int number = testing::errorOf([&] { loadSetupFile(app); });
        if (number != 0) {
            EXPECT_EQ(setupFileBytes(app.setup, app.statement.commentLine),
                      setupFileBytes(setupInMemory(), "Comment in memory"));
        }
        return number;
    }
};

TEST_F(BadSetupFiles, EachSetupFileLoadsOrFailsWithItsNumber) {
    int files = 0;
    for (const SetupCase& c : kSetupCases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(loadSetup(readBytes(kBad / c.file)), c.number);
        if (c.number == 0) {
            EXPECT_EQ(app.setup.companyName, c.companyName);
            EXPECT_EQ(app.setup.expandStartCode, c.expandStartCode);
            EXPECT_EQ(app.setup.condenseStartCode, c.condenseStartCode);
            EXPECT_EQ(app.setup.topInchFlag, c.topInchFlag);
        }
        ++files;
    }
    int stored = 0;
    for (const auto& entry : fs::directory_iterator(kBad)) {
        stored += entry.path().filename().string().starts_with("setup_") ? 1 : 0;
    }
    EXPECT_EQ(stored, files);
}

// At start-up a setup file that does not load ends the program with the fatal message.
TEST_F(BadSetupFiles, AtStartUpEachFailureIsTheFatalMessage) {
    for (const SetupCase& c : kSetupCases) {
        SCOPED_TRACE(c.file);
        FakeClock startClock;
        FakeTerminal startTerminal(&startClock);
        MemoryPrinter startPrinter;
        App started(startTerminal, startClock, startPrinter, dir.path());
        writeBytes(dir / "STATESET", readBytes(kBad / c.file));
        int status = -1;
        try {
            status = runScreens(started, Screen::Initialise);
        } catch (const KeysExhausted&) {
        }
        if (c.number != 0) {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(started.fatalMessage.starts_with("Error " + std::to_string(c.number) +
                                                         "  at pgm-ctr:"))
                << started.fatalMessage;
        } else {
            EXPECT_EQ(status, -1);  // the main menu waits for keys
            EXPECT_EQ(started.fatalMessage, "");
        }
    }
}

TEST_F(BadSetupFiles, ASetupFileCutShortAnywhereFailsWith62) {
    const std::string good = readBytes(kBad / "setup_good");
    ASSERT_EQ(loadSetup(good), 0);
    const std::string whole = setupFileBytes(app.setup, app.statement.commentLine);
    // The last field is the fourth disclaimer line, a quoted text.
    const std::size_t closingQuote = good.size() - 3;
    ASSERT_EQ(good.substr(closingQuote), "\"\r\n");
    for (std::size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const int number = loadSetup(good.substr(0, length));
        if (length > closingQuote) {
            ASSERT_EQ(number, 0);
            ASSERT_EQ(setupFileBytes(app.setup, app.statement.commentLine), whole);
        } else {
            ASSERT_EQ(number, 62);
        }
    }
}

// Files that cannot be kept in the repository: made here.
TEST(BadFiles, FoldersLinksAndUnreadableFilesFailWithTheirNumbers) {
    TempDir dir;
    fs::create_directory(dir / "FOLDER.STA");
    fs::create_directory(dir / "SUB");
    fs::create_symlink(dir / "GONE.STA", dir / "DANGLING.STA");
    fs::create_symlink(dir / "LOOP2.STA", dir / "LOOP1.STA");
    fs::create_symlink(dir / "LOOP1.STA", dir / "LOOP2.STA");
    writeBytes(dir / "LOCKED.STA", readBytes(kBad / "stmt_good.sta"));
    ::chmod((dir / "LOCKED.STA").c_str(), 0);
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {
        {"FOLDER.STA", 75},   {"SUB", 75},       {"MISSING.STA", 53},  {"NONE/X.STA", 76},
        {"DANGLING.STA", 53}, {"LOOP1.STA", 76}, {"FOLDER.STA/X", 53}, {"", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Statement statement = statementInMemory();
        EXPECT_EQ(loadStatementFile(dir.path(), c.name, statement), c.number);
    }
    // Permissions do not hold for root: the unreadable file is read by another user.
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        Statement statement = statementInMemory();
        const int number = loadStatementFile(dir.path(), "LOCKED.STA", statement);
        return statementDump(statement) == statementDump(statementInMemory()) ? number : 1;
    });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user to read the locked file";
    }
    EXPECT_EQ(status, 75);
}

TEST_F(BadSetupFiles, ASetupFileThatIsAFolderOrUnreadableFailsWithItsNumber) {
    fs::create_directory(dir / "STATESET");
    EXPECT_EQ(testing::errorOf([&] { loadSetupFile(app); }), 75);
    fs::remove(dir / "STATESET");
    EXPECT_EQ(testing::errorOf([&] { loadSetupFile(app); }), 53);
    writeBytes(dir / "STATESET", readBytes(kBad / "setup_good"));
    ::chmod((dir / "STATESET").c_str(), 0);
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        const int number = testing::errorOf([&] { loadSetupFile(app); });
        return app.setup.companyName.empty() ? number : 1;
    });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user to read the locked file";
    }
    EXPECT_EQ(status, 75);
}

}  // namespace
}  // namespace quentaro
