#include "print/letterhead.h"

#include <gtest/gtest.h>

#include "console/run_error.h"
#include "print_fixture.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

// H1 to H4 of one copy as a copy of the print run sends them (CopyRun): the form the setup
// chooses, then the title line, the copy line and the date lines; nothing, and false, when the
// escape flags are mixed (the run then refuses the copy). A code outside 0..255 stops at that
// byte with RunError 5.
bool printLetterhead(PrinterChannel& channel, const SetupRecord& setup, float copyNumber,
                     float copiesRequested, const std::string& date) {
    const HeaderForm form = chooseHeaderForm(setup);
    if (form == HeaderForm::Mixed) {
        return false;
    }
    sendTitleLine(channel, setup, form);
    sendCopyLine(channel, setup, form, copyNumber, copiesRequested);
    sendDateLines(channel, setup, form, date);
    return true;
}

std::string header(const SetupRecord& setup, float copy = 1, float copies = 3) {
    MemoryPrinter printer;
    PrinterChannel channel(printer);
    EXPECT_TRUE(printLetterhead(channel, setup, copy, copies, "03-15-1989"));
    channel.flush();
    return printer.bytes;
}

SetupRecord withFlags(const char* expandStart, const char* expandStop, const char* condenseStart,
                      const char* condenseStop) {
    SetupRecord setup = codedSetup();
    setup.escBeforeExpandStart = expandStart;
    setup.escBeforeExpandStop = expandStop;
    setup.escBeforeCondenseStart = condenseStart;
    setup.escBeforeCondenseStop = condenseStop;
    return setup;
}

const std::string kTitle = "S T A T E M E N T" + blanks(22);
const std::string kCopy = "COPY 1 of 3 " + blanks(27);
const std::string kDate = "STATEMENT DATE 03-15-1989" + blanks(14);

