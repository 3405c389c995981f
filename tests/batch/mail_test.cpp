// quentaro --mail on a folder of statements: the outbox, the sent log and what it keeps from
// being sent twice, EMAIL.CSV and its refused rows, and mail commands that fail or hang. The
// commands here stand in for the transport only to catch the messages; the real mail path
// (msmtp to an SMTP server) is tests/e2e/test_mail.sh.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <sstream>

#include "batch/batch_print.h"
#include "batch/batch_run.h"
#include "batch/mail_statements.h"
#include "devices/printers/process_fixture.h"
#include "devices/storage/files_fixture.h"
#include "devices/storage/injected_faults.h"
#include "mail/mail_message.h"
#include "model/balance.h"
#include "printers/pdf_printer.h"
#include "storage/directory.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "summary_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

using testing::daysBeforeAsOf;
using testing::kAsOf;
using testing::readBytes;
using testing::statementOf;
using testing::writeBytes;
namespace fs = std::filesystem;

// A mail command that keeps each message it gets in sent/1.eml, sent/2.eml, ...
constexpr const char* kCatching = "mkdir -p sent; n=$(ls sent | wc -l); cat > sent/$((n + 1)).eml";

// Reads sent/1.eml, sent/2.eml and so on up to the first missing number, so index 0 is the first
// message handed over. When the folder is missing the result is empty, which lets tests of refused
// runs compare its size with 0.
std::vector<std::string> sentMessages(const fs::path& dir) {
    std::vector<std::string> messages;
    for (int i = 1; fs::exists(dir / "sent" / (std::to_string(i) + ".eml")); ++i) {
        messages.push_back(readBytes(dir / "sent" / (std::to_string(i) + ".eml")));
    }
    return messages;
}

