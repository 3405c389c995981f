// The aging carried through the close: a balance forward explained by the statement's copies in
// archive/ of the working folder, the copies read as "no copy" wherever they cannot explain it.
#include <gtest/gtest.h>

#include <sstream>

#include "batch/aging.h"
#include "batch/archive_lookup.h"
#include "batch/batch_run.h"
#include "batch/summary.h"
#include "devices/storage/files_fixture.h"
#include "storage/file_reads.h"
#include "storage/statement_file.h"
#include "summary_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

using Columns = std::array<double, kAgingColumns>;

const Date kJanuary31{2027, 1, 31};

// October to December as the closes left them: a charge of October 5 is still partly open on
// January 31.
Statement october() {
    return statementOf("ACME SUPPLY", 0, {{"10/05/26", 300}, {"10/20/26", 100}});
}
Statement november() {  // the payment takes 150 of the October 5 charge
    return statementOf("ACME SUPPLY", 400, {{"11/10/26", 0, 150}, {"11/15/26", 80}});
}
Statement december() {  // the payment takes 100 more of it
    return statementOf("ACME SUPPLY", 330, {{"12/12/26", 50}, {"12/20/26", 0, 100}});
}
Statement january() {
    return statementOf("ACME SUPPLY", 280, {{"01/10/27", 20}});
}

class ArchiveAging : public ::testing::Test {
  protected:
    ArchiveAging() {
        copy("2026-10", "ACME.STA", october());
        copy("2026-11", "ACME.STA", november());
        copy("2026-12", "ACME.STA", december());
        save("ACME.STA", january());
    }

    void copy(const std::string& month, const std::string& name, const Statement& statement) {
        fs::create_directories(dir / "archive" / month);
        writeBytes(dir / "archive" / month / name, statementFileBytes(statement));
    }
    void save(const std::string& name, const Statement& statement) {
        writeBytes(dir / name, statementFileBytes(statement));
    }

    // The aging of a statement of the folder (or a path below it) as the summary makes it.
    Aging aged(const std::string& name, const Date& asOf = kJanuary31) {
        BatchStatement file;
        file.name = name;
        file.path = dir / name;
        readStatementBytes(readBytes(file.path), file.statement);
        ArchiveLookup archive(dir.path(), asOf);
        return ageStatement(file.statement, asOf, archive.forwardOf(file));
    }

    std::string summaryCsv(const Date& asOf = kJanuary31) {
        SummaryOptions options;
        options.csv = true;
        options.asOf = asOf;
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 0) << errors.str();
        return out.str();
    }

    TempDir dir;
    FakeClock clock;
};

TEST_F(ArchiveAging, AnOctoberChargeUnpaidOnJanuary31IsOverNinety) {
    const Aging aging = aged("ACME.STA");
    EXPECT_EQ(aging.closingBalance, 300);
    // October 5 (50 left) and October 20 (100) over 90 days, November 15 in 61-90, December 12
    // in 31-60, January 10 in 0-30; nothing left unexplained.
    EXPECT_EQ(aging.columns, (Columns{0, 20, 50, 80, 150}));
    EXPECT_FALSE(aging.priorUnexplained);
    EXPECT_FALSE(aging.unreadDate);
    EXPECT_NE(summaryCsv().find("\"ACME.STA\",\"ACME SUPPLY\",1,\"01/10/27\",300.00,0.00,20.00,"
                                "50.00,80.00,150.00,\"\",\"\"\r\n"),
              std::string::npos);
}

TEST_F(ArchiveAging, AsOfAnEarlierMonthTheLaterCopiesAreNotRead) {
    // As of November 30 the December copy is after the as-of month; November's copy has
    // another closing balance than January's balance forward: all of it is PRIOR.
    const Aging aging = aged("ACME.STA", Date{2026, 11, 30});
    EXPECT_EQ(aging.columns, (Columns{280, 20, 0, 0, 0}));
    EXPECT_TRUE(aging.priorUnexplained);
}

