#include "storage/statement_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "files_fixture.h"
#include "injected_faults.h"
#include "model/balance.h"
#include "model/errors.h"
#include "storage/safe_write.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::readBytes;
using testing::statementDump;
using testing::writeBytes;

Statement twoLineStatement() {
    Statement s;
    s.customerName = "John Smith";
    s.customerStreet = "12 Elm St.";
    s.customerCity = "Springfield, IL 62701";
    s.balanceForward = s.savedBalanceForward = 150.25;
    s.listMode = "L";
    s.maxLines = 36;
    s.lineCount = 2;
    s.lines[1] = {"03/01/89", "1001", "Widgets", 0.05, 0, 150.30};
    s.lines[2] = {"03/05/89", "", "Payment", 0, 100, 50.30};
    // An older statement's line above lineCount: not part of this statement.
    s.lines[3] = {"01/01/88", "9", "Old line", 7, 0, 0};
    return s;
}

const std::string kEmptyRecord = "\"\",\"\",\"\",0,0\r\n";

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

const std::string kTwoLineFile =
    "\"John Smith\",\"12 Elm St.\",\"Springfield, IL 62701\",150.25,\"L\",36\r\n"
    "\"03/01/89\",\"1001\",\"Widgets\",5E-002,0\r\n"
    "\"03/05/89\",\"\",\"Payment\",0,100\r\n" +
    repeated(kEmptyRecord, 34) + "0,\"\",2\r\n";

TEST(StatementFile, ATwoLineStatementIsThirtyEightLines) {
    TempDir dir;
    writeStatementFile(dir.path(), "smith.dat", twoLineStatement());
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"SMITH.DAT"});
    const std::string bytes = readBytes(dir / "SMITH.DAT");
    EXPECT_EQ(bytes, kTwoLineFile);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 38);
}

TEST(StatementFile, AStatementSavedRightAfterStartUpIsTwoLines) {
    EXPECT_EQ(statementFileBytes(Statement{}), "\"\",\"\",\"\",0,\"\",0\r\n0,\"\",0\r\n");
}

TEST(StatementFile, AnOwnCommentAndFullTable) {
    Statement s = twoLineStatement();
    s.ownCommentFlag = 1;
    s.ownComment = "Thanks, \"friend\"";
    s.lineCount = 36;
    for (int i = 3; i <= 36; ++i) {
        s.lines[i] = {"D", "I", "X", double(i), -0.5, 0};
    }
    const std::string bytes = statementFileBytes(s);
    EXPECT_NE(bytes.find("\r\n\"D\",\"I\",\"X\",36,-.5\r\n1,\"Thanks, 'friend'\",36\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.find(kEmptyRecord), std::string::npos);
}

TEST(StatementFile, SaveAndLoadGiveTheStatementBack) {
    TempDir dir;
    Statement saved = twoLineStatement();
    saved.ownCommentFlag = 1;
    saved.ownComment = "  Pay by the 15th, please  ";
    saved.lines[1].lineCharge = 1234567.89;
    saved.lines[2].lineCredit = 99999999.99;
    writeStatementFile(dir.path(), "round.trp", saved);

    Statement loaded;
    loaded.lines[1].lineBalance = 11;  // balances are not in the file: the old ones stay
    loaded.lines[5] = {"x", "y", "z", 1, 2, 3};
    loaded.commentLine = "chosen by the review";
    readStatementFile(dir.path(), "Round.Trp", loaded);

    Statement expected = saved;
    expected.lines[1].lineBalance = 11;
    expected.lines[2].lineBalance = 0;
    expected.lines[3] = {};  // saved as an empty record
    expected.lines[5] = {"", "", "", 0, 0, 3};
    expected.commentLine = "chosen by the review";
    EXPECT_EQ(statementDump(loaded), statementDump(expected));
}

TEST(StatementFile, AChargeOfFiveCentsComesBackExactly) {
    TempDir dir;
    writeStatementFile(dir.path(), "CENTS", twoLineStatement());
    Statement loaded;
    readStatementFile(dir.path(), "cents", loaded);
    EXPECT_EQ(loaded.lines[1].lineCharge, 0.05);
    EXPECT_EQ(loaded.customerCity, "Springfield, IL 62701");
}

TEST(StatementFile, SavingTwiceKeepsTheSecondStatement) {
    TempDir dir;
    writeStatementFile(dir.path(), "twice", twoLineStatement());
    writeStatementFile(dir.path(), "TWICE", Statement{});
    EXPECT_EQ(readBytes(dir / "TWICE"), statementFileBytes(Statement{}));
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"TWICE"});
}

