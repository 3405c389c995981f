// What --mail knows of a statement before it mails it: its row of EMAIL.CSV and whether
// MAIL.LOG says it was sent, one rule for --mail and for --print --unmailed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "batch/batch_run.h"
#include "batch/mail_addresses.h"
#include "mail/mail_log.h"

namespace quentaro {

// The key by which MAIL.LOG knows a statement sent: its file, its bytes and its addresses.
struct SentKey {
    std::string shownName;   // UTF-8, as the listing names it
    std::string loggedName;  // the file's path in the working folder
    std::string digest;
    std::string to;  // the addresses of its row, as the log writes them
};

struct MailPlan {
    // Its row of EMAIL.CSV; null: no row names it.
    const StatementAddresses* addresses = nullptr;
    SentKey key;
    // The line of MAIL.LOG by which --mail without --again passes the statement over as
    // already sent; nothing when --mail would not pass it over so.
    std::optional<SentMail> sentBefore;
};

// The plan of a statement read by a run in the working folder: it is passed over as already
// sent when it has lines and a row that is not refused and has an Email, and MAIL.LOG holds a
// line of the same file with the same bytes to the same addresses. Paper only, without a row,
// with a refused row, never sent, or changed since it was sent: not passed over.
MailPlan mailPlanOf(const BatchStatement& file, const AddressBook& book, const MailLog& log,
                    const std::filesystem::path& workDir);

// The addresses as MAIL.LOG and the listing write them: "a@example.com, b@example.org".
std::string joinedAddresses(const std::vector<std::string>& addresses);

}  // namespace quentaro