TEST_F(ArchiveAging, MonthsWithoutACopyArePassedOver) {
    // A month without lines is not archived: the newest folder that holds the name explains.
    fs::create_directories(dir / "archive" / "2027-01");
    save("ACME.STA", statementOf("ACME SUPPLY", 280, {}));
    // As of February 28: December 12 is 78 days old, the others over 90.
    const Aging aging = aged("ACME.STA", Date{2027, 2, 28});
    EXPECT_EQ(aging.columns, (Columns{0, 0, 0, 50, 230}));
    EXPECT_FALSE(aging.priorUnexplained);
}

// Each case spoils the newest copy or the statement; the whole balance forward is then PRIOR,
// marked, and the older copies that would explain it are not tried.
TEST_F(ArchiveAging, WhatIsNoCopyLeavesTheBalanceForwardUnexplained) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"another customer's copy under the name",
         [&] {
             copy("2026-12", "ACME.STA", statementOf("ACME SUPPLIES", 330, {{"12/12/26", 50}}));
         }},
        {"a copy whose closing balance is another money text",
         [&] {
             copy("2026-12", "ACME.STA", statementOf("ACME SUPPLY", 330, {{"12/12/26", 49.99}}));
         }},
        {"a copy that is not a statement",
         [&] { writeBytes(dir / "archive/2026-12/ACME.STA", "Call ACME about the invoice\n"); }},
        {"a copy cut short",
         [&] {
             const std::string bytes = statementFileBytes(december());
             writeBytes(dir / "archive/2026-12/ACME.STA", bytes.substr(0, bytes.size() / 2));
         }},
        {"a folder under the name",
         [&] {
             fs::remove(dir / "archive/2026-12/ACME.STA");
             fs::create_directory(dir / "archive/2026-12/ACME.STA");
         }},
        {"a pipe under the name",
         [&] {
             fs::remove(dir / "archive/2026-12/ACME.STA");
             ASSERT_EQ(::mkfifo((dir / "archive/2026-12/ACME.STA").c_str(), 0600), 0);
         }},
        {"a link that leads nowhere",
         [&] {
             fs::remove(dir / "archive/2026-12/ACME.STA");
             fs::create_symlink(dir / "NOWHERE.STA", dir / "archive/2026-12/ACME.STA");
         }},
        {"a copy larger than any statement",
         [&] {
             writeBytes(dir / "archive/2026-12/ACME.STA",
                        statementFileBytes(december()) + std::string(kStatementFileStart, ' '));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "archive/2026-12/ACME.STA");
        copy("2026-12", "ACME.STA", december());
        c.spoil();
        const Aging aging = aged("ACME.STA");
        EXPECT_EQ(aging.columns, (Columns{280, 20, 0, 0, 0}));
        EXPECT_TRUE(aging.priorUnexplained);
        fs::remove_all(dir / "archive/2026-12/ACME.STA");
    }
}

// Only the newest folder that holds the name is tried: an older copy that would explain the
// balance forward is not read past a spoilt newer one.
TEST_F(ArchiveAging, NoOlderFolderIsTriedPastTheNewestCopy) {
    copy("2026-12", "ACME.STA", statementOf("ACME SUPPLIES", 330, {{"12/12/26", 50}}));
    copy("2026-11", "ACME.STA", statementOf("ACME SUPPLY", 0, {{"11/15/26", 280}}));
    const Aging aging = aged("ACME.STA");
    EXPECT_EQ(aging.columns, (Columns{280, 20, 0, 0, 0}));
    EXPECT_TRUE(aging.priorUnexplained);
}

TEST_F(ArchiveAging, ArchiveClutterIsPassedOver) {
    // Folders and files that are no month folder, and month folders of other customers.
    fs::create_directories(dir / "archive/2026-13");
    fs::create_directories(dir / "archive/2026-1");
    fs::create_directories(dir / "archive/old");
    fs::create_directories(dir / "archive/2027-01x");
    copy("2026-13", "ACME.STA", statementOf("ACME SUPPLY", 0, {{"12/30/26", 280}}));
    copy("old", "ACME.STA", statementOf("ACME SUPPLY", 0, {{"12/30/26", 280}}));
    writeBytes(dir / "archive/2027-01", "not a folder");
    writeBytes(dir / "archive/NOTES.TXT", "keep these\n");
    copy("2026-12", "BAKER.STA", statementOf("BAKER", 0, {{"12/30/26", 1}}));
    EXPECT_EQ(aged("ACME.STA").columns, (Columns{0, 20, 50, 80, 150}));
}

