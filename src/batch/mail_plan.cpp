/*
 * Finds a statement's address row by device and inode, and asks the log about an earlier sending
 * only when that row lets it be mailed.
 */
#include "batch/mail_plan.h"

#include "console/cp437.h"
#include "mail/mail_message.h"
#include "model/balance.h"

namespace quentaro {

std::string joinedAddresses(const std::vector<std::string>& addresses) {
    std::string text;
    for (const std::string& address : addresses) {
        text += (text.empty() ? "" : ", ") + address;
    }
    return text;
}

MailPlan mailPlanOf(const BatchStatement& file, const AddressBook& book, const MailLog& log,
                    const std::filesystem::path& workDir) {
    MailPlan plan;
    plan.addresses = book.find(file.status.st_dev, file.status.st_ino);
    plan.key.shownName = cp437ToUtf8(file.name);
    plan.key.loggedName = shownPath(file.path.lexically_normal(), workDir);
    const bool mailed = linesInUse(file.statement) > 0 && plan.addresses != nullptr &&
                        !plan.addresses->refused && !plan.addresses->paperOnly();
    if (!mailed) {
        // The digest and `to` stay empty here, but the row and shownName are already set: mailOne
        // needs them to refuse the statement or list it as paper only.
        return plan;
    }
    plan.key.digest = "sha256:" + sha256Hex(file.bytes);
    plan.key.to = joinedAddresses(plan.addresses->to);
    // Cc is not compared, so a changed Cc alone does not get the statement mailed again.
    plan.sentBefore = log.findSent(plan.key.loggedName, plan.key.digest, plan.key.to);
    return plan;
}

}  // namespace quentaro