TEST(StatementFile, AStartUpFileLoadsAndLeavesTheLineTable) {
    TempDir dir;
    writeBytes(dir / "EMPTY", statementFileBytes(Statement{}));
    Statement s = twoLineStatement();
    readStatementFile(dir.path(), "EMPTY", s);
    EXPECT_EQ(s.maxLines, 0);
    EXPECT_EQ(s.lineCount, 0);
    EXPECT_EQ(s.customerName, "");
    EXPECT_EQ(s.lines[1].lineDescription, "Widgets");
    EXPECT_EQ(s.lines[3].lineDescription, "Old line");
}

TEST(StatementFile, AHandWrittenFileLoadsByTheReadingRules) {
    TempDir dir;
    writeBytes(dir / "HAND.TXT", testing::fixtureBytes("STMT_HAND.TXT"));
    Statement s;
    readStatementFile(dir.path(), "hand.txt", s);
    EXPECT_EQ(s.customerName, "Jane Doe");
    EXPECT_EQ(s.customerStreet, "4 Oak Ave ");  // blanks after an unquoted text are kept
    EXPECT_EQ(s.customerCity, "Portland, OR 97201");
    EXPECT_EQ(s.balanceForward, -12.5);
    EXPECT_EQ(s.savedBalanceForward, -12.5);
    EXPECT_EQ(s.listMode, "L");
    EXPECT_EQ(s.maxLines, 3);
    EXPECT_EQ(s.lines[1].lineDate, "03/01/89");
    EXPECT_EQ(s.lines[1].lineInvoice, "A-1");
    EXPECT_EQ(s.lines[1].lineDescription, "Paint  ");
    EXPECT_EQ(s.lines[1].lineCharge, 19.99);
    EXPECT_EQ(s.lines[2].lineDescription, "Refund");
    EXPECT_EQ(s.lines[2].lineCredit, 0.05);
    EXPECT_EQ(s.lines[3].lineDate, "");
    EXPECT_EQ(s.ownCommentFlag, 1);
    EXPECT_EQ(s.ownComment, "Pay soon");
    EXPECT_EQ(s.lineCount, 2);
}

TEST(StatementFile, ACutShortFileFailsAndChangesNothing) {
    TempDir dir;
    Statement s;
    s.customerName = "In memory";
    s.lines[1] = {"a", "b", "c", 1, 2, 3};
    const std::string before = statementDump(s);
    // Every cut before the last number fails; the last field may lose its line end.
    for (std::size_t length = 0; length + 2 < kTwoLineFile.size(); ++length) {
        writeBytes(dir / "CUT", kTwoLineFile.substr(0, length));
        ASSERT_EQ(errorOf([&] { readStatementFile(dir.path(), "CUT", s); }), kErrorInputPastEnd)
            << length;
        ASSERT_EQ(statementDump(s), before) << length;
    }
    writeBytes(dir / "CUT", kTwoLineFile.substr(0, kTwoLineFile.size() - 2));
    readStatementFile(dir.path(), "CUT", s);
    EXPECT_EQ(s.lineCount, 2);
}