TEST_F(ArchiveAging, TheExactSpellingFirstElseTheUpperCaseOne) {
    save("acme.sta", january());
    // Only the upper-case copy: it explains.
    EXPECT_EQ(aged("acme.sta").columns, (Columns{0, 20, 50, 80, 150}));
    // A copy of the exact spelling comes first, in December: another customer's, so no copy.
    copy("2026-12", "acme.sta", statementOf("OTHER", 330, {{"12/12/26", 330}}));
    EXPECT_TRUE(aged("acme.sta").priorUnexplained);
}

TEST_F(ArchiveAging, AStatementInAFolderOfTheWorkingFolderIsNotLookedUp) {
    fs::create_directories(dir / "OLD");
    save("OLD/ACME.STA", january());
    EXPECT_TRUE(aged("OLD/ACME.STA").priorUnexplained);
}

TEST_F(ArchiveAging, ABalanceForwardOfZeroOrLessIsNotLookedUp) {
    save("ACME.STA", statementOf("ACME SUPPLY", -20, {{"01/10/27", 50}}));
    copy("2026-12", "ACME.STA", statementOf("ACME SUPPLY", 0, {{"12/12/26", 0, 20}}));
    const Aging aging = aged("ACME.STA");
    EXPECT_EQ(aging.columns, (Columns{0, 30, 0, 0, 0}));
    EXPECT_FALSE(aging.priorUnexplained);
}

TEST_F(ArchiveAging, ACentLeftOverGoesIntoPriorUnmarked) {
    // 280.004 has the money text of December's closing balance.
    save("ACME.STA", statementOf("ACME SUPPLY", 280.004, {}));
    const Aging aging = aged("ACME.STA");
    EXPECT_NEAR(aging.columns[kPrior], 0.004, 1e-9);
    EXPECT_EQ(aging.columns[kDaysOver90], 150);
    EXPECT_FALSE(aging.priorUnexplained);
    // 279.996 too: the carried items are cut to it, from the oldest.
    save("ACME.STA", statementOf("ACME SUPPLY", 279.996, {}));
    const Aging cut = aged("ACME.STA");
    EXPECT_EQ(cut.columns[kPrior], 0);
    EXPECT_NEAR(cut.columns[kDaysOver90], 149.996, 1e-9);
    EXPECT_EQ(cut.columns[kDays31To60], 50);
}

TEST_F(ArchiveAging, WhatTheOldestCopyCannotExplainStaysPriorAndMarked) {
    // October carried 40 from a month the archive does not hold; November's payment took it.
    copy("2026-10", "ACME.STA", statementOf("ACME SUPPLY", 40, {{"10/05/26", 300}}));
    copy("2026-11", "ACME.STA", statementOf("ACME SUPPLY", 340, {{"11/15/26", 80}}));
    copy("2026-12", "ACME.STA", statementOf("ACME SUPPLY", 420, {{"12/12/26", 0, 20}}));
    save("ACME.STA", statementOf("ACME SUPPLY", 400, {}));
    const Aging aging = aged("ACME.STA");
    EXPECT_EQ(aging.columns, (Columns{20, 0, 0, 80, 300}));
    EXPECT_TRUE(aging.priorUnexplained);
    // Paid off in January, nothing is marked.
    save("ACME.STA", statementOf("ACME SUPPLY", 400, {{"01/05/27", 0, 20}}));
    const Aging paid = aged("ACME.STA");
    EXPECT_EQ(paid.columns, (Columns{0, 0, 0, 80, 300}));
    EXPECT_FALSE(paid.priorUnexplained);
}

