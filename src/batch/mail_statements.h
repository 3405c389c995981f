// quentaro --mail FILE... --from ADDRESS: each statement's PDF mailed to its customer.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/aging.h"
#include "console/terminal.h"
#include "mail/sendmail.h"
#include "printers/pdf_document.h"

namespace quentaro {

struct MailOptions {
    // The statement files; empty: every statement file of the working folder.
    std::vector<std::string> files;
    // --as-of: the statement's date, printed and in the message, and the day its balance is
    // aged to; unset: the clock's today. The message's Date and MAIL.LOG keep the real time.
    std::optional<Date> asOf;
    // --from: "Name <address>" or an address; without a name the company name of STATESET.
    std::string from;
    // --subject; empty: "Statement MM-DD-YYYY from COMPANY".
    std::string subject;
    // --outbox FOLDER (in the working folder unless absolute): each message a .eml file there
    // instead of sent. Empty: sent.
    std::string outbox;
    // --sendmail COMMAND; sendmailGiven: named, so not looked for at /usr/sbin/sendmail.
    std::string sendmail = kDefaultSendmail;
    bool sendmailGiven = false;
    // --again: sent also when MAIL.LOG says it was, with the same bytes to the same address.
    bool again = false;
    Paper paper = Paper::Letter;
    double timeoutSeconds = kSendmailTimeoutSeconds;
};

// For each statement file, in turn: its row of EMAIL.CSV gives the addresses; its one copy is
// printed into a PDF document in memory as the PDF destination makes it; the message (From,
// To and Cc, Subject, Date, Message-ID, a text with the customer, the closing balance as
// printed and its aging, the closing comment, and the PDF as {customer}-{date}.pdf) goes to
// the mail command, and counts as sent only when it ends with status 0; each one sent is
// appended to MAIL.LOG and synced. A statement sent before with the same bytes to the same
// address (by MAIL.LOG) is passed over and listed as such, unless `again`. With an outbox
// every message is written there as a .eml file through the safe write, and nothing is sent or
// logged. A file without lines, without an address, not a statement or that cannot be read,
// and a message the command refused, is named on `errors` and skipped; a mail command that
// hangs ends the run (its process group ended), as every later message would meet it. What
// was done is listed on `out`. Returns 0 when every statement was sent (or had been), else 2.
// The text of a statement's message (UTF-8, lines ended by "\n"): the customer's name, what
// is attached, the closing balance as the statement prints it (closingBalance), how much of it
// is 0-30, 31-60, 61-90 and over 90 days old and what is left of the balance forward (only when
// there is any), the closing comment and the company. `date` as printed (MM-DD-YYYY).
std::string mailBodyText(const Statement& statement, const SetupRecord& setup,
                         double closingBalance, const Aging& aging, const std::string& date);

int runMail(const MailOptions& options, Clock& clock, const std::filesystem::path& workDir,
            std::ostream& out, std::ostream& errors);

}  // namespace quentaro