// The attachment of a message as its bytes (base64 taken off).
std::string attachmentOf(const std::string& message) {
    // The search for the blank line starts at the PDF part's own Content-Type, so the blank lines
    // after the message's header and inside its text are not taken for the start of the data.
    const std::size_t start = message.find("\n\n", message.find("Content-Type: application/pdf"));
    // Base64 has no hyphen in its alphabet, so the first line starting with two hyphens is the
    // MIME boundary and not data.
    const std::size_t end = message.find("\n--", start);
    std::string base64 = message.substr(start + 2, end - start - 2);
    gsize length = 0;
    // The decoder skips the line breaks of the wrapped base64 and returns a buffer the caller must
    // free. The length is kept apart because a PDF may hold zero bytes, at which a C string would
    // end.
    guchar* bytes = g_base64_decode(base64.c_str(), &length);
    std::string decoded(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return decoded;
}

// Fixture with a working folder of two statements, their addresses and a catching mail command.
// GoogleTest builds a new one for each test, so files, log and options do not carry over from test
// to test; within one test they do, and several tests run mail() more than once to use that.
class MailTest : public ::testing::Test {
  protected:
    // Leaves the folder ready for a run that succeeds: setup record, two statements and an address
    // row for each. A test then changes just the part it is about.
    MailTest() {
        SetupRecord setup;
        setup.colorScheme = "3";
        setup.companyName = "ACME SUPPLY CO";
        setup.letterheadFlag = "Y";
        writeBytes(dir / "STATESET", setupFileBytes(setup, ""));
        clock.date = kAsOf;
        // Closes at 100 + 200 + 50 - 120 + 30 = 260. The charges are 75, 40 and 5 days old, so
        // three different aging columns get an amount.
        save("ABLE.STA", statementOf("ABLE BAKERY", 100,
                                     {{daysBeforeAsOf(75), 200, 0, "A1", "FLOUR"},
                                      {daysBeforeAsOf(40), 50, 0, "A2", "SUGAR"},
                                      {daysBeforeAsOf(10), 0, 120, "", "PAYMENT"},
                                      {daysBeforeAsOf(5), 30, 0, "A3", "SALT"}}));
        // The ampersand and spaces of this name must come through in the To header but be reduced
        // to a hyphen in file names, as in BAKER-SONS-1989-03-31.eml.
        save("BAKER.STA", statementOf("BAKER & SONS", 0, {{daysBeforeAsOf(100), 80, 0}}));
        // The second row names baker.sta in small letters although the file is BAKER.STA, so rows
        // must match in any letter case. Its Cc holds two addresses split by a semicolon inside
        // quotes; the listing and the Cc header show them with a comma.
        addresses(
            "File,Email,Cc\r\n"
            "ABLE.STA,able@example.com,\r\n"
            "baker.sta,baker@example.org,\"books@example.org; boss@example.org\"\r\n");
        options.from = "billing@example.com";
        options.sendmail = kCatching;
        options.sendmailGiven = true;
        // Short, so that the test with a hung command ends soon; its expected error text quotes
        // this 0.3. The other commands here must take their message and end within the same time.
        options.timeoutSeconds = 0.3;
    }

    // Saving under a name already in the folder replaces that statement, which gives the file
    // other bytes and so another digest in the log.
    void save(const std::string& name, const Statement& statement) {
        writeStatementFile(dir.path(), name, statement);
    }
    // Replaces the whole address file. Rows that are not in the new text are gone, and their
    // statements then have no address.
    void addresses(const std::string& csv) { writeBytes(dir / "EMAIL.CSV", csv); }

    // One run of the mail command over the given files, returning its status. Both streams are
    // emptied first, so the expected texts cover this run alone. The other options stay as the
    // test left them: once again or outbox is set, it holds for the runs that follow.
    int mail(const std::vector<std::string>& files) {
        out.str("");
        errors.str("");
        options.files = files;
        return runMail(options, clock, dir.path(), out, errors);
    }

    TempDir dir;
    FakeClock clock;
    MailOptions options;
    std::ostringstream out;
    std::ostringstream errors;
};

// Checks the whole path of a good run: the listing, the headers, the text with its aging, and the
// attached PDF.
TEST_F(MailTest, EachStatementIsOneMessageWithItsAgingAndItsPdf) {
    EXPECT_EQ(mail({"ABLE.STA", "BAKER.STA"}), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(),
              "ABLE.STA: sent to able@example.com\n"
              "BAKER.STA: sent to baker@example.org, cc books@example.org, boss@example.org\n"
              "2 statements sent\n");
    const std::vector<std::string> sent = sentMessages(dir.path());
    // An assertion that ends the test, because the lines below index the first two messages.
    ASSERT_EQ(sent.size(), 2u);
    const std::string& able = sent[0];
    // Each text starts with a line break so that it matches at the start of a header line and not
    // inside another header. The Message-Id is matched by its opening alone, since its value is
    // not known here.
    for (const char* header : {"\nFrom: ACME SUPPLY CO <billing@example.com>\n",
                               "\nTo: ABLE BAKERY <able@example.com>\n",
                               "\nSubject: Statement 03-31-1989 from ACME SUPPLY CO\n",
                               "\nMIME-Version: 1.0\n", "\nMessage-Id: <"}) {
        EXPECT_NE(able.find(header), std::string::npos) << header << able.substr(0, 600);
    }
    EXPECT_NE(sent[1].find("\nCc: books@example.org, boss@example.org\n"), std::string::npos);
    // The payment of 120 takes the balance forward and 20 of the oldest charge.
    EXPECT_NE(able.find("ABLE BAKERY\n"
                        "\n"
                        "Your statement of 03-31-1989 from ACME SUPPLY CO is attached as a PDF "
                        "document.\n"
                        "\n"
                        "Closing balance:         $260.00\n"
                        "\n"
                        "  0-30 days:              $30.00\n"
                        "  31-60 days:             $50.00\n"
                        "  61-90 days:            $180.00\n"
                        "  over 90 days:            $0.00\n"
                        "\n"
                        "Please pay last amount in 'Balance' column.\n"
                        "\n"
                        "ACME SUPPLY CO\n"),
              std::string::npos)
        << able;
    EXPECT_NE(able.find("Content-Disposition: attachment; filename=ABLE-BAKERY-1989-03-31.pdf"),
              std::string::npos);

    // The attachment is the document the PDF destination makes of one copy.
    TempDir pdfs;
    // This pattern gives the same name as the attachment's file name checked above: customer, then
    // date.
    PdfPrinter printer(pdfs / "{customer}-{date}.pdf");
    std::ostringstream listed;
    EXPECT_EQ(runBatchPrint({"ABLE.STA"}, 1, printer, clock, dir.path(), errors,
                            programBatchOperations(), listed),
              0);
    // Compared byte for byte. Anything that varied between two makings of the same document, such
    // as a time stamp not taken from the fake clock, would fail here.
    EXPECT_EQ(attachmentOf(able), readBytes(pdfs / "ABLE-BAKERY-1989-03-31.pdf"));
}

TEST_F(MailTest, TheLogKeepsAStatementFromBeingSentTwice) {
    EXPECT_EQ(mail({"ABLE.STA", "BAKER.STA"}), 0);
    const std::string log = readBytes(dir / "MAIL.LOG");
    std::istringstream lines(log);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    // Date, file, digest of its bytes, address, Message-ID.
    std::vector<std::string> fields;
    // Splits at tabs and keeps empty fields. The last field has no tab after it: tab is then npos,
    // substr takes the rest of the line, and the loop ends before the wrapped start is used.
    for (std::size_t start = 0, tab = 0; tab != std::string::npos; start = tab + 1) {
        tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    }
    ASSERT_EQ(fields.size(), 5u) << line;
    EXPECT_EQ(fields[1], "ABLE.STA");
    // The digest is of the statement file's bytes, so a statement saved again with other contents
    // does not match its old log line.
    EXPECT_EQ(fields[2], "sha256:" + sha256Hex(readBytes(dir / "ABLE.STA")));
    EXPECT_EQ(fields[3], "able@example.com");
    EXPECT_NE(sentMessages(dir.path())[0].find("Message-Id: " + fields[4]), std::string::npos);

    // The same statements again: nothing is sent, and that is no failure.
    EXPECT_EQ(mail({"ABLE.STA", "baker.sta"}), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(), "ABLE.STA: already sent to able@example.com on " + fields[0] +
                             "; not sent again (--again sends it)\n"
                             "baker.sta: already sent to baker@example.org on " +
                             fields[0] +
                             "; not sent again (--again sends it)\n"
                             "0 statements sent, 2 sent before and not again\n");
    EXPECT_EQ(sentMessages(dir.path()).size(), 2u);

    // Other bytes, another address, or --again: sent.
    save("ABLE.STA", statementOf("ABLE BAKERY", 100, {{daysBeforeAsOf(1), 9, 0}}));
    // The columns come in another order and other letter case than before, and both are accepted.
    // BAKER.STA keeps its bytes but gets a new address, which alone is enough for it to be sent
    // again.
    addresses("email,FILE\r\nnew@example.org,BAKER.STA\r\n");
    // One statement without a row makes the status a failure, yet the statement after it is still
    // sent.
    EXPECT_EQ(mail({"ABLE.STA", "BAKER.STA"}), kBatchFailed);  // ABLE has no row now
    EXPECT_EQ(errors.str(), "quentaro: ABLE.STA: not mailed: no row of EMAIL.CSV names it\n");
    EXPECT_EQ(out.str(), "BAKER.STA: sent to new@example.org\n1 statement sent\n");
    options.again = true;
    EXPECT_EQ(mail({"BAKER.STA"}), 0);
    EXPECT_EQ(out.str(), "BAKER.STA: sent to new@example.org\n1 statement sent\n");
    // Two from the first run, none from the second, one to the new address and one with again: 4.
    EXPECT_EQ(sentMessages(dir.path()).size(), 4u);
}

// The Message-ID header of a message.
std::string messageIdHeader(const std::string& message) {
    // Gives the whole header line without its line break, or an empty string when the header is
    // missing. The test below checks the first result against the empty string, as two missing
    // headers would otherwise compare equal.
    const std::size_t start = message.find("\nMessage-Id: ");
    return start == std::string::npos
               ? ""
               : message.substr(start + 1, message.find('\n', start + 1) - start - 1);
}

// A crash between a message's hand-over and its log line leaves it unlogged, and the next run
// sends it again: the same message, with the same Message-ID, so that the customer's mail
// reader shows one statement; later, with another Date. --again sends a message of its own.
TEST_F(MailTest, AMessageSentAgainAfterItsLogLineWasLostCarriesTheSameMessageId) {
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    const std::string log = readBytes(dir / "MAIL.LOG");
    writeBytes(dir / "MAIL.LOG", "");  // the line the crash did not let the run write
    // Moves the instant by an hour but leaves clock.date alone, so the Date header changes while
    // the statement date stays the same.
    clock.instant += 3600;
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    EXPECT_EQ(out.str(), "ABLE.STA: sent to able@example.com\n1 statement sent\n");
    // Two runs with again follow, because each must get its own Message-ID: different from the
    // first message's and from each other's.
    options.again = true;
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    const std::vector<std::string> sent = sentMessages(dir.path());
    ASSERT_EQ(sent.size(), 4u);
    const std::string first = messageIdHeader(sent[0]);
    EXPECT_NE(first, "");
    EXPECT_EQ(messageIdHeader(sent[1]), first);
    EXPECT_NE(sent[1], sent[0]);  // its Date is the hour later
    EXPECT_NE(messageIdHeader(sent[2]), first);
    EXPECT_NE(messageIdHeader(sent[3]), first);
    EXPECT_NE(messageIdHeader(sent[3]), messageIdHeader(sent[2]));
    // The log names the Message-ID each message went with.
    EXPECT_EQ(log.substr(log.rfind('\t') + 1), first.substr(std::strlen("Message-Id: ")) + "\n");
}

// A message counts as sent only once its line of MAIL.LOG is on the disk: a failed sync of the
// log (or of its new name in the folder) stops the run after that statement, with status 1, so
// that nothing is sent twice; the statement is not listed as sent.
TEST_F(MailTest, ALogThatCannotBeSyncedStopsTheRunAfterThatStatement) {
    // The first pass fails the sync of the log itself, the second that of the folder holding its
    // name. Both must end in the same way.
    for (const fs::path& synced : {dir / "MAIL.LOG", dir.path()}) {
        SCOPED_TRACE(synced);
        // Both are removed so that each pass starts anew: the messages are numbered from 1 again,
        // and MAIL.LOG has to be created, which is what calls for a sync of the folder.
        fs::remove_all(dir / "sent");
        fs::remove(dir / "MAIL.LOG");
        int status = 0;
        {
            // The fault lasts for this block only. Asking whether it was injected shows that the
            // run reached that sync; without it a status of 1 could have another cause.
            const testing::FailedSync failing(synced, 1, EIO);
            status = mail({"ABLE.STA", "BAKER.STA"});
            EXPECT_TRUE(failing.injected());
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors.str(),
                  "quentaro: ABLE.STA: sent, but MAIL.LOG could not be written: input/output "
                  "error (error 57); the run stopped so that nothing is sent twice\n"
                  "quentaro: the run stopped at ABLE.STA; the files after it were not read\n");
        EXPECT_EQ(out.str(), "0 statements sent\n");
        // One message did reach the command although the listing counts 0 sent: ABLE's was handed
        // over before the log failed, and BAKER's was not tried.
        EXPECT_EQ(sentMessages(dir.path()).size(), 1u);
    }
}

// A file system that cannot sync at all (EINVAL) takes MAIL.LOG and the outbox without an
// error.
TEST_F(MailTest, AFileSystemThatCannotSyncStillLogsAndWritesTheOutbox) {
    const testing::SyncsNotSupported unsupported;
    EXPECT_EQ(mail({"ABLE.STA", "BAKER.STA"}), 0);
    EXPECT_EQ(errors.str(), "");
    const std::string log = readBytes(dir / "MAIL.LOG");
    // One complete line for each of the two statements, although no sync succeeded.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    options.outbox = "out";
    options.again = true;  // sent before: the outbox would pass it over
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_TRUE(fs::exists(dir / "out" / "ABLE-BAKERY-1989-03-31.eml"));
    // Shows that syncs were really asked for and refused in these runs, so the empty error texts
    // do not come from leaving them out.
    EXPECT_GE(unsupported.count(), 4);
}

// The Date header and the log's date are the program's clock, in the system's zone.
TEST_F(MailTest, TheDateIsTheInstantOfTheClock) {
    clock.instant = 607340102;  // 03/31/1989 09:35:02 UTC
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    const std::time_t when = 607340102;
    std::tm local{};
    // The expected texts are made in the zone of the machine running the test, so the test holds
    // in whatever zone that is.
    localtime_r(&when, &local);
    char logged[40];
    std::strftime(logged, sizeof logged, "%Y-%m-%d %H:%M:%S %z", &local);
    const std::string log = readBytes(dir / "MAIL.LOG");
    // The date is the log line's first field, up to the first tab.
    EXPECT_EQ(log.substr(0, log.find('\t')), logged);
    char header[48];
    std::strftime(header, sizeof header, "Date: %a, %d %b %Y %H:%M:%S %z\n", &local);
    // With no message caught, at() throws and the test fails here instead of reading past the end.
    const std::string message = sentMessages(dir.path()).at(0);
    EXPECT_NE(message.find(header), std::string::npos) << message.substr(0, 400);
}

// ABLE.STA is given twice on purpose. Its second message has the same customer and date, so it
// gets the suffix -0001 and does not overwrite the first.
TEST_F(MailTest, AnOutboxGetsEachMessageAsAFileAndNothingIsSentOrLogged) {
    options.sendmail = "exit 1";  // never run
    options.outbox = "out";
    EXPECT_EQ(mail({"ABLE.STA", "BAKER.STA", "ABLE.STA"}), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(),
              "ABLE.STA: out/ABLE-BAKERY-1989-03-31.eml\n"
              "BAKER.STA: out/BAKER-SONS-1989-03-31.eml\n"
              "ABLE.STA: out/ABLE-BAKERY-1989-03-31-0001.eml\n"
              "3 messages written to out; nothing was sent\n");
    EXPECT_NE(readBytes(dir / "out/BAKER-SONS-1989-03-31.eml").find("To: BAKER & SONS"),
              std::string::npos);
    // A line in the log would make a later real run pass these statements over as already sent.
    EXPECT_FALSE(fs::exists(dir / "MAIL.LOG"));
    EXPECT_EQ(testing::entryNames(dir / "out").size(), 3u);  // no temporary file is left
}

// The outbox is made with its name synced in the working folder, and its messages' names are
// synced once at the end: a failure of either is named with its folder and ends with status 1.
TEST_F(MailTest, AnOutboxWhoseFolderCannotBeSyncedEndsWithStatusOne) {
    // The two failures come at different times. When the working folder cannot be synced, the run
    // ends before a message is written, so nothing is listed. When the outbox cannot be synced,
    // the message is already written and listed, and the error warns that it may not last.
    options.outbox = "out";
    const std::string work = dir.path().string();
    const struct {
        fs::path synced;
        std::string errors;
        std::string out;
    } cases[] = {
        {dir.path(), "quentaro: " + work + ": input/output error (error 57)\n", ""},
        {dir / "out",
         "quentaro: out: input/output error (error 57)\n"
         "quentaro: the messages written to out may not survive a power cut\n",
         "ABLE.STA: out/ABLE-BAKERY-1989-03-31.eml\n"
         "1 message written to out; nothing was sent\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.synced);
        // The outbox must be made anew in each pass, as making it is what calls for the sync of
        // the working folder. A message left from before would also change the expected file name.
        fs::remove_all(dir / "out");
        int status = 0;
        {
            const testing::FailedSync failing(c.synced, 1, EIO);
            status = mail({"ABLE.STA"});
            EXPECT_TRUE(failing.injected());
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors.str(), c.errors);
        EXPECT_EQ(out.str(), c.out);
    }
}

// Mixes bad rows, bad files and good ones in one run. Errors in EMAIL.CSV come first, in row
// order, even for files not asked for (GONE.STA, OTHER.STA); then each file's own error in the
// order given. ABLE.STA stands last to show that the failures before it do not stop the run.
TEST_F(MailTest, WhatIsNotMailedIsNamedAndTheOthersAreSent) {
    // Has a balance forward but no lines, which is not enough for a message.
    save("EMPTY.STA", statementOf("EMPTY", 5, {}));
    save("NOMAIL.STA", statementOf("PAPER ONLY", 5, {{"03/01/89", 1}}));
    save("TWICE.STA", statementOf("TWICE", 5, {{"03/01/89", 1}}));
    save("WRONG.STA", statementOf("WRONG", 5, {{"03/01/89", 1}}));
    writeBytes(dir / "NOTES.TXT", "Call Baker\n");
    addresses(
        "Cc,File,Email\r\n"
        ",ABLE.STA,able@example.com\r\n"
        ",EMPTY.STA,empty@example.com\r\n"
        ",NOMAIL.STA,\r\n"
        ",WRONG.STA,wrong@example\r\n"
        "\"x@example.com, y@\",BAKER.STA,baker@example.org\r\n"
        ",TWICE.STA,a@example.com\r\n"
        ",twice.sta,b@example.com\r\n"
        ",GONE.STA,not-an-address\r\n"
        ",NOTES.TXT,n@example.com\r\n"
        "\r\n"
        ",OTHER.STA\r\n");
    // MISSING.STA has no row either, but is reported as not found: a file that cannot be read is
    // named for that, not for its missing address.
    EXPECT_EQ(mail({"EMPTY.STA", "NOMAIL.STA", "WRONG.STA", "BAKER.STA", "TWICE.STA", "NOTES.TXT",
                    "MISSING.STA", "ABLE.STA"}),
              kBatchFailed);
    EXPECT_EQ(errors.str(),
              "quentaro: EMAIL.CSV:5: \"wrong@example\" is not an e-mail address: it has no "
              "domain such as example.com after its @\n"
              "quentaro: EMAIL.CSV:6: \"y@\" is not an e-mail address: it has no domain such as "
              "example.com after its @\n"
              "quentaro: EMAIL.CSV:8: a second row for twice.sta (the first is line 7); it is not "
              "mailed\n"
              "quentaro: EMAIL.CSV:9: \"not-an-address\" is not an e-mail address: it has no @\n"
              "quentaro: EMAIL.CSV:12: the row has 2 fields; the header row has 3 or more\n"
              "quentaro: EMPTY.STA: no lines to mail\n"
              "quentaro: WRONG.STA: not mailed: its row of EMAIL.CSV (line 5) was refused\n"
              "quentaro: BAKER.STA: not mailed: its row of EMAIL.CSV (line 6) was refused\n"
              "quentaro: TWICE.STA: not mailed: its row of EMAIL.CSV (line 7) was refused\n"
              "quentaro: NOTES.TXT: not a complete statement file (error 62)\n"
              "quentaro: MISSING.STA: file not found (error 53)\n");
    // An empty Email is paper only: listed, no failure.
    EXPECT_EQ(out.str(),
              "NOMAIL.STA: paper only\n"
              "ABLE.STA: sent to able@example.com\n"
              "1 statement sent, 1 paper only\n");
    EXPECT_EQ(sentMessages(dir.path()).size(), 1u);
}

// A fault in the file's header, unlike one in a single row, stops the run before any statement is
// listed. The case with File and file shows that column names are compared without regard to
// letter case.
TEST_F(MailTest, AnAddressFileThatCannotBeReadMailsNothing) {
    struct Case {
        const char* name;
        std::string csv;  // empty: no EMAIL.CSV
        std::string error;
    };
    const Case cases[] = {
        {"missing", "",
         "quentaro: EMAIL.CSV: file not found (error 53)\n"
         "quentaro: EMAIL.CSV in the working folder gives the addresses: a header row File,Email "
         "(and Cc if wanted), then a row for each statement file\n"},
        {"no Email column", "File,Mail\r\nABLE.STA,able@example.com\r\n",
         "quentaro: EMAIL.CSV:1: the header row has no column Email (it needs File and Email); "
         "nothing is mailed\n"},
        {"File twice", "File,Email,file\r\n",
         "quentaro: EMAIL.CSV:1: the header row names the column File twice; nothing is mailed\n"},
        {"header quote never closed", "File,\"Email\r\nABLE.STA,able@example.com\r\n",
         "quentaro: EMAIL.CSV: a field in double quotes is never closed\n"},
        {"only blank lines", "\r\n\r\n",
         "quentaro: EMAIL.CSV: the file is empty; its first row must name the columns File and "
         "Email\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture has already written an EMAIL.CSV, so it must go first for the case where the
        // file is missing.
        fs::remove(dir / "EMAIL.CSV");
        if (!c.csv.empty()) {
            addresses(c.csv);
        }
        EXPECT_EQ(mail({"ABLE.STA"}), kBatchFailed);
        EXPECT_EQ(errors.str(), c.error);
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(sentMessages(dir.path()).size(), 0u);
}

TEST_F(MailTest, AFailedMessageIsNamedWithWhatTheCommandSaidAndNotLogged) {
    // The command reads its whole input before failing, so the error reported is its own text and
    // not a broken pipe. It runs in the working folder, where grep finds baker in EMAIL.CSV
    // whichever message is being sent; so both statements fail, and the second is still tried
    // after the first.
    options.sendmail =
        "cat >/dev/null; if grep -q baker EMAIL.CSV; then echo 'relay refused' >&2; exit 1; fi";
    EXPECT_EQ(mail({"BAKER.STA", "ABLE.STA"}), kBatchFailed);
    EXPECT_EQ(errors.str(),
              "quentaro: BAKER.STA: not sent: the mail command failed: relay refused (error 57)\n"
              "quentaro: ABLE.STA: not sent: the mail command failed: relay refused (error 57)\n");
    EXPECT_EQ(out.str(), "0 statements sent\n");
    // With no line in the log, the next run tries both statements again.
    EXPECT_EQ(readBytes(dir / "MAIL.LOG"), "");
}

TEST_F(MailTest, AHungCommandEndsTheRunAndItsGroup) {
    // The shell writes down its own process number and then waits on a child, so ending the shell
    // alone would leave the sleep running.
    options.sendmail = "cat >/dev/null; echo $$ >> PIDS; sleep 1000";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mail({"ABLE.STA", "BAKER.STA"}), kBatchFailed);
    // Far above the 0.3 seconds allowed, for a slow machine, and far below the 1000 of the sleep.
    EXPECT_LT(test::secondsSince(start), 5);
    EXPECT_EQ(errors.str(),
              "quentaro: ABLE.STA: not sent: the mail command did not take the message and end "
              "within 0.3 seconds and was ended (error 24)\n"
              "quentaro: the run stopped at ABLE.STA; the files after it were not read\n");
    // One number is expected, because a command that hangs ends the run: BAKER.STA's was not
    // started.
    const std::vector<pid_t> pids = test::waitForPids(dir / "PIDS", 1);
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(test::groupEnded(pids[0]));
    EXPECT_EQ(readBytes(dir / "MAIL.LOG"), "");
}

TEST_F(MailTest, ASecondRunInTheFolderWaitsForNone) {
    // Stands in for the other run by holding its lock. A lock from flock belongs to the open file,
    // so it also shuts out a second open in this same process.
    const int fd = ::open((dir / "MAIL.LOG").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Must return at once with an error. The lock is not let go until the close below, so a run
    // that waited for it would hang the test.
    EXPECT_EQ(mail({"ABLE.STA"}), kBatchFailed);
    EXPECT_EQ(errors.str(),
              "quentaro: MAIL.LOG: another quentaro --mail is sending in this folder\n");
    ::close(fd);
    EXPECT_EQ(sentMessages(dir.path()).size(), 0u);
}

TEST_F(MailTest, ALogLineCutShortIsPassedOverAndTheNextGoesAfterIt) {
    // The line names ABLE.STA but breaks off before its digest and line break, so it must not
    // count as proof that the statement was sent.
    writeBytes(dir / "MAIL.LOG", "1989-03-30 10:00:00 +0000\tABLE.STA\tsha256:");
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    const std::string log = readBytes(dir / "MAIL.LOG");
    // The cut line is first closed with a line break and the new one goes after it. Joined to the
    // cut text, the new line could not be read back; the next run shows that it can.
    EXPECT_TRUE(log.starts_with("1989-03-30 10:00:00 +0000\tABLE.STA\tsha256:\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    EXPECT_NE(out.str().find("already sent"), std::string::npos);
}

// The mail command's own files are never statements, never saved over, never deleted.
TEST(MailFiles, AreProtectedNamesInAnyLetterCase) {
    // Asked of both functions, which must agree on these names.
    for (const char* name : {"EMAIL.CSV", "email.csv", "Email.Csv", "MAIL.LOG", "mail.log"}) {
        EXPECT_TRUE(isProtectedName(name)) << name;
        EXPECT_TRUE(isProtectedFileName(name)) << name;
    }
    // The whole name must match: a longer name that contains a protected one, or a part of one, is
    // an ordinary file.
    for (const char* name : {"EMAIL.CSV.BAK", "MYEMAIL.CSV", "MAIL.LOG2", "MAIL"}) {
        EXPECT_FALSE(isProtectedFileName(name)) << name;
    }
}

TEST(MailBody, APriorBalanceAndACreditBalance) {
    // Left empty, so there is no company name: the text then leaves out the words from the company
    // and the signature at the end.
    SetupRecord setup;
    // The byte 9a is the Ü of the DOS code page and must come out as UTF-8. The spaces around the
    // name are dropped.
    Statement statement = statementOf("  COLE, M\x9aLLER & CO. ", 500, {{"03/20/89", 10, 0}});
    Statement credit = statementOf("DELTA", 0, {{"03/20/89", 0, 25}});
    for (Statement* s : {&statement, &credit}) {
        // The running balances come first, since the final balance that the comment is chosen by
        // is read from the statement after them.
        computeRunningBalances(*s);
        chooseComment(*s, finalBalance(*s));
    }
    // The aging gets a copy, so whatever it changes there does not reach the statement the text is
    // made from.
    Statement aged = statement;
    // The closing balance is 500 + 10 = 510. No payment has used up the 500 brought forward, so it
    // gets a line of its own; in ABLE's message a payment covered it and the line is absent.
    EXPECT_EQ(mailBodyText(statement, setup, 510,
                           ageStatement(aged, kAsOf, unexplainedForward(aged.balanceForward)),
                           "03-31-1989"),
              "COLE, MÜLLER & CO.\n"
              "\n"
              "Your statement of 03-31-1989 is attached as a PDF document.\n"
              "\n"
              "Closing balance:         $510.00\n"
              "\n"
              "  0-30 days:              $10.00\n"
              "  31-60 days:              $0.00\n"
              "  61-90 days:              $0.00\n"
              "  over 90 days:            $0.00\n"
              "  brought forward:       $500.00\n"
              "\n"
              "Please pay last amount in 'Balance' column\n");
    // With nothing to set it against, the credit of 25 stands as a negative amount in the column
    // of its own age, and the closing balance is 0 - 25 = -25.
    aged = credit;
    const std::string text =
        mailBodyText(credit, setup, -25,
                     ageStatement(aged, kAsOf, unexplainedForward(aged.balanceForward)), "x");
    EXPECT_NE(text.find("Closing balance:         $-25.00\n\n  0-30 days:             $-25.00\n"),
              std::string::npos)
        << text;
}

// The line of PRIOR stands when something of it is left to show, not for the binary noise of a
// balance forward paid in full (1250 + 312.4 - 1250 + 640 is 952.4000000000001).
TEST(MailBody, NoPriorLineForTheNoiseOfAPaidBalanceForward) {
    SetupRecord setup;
    // The payment of 1250 uses up the whole balance forward, leaving the charges of 312.40 and 640
    // to make up the closing balance.
    Statement statement =
        statementOf("FOX", 1250, {{"03/01/89", 312.4}, {"03/05/89", 0, 1250}, {"03/18/89", 640}});
    computeRunningBalances(statement);
    Statement aged = statement;
    const std::string text =
        mailBodyText(statement, setup, finalBalance(statement),
                     ageStatement(aged, kAsOf, unexplainedForward(aged.balanceForward)), "x");
    EXPECT_EQ(text.find("brought forward"), std::string::npos) << text;
}

}  // namespace
}  // namespace quentaro