TEST(StatementFile, LineNumbersOutOfRangeRejectTheFile) {
    TempDir dir;
    auto file = [](const std::string& maxLines, int records, const std::string& last) {
        return "\"N\",\"S\",\"C\",1,\"L\"," + maxLines + "\r\n" + repeated(kEmptyRecord, records) +
               last + "\r\n";
    };
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    };
    const Case cases[] = {
        {"maxLines 37", file("37", 37, "0,\"\",0"), kErrorOverflow},
        {"maxLines beyond 16 bits", file("40000", 0, "0,\"\",0"), kErrorOverflow},
        {"lineCount 37", file("36", 36, "0,\"\",37"), kErrorOverflow},
        {"lineCount above maxLines", file("2", 2, "0,\"\",3"), kErrorOverflow},
        {"lineCount below 0", file("36", 36, "0,\"\",-1"), kErrorOverflow},
        {"lineCount not whole", file("36", 36, "0,\"\",1.5"), kErrorOverflow},
        {"negative maxLines", file("-1", 0, "0,\"\",0"), kErrorOverflow},
        {"maxLines rounded to 36", file("36.4", 36, "0,\"\",36"), 0},
        {"fewer lines than slots", file("2", 2, "0,\"\",2"), 0},
    };
    for (const Case& c : cases) {
        Statement s = twoLineStatement();
        const std::string before = statementDump(s);
        writeBytes(dir / "BIG", c.bytes);
        EXPECT_EQ(errorOf([&] { readStatementFile(dir.path(), "BIG", s); }), c.error) << c.what;
        if (c.error != 0) {
            EXPECT_EQ(statementDump(s), before) << c.what;
        } else {
            EXPECT_EQ(s.customerName, "N") << c.what;
        }
    }
}

// The own-comment flag is a 16-bit whole number, as maxLines is: rounded to the nearest, halves
// to the even neighbour, error 6 only outside -32768..32767; only 1 is an own comment. A save
// writes the rounded number back.
TEST(StatementFile, TheOwnCommentFlagIsRoundedLikeTheOtherWholeNumbers) {
    TempDir dir;
    struct Case {
        const char* text;
        int error;
        int flag;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"1", 0, 1},
        {".5", 0, 0},
        {"0.5", 0, 0},
        {"-.5", 0, 0},
        {".7", 0, 1},
        {"1.49", 0, 1},
        {"1.5", 0, 2},
        {"2.5", 0, 2},
        {"-1.5", 0, -2},
        {"5E-001", 0, 0},
        {"1D0", 0, 1},
        {"&H1", 0, 1},
        {"1abc", 0, 1},
        {"abc", 0, 0},
        {"", 0, 0},
        {"32767", 0, 32767},
        {"32767.4", 0, 32767},
        {"-32768.5", 0, -32768},
        {"32767.5", kErrorOverflow, 0},
        {"-32768.6", kErrorOverflow, 0},
        {"40000", kErrorOverflow, 0},
        {"1E+016", kErrorOverflow, 0},
    };
    const std::string head =
        "\"N\",\"S\",\"C\",1,\"L\",2\r\n\"03/01/89\",\"\",\"Nails\",2.5,0\r\n" + kEmptyRecord;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(dir / "FLAG.STA", head + c.text + ",\"Own words\",1\r\n");
        Statement s = twoLineStatement();
        const std::string before = statementDump(s);
        ASSERT_EQ(errorOf([&] { readStatementFile(dir.path(), "FLAG.STA", s); }), c.error);
        if (c.error != 0) {
            EXPECT_EQ(statementDump(s), before);
            continue;
        }
        EXPECT_EQ(s.ownCommentFlag, c.flag);
        EXPECT_EQ(s.ownComment, "Own words");
        EXPECT_EQ(s.lineCount, 1);
        computeRunningBalances(s);
        chooseComment(s, finalBalance(s));
        EXPECT_EQ(s.commentLine, c.flag == 1 ? "Own words" : kCommentPayNoPeriod);
        const std::string saved = statementFileBytes(s);
        EXPECT_EQ(saved, head + std::to_string(c.flag) + ",\"Own words\",1\r\n");
    }
}