TEST(Letterhead, EscapeFlagCasesAndHeaderForms) {
    struct Case {
        const char* name;
        SetupRecord setup;
        std::vector<std::string> lines;
    };
    SetupRecord plain = withFlags("", "", "", "");
    plain.expandStartCode = plain.expandStopCode = 0;
    plain.condenseStartCode = plain.condenseStopCode = 0;
    SetupRecord noLetterhead = codedSetup();
    noLetterhead.letterheadFlag = "n";
    noLetterhead.escBeforeExpandStop = "";  // the flags do not matter then
    const Case cases[] = {
        {"all four Y",
         withFlags("Y", "Y", "Y", "Y"),
         {kTitle + "\x1b\x0e"
                   "ACME SUPPLY CO.\x1b\x14",
          kCopy + "\x1b\x0f"
                  "12 MAIN STREET\x1b\x12",
          kDate + "\x1b\x0f"
                  "SPRINGFIELD, IL 62701\x1b\x12",
          blanks(39) + "\x1b\x0f"
                       "(217) 555-0100\x1b\x12"}},
        {"all four N",
         withFlags("N", "N", "N", "N"),
         {kTitle + "\x0e"
                   "ACME SUPPLY CO.\x14",
          kCopy + "\x0f"
                  "12 MAIN STREET\x12",
          kDate + "\x0f"
                  "SPRINGFIELD, IL 62701\x12",
          blanks(39) + "\x0f"
                       "(217) 555-0100\x12"}},
        {"Y N N Y",
         withFlags("Y", "N", "N", "Y"),
         {kTitle + "\x1b\x0e"
                   "ACME SUPPLY CO.\x14",
          kCopy + "\x0f"
                  "12 MAIN STREET\x1b\x12",
          kDate + "\x0f"
                  "SPRINGFIELD, IL 62701\x1b\x12",
          blanks(39) + "\x0f"
                       "(217) 555-0100\x1b\x12"}},
        {"all empty: plain letterhead",
         plain,
         {kTitle + "ACME SUPPLY CO.", kCopy + "12 MAIN STREET", kDate + "SPRINGFIELD, IL 62701",
          blanks(39) + "(217) 555-0100"}},
        {"no letterhead",
         noLetterhead,
         {"S T A T E M E N T", "COPY 1 of 3 ", "STATEMENT DATE 03-15-1989", " "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header(c.setup), joinLines(c.lines));
    }
}

TEST(Letterhead, FormIsChosenFromTheFlags) {
    struct Case {
        const char* letterhead;
        std::array<const char*, 4> flags;
        HeaderForm form;
    };
    const Case cases[] = {
        {"N", {"Y", "", "", ""}, HeaderForm::WithoutLetterhead},
        {"n", {"", "", "", ""}, HeaderForm::WithoutLetterhead},
        {"Y", {"N", "Y", "N", "Y"}, HeaderForm::Coded},
        {"", {"", "", "", ""}, HeaderForm::Plain},
        {"y", {"Y", "", "", ""}, HeaderForm::Mixed},
        {"Y", {"y", "Y", "Y", "Y"}, HeaderForm::Mixed},
        {"Y", {"Y", "Y", "Y", "X"}, HeaderForm::Mixed},
    };
    for (const Case& c : cases) {
        SetupRecord setup = withFlags(c.flags[0], c.flags[1], c.flags[2], c.flags[3]);
        setup.letterheadFlag = c.letterhead;
        EXPECT_EQ(chooseHeaderForm(setup), c.form) << c.letterhead << c.flags[0] << c.flags[1];
    }
}

TEST(Letterhead, MixedFlagsSendNothing) {
    MemoryPrinter printer;
    PrinterChannel channel(printer);
    EXPECT_FALSE(printLetterhead(channel, withFlags("Y", "", "", ""), 1, 1, "03-15-1989"));
    channel.flush();
    EXPECT_EQ(printer.bytes, "");
}

TEST(Letterhead, LongCompanyTextMovesToALineOfItsOwn) {
    struct Case {
        const char* name;
        SetupRecord setup;
        std::string firstLines;
    };
    SetupRecord forty = withFlags("Y", "Y", "Y", "Y");
    forty.companyName = std::string(40, 'C');
    SetupRecord thirtyNine = forty;
    thirtyNine.companyName = std::string(39, 'C');
    SetupRecord plain41 = withFlags("", "", "", "");
    plain41.companyName = std::string(41, 'C');
    SetupRecord plain42 = plain41;
    plain42.companyName = std::string(42, 'C');
    const Case cases[] = {
        {"40 characters after escape and code", forty,
         joinLines({kTitle + "\x1b\x0e", std::string(40, 'C') + "\x1b\x14"})},
        {"39 characters end at column 80, the stop bytes make a line", thirtyNine,
         joinLines({kTitle + "\x1b\x0e" + std::string(39, 'C'), "\x1b\x14"})},
        {"41 characters fit the plain letterhead", plain41,
         joinLines({kTitle + std::string(41, 'C')})},
        {"42 characters do not", plain42, joinLines({kTitle, std::string(42, 'C')})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = header(c.setup);
        EXPECT_TRUE(bytes.starts_with(c.firstLines));
        EXPECT_EQ(count(bytes, '\n'), 5);
        EXPECT_NE(bytes.find("\r\nCOPY 1 of 3 "), std::string::npos);
    }
}

TEST(Letterhead, EmptyPhoneStillSendsItsBlanksAndCodes) {
    SetupRecord setup = codedSetup();
    setup.companyPhone.clear();
    EXPECT_TRUE(header(setup).ends_with("\r\n" + blanks(39) + "\x1b\x0f\x1b\x12\r\n"));
    setup.escBeforeCondenseStart = setup.escBeforeCondenseStop = "N";
    EXPECT_TRUE(header(setup).ends_with("\r\n" + blanks(39) + "\x0f\x12\r\n"));
}

TEST(Letterhead, CodeOutsideAByteStopsAtThatByte) {
    SetupRecord setup = codedSetup();
    setup.condenseStopCode = -5;
    MemoryPrinter printer;
    PrinterChannel channel(printer);
    try {
        printLetterhead(channel, setup, 1, 1, "03-15-1989");
        FAIL() << "no RunError";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number, 5);
    }
    channel.flush();
    EXPECT_EQ(printer.bytes, joinLines({kTitle + "\x1b\x0e"
                                                 "ACME SUPPLY CO.\x1b\x14"}) +
                                 "COPY 1 of 1 " + blanks(27) +
                                 "\x1b\x0f"
                                 "12 MAIN STREET\x1b");
}

}  // namespace
}  // namespace quentaro::test