TEST_F(ArchiveAging, ACarriedChargeWithoutARealDateIsDatedTheEndOfItsMonth) {
    copy("2026-10", "ACME.STA", statementOf("ACME SUPPLY", 0, {{"13/45/26", 300}}));
    copy("2026-11", "ACME.STA", statementOf("ACME SUPPLY", 300, {}));
    fs::remove(dir / "archive/2026-11/ACME.STA");
    fs::remove(dir / "archive/2026-12/ACME.STA");
    save("ACME.STA", statementOf("ACME SUPPLY", 300, {}));
    // October 31 to January 31: 92 days.
    const Aging aging = aged("ACME.STA");
    EXPECT_EQ(aging.columns, (Columns{0, 0, 0, 0, 300}));
    EXPECT_TRUE(aging.carriedUnreadDate);
    EXPECT_FALSE(aging.unreadDate);
    SummaryOptions options;
    options.asOf = kJanuary31;
    std::ostringstream out;
    std::ostringstream errors;
    runSummary(options, clock, dir.path(), out, errors);
    EXPECT_NE(out.str().find("      $0.00        $0.00*       $0.00        $0.00      $300.00\n"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\n* An archived charge's date is not a real day; it counts from its "
                             "month's end.\n"),
              std::string::npos)
        << out.str();
}

TEST_F(ArchiveAging, PaymentsTakeCarriedChargesBeforeTheMonthsOwnOfTheSameDay) {
    // December 12 is both a carried charge and one of January's own (typed late); January's
    // payment of 30 takes the carried one first.
    save("ACME.STA", statementOf("ACME SUPPLY", 280, {{"12/12/26", 40}, {"01/20/27", 0, 30}}));
    copy("2026-11", "ACME.STA", november());
    fs::remove(dir / "archive/2026-10/ACME.STA");
    copy("2026-12", "ACME.STA", statementOf("ACME SUPPLY", 0, {{"12/12/26", 280}}));
    BatchStatement file;
    file.name = "ACME.STA";
    file.path = dir / "ACME.STA";
    readStatementBytes(readBytes(file.path), file.statement);
    ArchiveLookup archive(dir.path(), kJanuary31);
    const StatementCharges own = statementCharges(file.statement, kJanuary31);
    const std::vector<OpenItem> open = openItems(own, archive.forwardOf(file));
    double carried = 0;
    double ownLeft = 0;
    for (const OpenItem& item : open) {
        (item.kind == OpenItem::Carried ? carried : ownLeft) += item.amount;
    }
    EXPECT_EQ(carried, 250);
    EXPECT_EQ(ownLeft, 40);
}

TEST_F(ArchiveAging, AThousandMonthFoldersOfOneCustomer) {
    // Each month a charge of 1 without a date, nothing ever paid, from 1943 on: the chain is
    // read to its start without any depth of calls.
    fs::remove_all(dir / "archive");
    double forward = 0;
    int month = monthNumber(2027, 1) - 1000;
    for (int i = 0; i < 1000; ++i, ++month) {
        const Date day = lastDayOfMonth(month);
        char folder[16];
        std::snprintf(folder, sizeof folder, "%04d-%02d", day.year, day.month);
        copy(folder, "ACME.STA", statementOf("ACME SUPPLY", forward, {{"", 1}}));
        forward += 1;
    }
    save("ACME.STA", statementOf("ACME SUPPLY", forward, {}));
    const Aging aging = aged("ACME.STA");
    EXPECT_EQ(aging.closingBalance, 1000);
    EXPECT_FALSE(aging.priorUnexplained);
    EXPECT_TRUE(aging.carriedUnreadDate);
    // Dated the ends of their months: December 31 is 31 days old, November 30 62, the rest
    // over 90.
    EXPECT_EQ(aging.columns, (Columns{0, 0, 1, 1, 998}));
}

TEST_F(ArchiveAging, AMonthFolderThatCannotBeReadHoldsNoCopy) {
    ASSERT_EQ(::chmod((dir / "archive/2026-12").c_str(), 0), 0);
    const int status = inChild(becomeUnprivileged, [&] {
        const Aging aging = aged("ACME.STA");
        return aging.priorUnexplained && aging.columns[kPrior] == 280 ? 0 : 1;
    });
    ::chmod((dir / "archive/2026-12").c_str(), 0755);
    if (status == kChildSkipped) {
        GTEST_SKIP() << "no user without privileges";
    }
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace quentaro::testing