TEST(StatementFile, FileErrorsHaveTheirNumbers) {
    TempDir dir;
    fs::create_directory(dir / "FOLDER");
    Statement s;
    EXPECT_EQ(errorOf([&] { readStatementFile(dir.path(), "", s); }), kErrorBadFileName);
    EXPECT_EQ(errorOf([&] { writeStatementFile(dir.path(), "", s); }), kErrorBadFileName);
    EXPECT_EQ(errorOf([&] { readStatementFile(dir.path(), "NOSUCH", s); }), kErrorFileNotFound);
    EXPECT_EQ(errorOf([&] { readStatementFile(dir.path(), "no/such", s); }), kErrorPathNotFound);
    EXPECT_EQ(errorOf([&] { writeStatementFile(dir.path(), "no/such", s); }), kErrorPathNotFound);
    EXPECT_EQ(errorOf([&] { writeStatementFile(dir.path(), "folder", s); }), kErrorPathFileAccess);
    EXPECT_EQ(errorOf([&] { readStatementFile(dir.path(), "FOLDER", s); }), kErrorPathFileAccess);
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"FOLDER"});
}

TEST(StatementFile, NoFileLeftToOpen) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers need file descriptors of their own";
#endif
    TempDir dir;
    writeStatementFile(dir.path(), "ANY", Statement{});
    const int status =
        testing::inChild([] { return true; },
                         [&] {
                             const int lowestFree = ::dup(0);
                             ::close(lowestFree);
                             const rlimit limit{rlim_t(lowestFree), rlim_t(lowestFree)};
                             ::setrlimit(RLIMIT_NOFILE, &limit);
                             Statement s;
                             return errorOf([&] { readStatementFile(dir.path(), "ANY", s); });
                         });
    EXPECT_EQ(status, kErrorTooManyFiles);
}

// The batch commands save over the file they read only while it is still that file.
TEST(StatementFile, SaveOverAFileStillAsItWasRead) {
    TempDir dir;
    writeStatementFile(dir.path(), "A.STA", Statement{});
    struct stat read {};
    ASSERT_EQ(::stat((dir / "A.STA").c_str(), &read), 0);
    ASSERT_TRUE(saveStatementOver(dir / "A.STA", twoLineStatement(), identityOf(read)));
    EXPECT_EQ(readBytes(dir / "A.STA"), kTwoLineFile);
    // Another save since: nothing is written.
    EXPECT_FALSE(saveStatementOver(dir / "A.STA", Statement{}, identityOf(read)));
    EXPECT_EQ(readBytes(dir / "A.STA"), kTwoLineFile);
    EXPECT_FALSE(saveStatementOver(dir / "GONE.STA", Statement{}, identityOf(read)));
    EXPECT_FALSE(fs::exists(dir / "GONE.STA"));
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"A.STA"});
}

TEST(StatementFile, FailedSavesKeepTheOldFile) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<bool()> setup;
        std::function<void()> prepare;
        int error;
    };
    const fs::path file = dir / "KEEP.DAT";
    const std::string old = statementFileBytes(Statement{});
    const Case cases[] = {
        {"read-only file", testing::becomeUnprivileged, nullptr, kErrorPathFileAccess},
        {"full disk", [&] { return testing::mountSmallDisk(dir.path(), "64k"); },
         [&] { testing::fillDisk(dir.path()); }, kErrorDiskFull},
        {"write-protected disk", [&] { return testing::mountSmallDisk(dir.path(), "64k"); },
         [&] { testing::remountReadOnly(dir.path()); }, kErrorPermissionDenied},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "FILLER");
        writeBytes(file, old);
        fs::permissions(file, fs::perms(0444));
        const int status = testing::inChild(c.setup, [&] {
            writeBytes(file, old);  // on the small disk, when there is one
            if (c.prepare) {
                c.prepare();
            }
            const int error =
                errorOf([&] { writeStatementFile(dir.path(), "keep.dat", twoLineStatement()); });
            std::vector<std::string> names = testing::entryNames(dir.path());
            std::erase(names, "FILLER");
            return readBytes(file) == old && names == std::vector<std::string>{"KEEP.DAT"} ? error
                                                                                           : 200;
        });
        if (status != testing::kChildSkipped) {
            EXPECT_EQ(status, c.error) << c.what;
        }
    }
}

}  // namespace
}  // namespace quentaro
