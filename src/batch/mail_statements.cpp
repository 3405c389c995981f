#include "batch/mail_statements.h"

#include <unistd.h>

#include <ctime>
#include <optional>
#include <sstream>
#include <system_error>

#include "batch/archive_lookup.h"
#include "batch/batch_print.h"
#include "batch/batch_run.h"
#include "batch/mail_addresses.h"
#include "batch/mail_plan.h"
#include "batch/text_table.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "console/text.h"
#include "mail/mail_log.h"
#include "mail/mail_message.h"
#include "model/app.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "printers/pdf_printer.h"
#include "storage/file_reads.h"
#include "storage/private_files.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

// The PDF destination whose documents go into the messages: named as the attachment is.
constexpr const char* kAttachmentName = "{customer}-{date}.pdf";
constexpr const char* kOutboxExtension = ".eml";
constexpr const char* kAgain = "--again sends it";

// A PC text of the statement or the setup as UTF-8, without its padding blanks.
std::string utf8Text(std::string_view cp437) {
    return cp437ToUtf8(trimmed(cp437));
}

// A line of the body: the label, then the amount ending at column 32.
std::string amountLine(std::string_view label, const std::string& amount) {
    constexpr std::size_t kAmountEnd = 32;
    std::string line(label);
    const std::size_t width = line.size() + 1 + amount.size();
    line.append(width < kAmountEnd ? kAmountEnd - width + 1 : 1, ' ');
    return line + amount + "\n";
}

std::string subjectOf(const MailOptions& options, const std::string& date,
                      const std::string& company) {
    if (!options.subject.empty()) {
        return options.subject;
    }
    return "Statement " + date + (company.empty() ? "" : " from " + company);
}

// Where the messages go: the mail command, or the outbox folder.
class Delivery {
  public:
    Delivery(const MailOptions& options, const fs::path& workDir) : workDir_(workDir) {
        if (options.outbox.empty()) {
            sendmail_.emplace(options.sendmail, workDir, options.timeoutSeconds);
        } else {
            outbox_ = workDir / options.outbox;
            names_.emplace(outbox_, kOutboxExtension);
        }
    }

    bool toOutbox() const { return !outbox_.empty(); }

    // Makes the outbox folder when it is missing (with the working folder's mode under the
    // umask, its name synced in its parent); the exit status after a message on `errors` (1 for
    // a failed sync), nothing when all is well.
    std::optional<int> prepare(std::ostream& errors) {
        if (!toOutbox()) {
            return std::nullopt;
        }
        try {
            makeMissingFolders(outbox_, madeFolderMode(workDir_));
        } catch (const FolderNotSynced& notSynced) {
            writeFileMessage(errors,
                             {shownFolder(notSynced.folder, workDir_), Fault::of(notSynced)});
            return kRunFailed;
        } catch (const RunError& e) {
            writeFileMessage(errors, {shownPath(outbox_, workDir_), Fault::of(e)});
            return kBatchFailed;
        }
        removeLeftoverTemporaryFiles(outbox_);
        return std::nullopt;
    }

    // Hands the message over; for the outbox, the file it was written to, no more open than the
    // statement (`access`).
    std::optional<fs::path> deliver(const std::string& message, const std::string& stem,
                                    const AccessLimit& access) {
        if (!toOutbox()) {
            sendmail_->send(message);
            return std::nullopt;
        }
        SafeFileWrite file(outbox_);
        file.limitAccess(access);
        file.write(message);
        written_ = true;
        return names_->claim(file, stem, true);
    }

    // The outbox's new names synced once, at the end; a failure stops the run (status 1), the
    // messages written standing, their names perhaps not surviving a power cut.
    void finish(BatchRun& run) {
        if (!written_) {
            return;
        }
        try {
            syncFolder(outbox_);
        } catch (const FolderNotSynced& notSynced) {
            const std::string shown = shownFolder(notSynced.folder, workDir_);
            run.stopRun(shown, Fault::of(notSynced),
                        "the messages written to " + shown + " may not survive a power cut");
        }
    }

    const fs::path& outbox() const { return outbox_; }

  private:
    fs::path workDir_;
    fs::path outbox_;
    std::optional<Sendmail> sendmail_;
    std::optional<DocumentNames> names_;
    bool written_ = false;
};

// Why a statement that the mail command did not take was not sent.
Fault notSentFault(const MailNotSent& failure, double timeoutSeconds) {
    if (failure.number == kErrorDeviceTimeout) {
        std::ostringstream seconds;
        seconds << timeoutSeconds;
        return Fault::worded("not sent: the mail command did not take the message and end within " +
                                 seconds.str() + " seconds and was ended",
                             kErrorDeviceTimeout);
    }
    return Fault::worded("not sent: the mail command failed" +
                             (failure.said.empty() ? std::string() : ": " + failure.said),
                         kErrorDeviceIo);
}

std::string countText(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string mailBodyText(const Statement& statement, const SetupRecord& setup,
                         double closingBalance, const Aging& aging, const std::string& date) {
    const std::string company = utf8Text(setup.companyName);
    std::string body = utf8Text(statement.customerName) + "\n\n";
    body += "Your statement of " + date + (company.empty() ? "" : " from " + company) +
            " is attached as a PDF document.\n\n";
    body += amountLine("Closing balance:", trimmed(MoneyFormat(closingBalance, kMoney8)));
    body += "\n";
    body += amountLine("  0-30 days:", moneyText(aging.columns[kDays0To30]));
    body += amountLine("  31-60 days:", moneyText(aging.columns[kDays31To60]));
    body += amountLine("  61-90 days:", moneyText(aging.columns[kDays61To90]));
    body += amountLine("  over 90 days:", moneyText(aging.columns[kDaysOver90]));
    if (showsAsACent(aging.columns[kPrior])) {
        body += amountLine("  brought forward:", moneyText(aging.columns[kPrior]));
    }
    const std::string comment = utf8Text(statement.commentLine);
    if (!comment.empty()) {
        body += "\n" + comment + "\n";
    }
    if (!company.empty()) {
        body += "\n" + company + "\n";
    }
    return body;
}

namespace {

// One --mail run: the setup, the addresses and the log read first, then each statement mailed
// in turn.
class MailRun {
  public:
    MailRun(const MailOptions& options, Clock& clock, const fs::path& workDir, std::ostream& out,
            std::ostream& errors)
        : options_(options),
          clock_(clock),
          workDir_(workDir),
          out_(out),
          errors_(errors),
          printer_(kAttachmentName, options.paper),
          printClock_(clock, options.asOf),
          app_(terminal_, printClock_, printer_, workDir),
          run_(workDir, errors) {
        printer_.keepInMemory([this](const std::string& name, std::string&& bytes) {
            attachmentName_ = name;
            attachment_ = std::move(bytes);
        });
    }

    // The setup, EMAIL.CSV and MAIL.LOG read, the outbox made; the exit status after a
    // message, nothing when all is well.
    std::optional<int> prepare() {
        if (!loadBatchSetup(app_, run_, operations_, errors_) ||
            !book_.read(workDir_, run_.folderNames(), errors_)) {
            return kBatchFailed;
        }
        delivery_.emplace(options_, workDir_);
        if (!openLog()) {
            return kBatchFailed;
        }
        return delivery_->prepare(errors_);
    }

    // Mails each statement, then the counts; the exit status.
    int mailEach(const Mailbox& sender) {
        today_ = printClock_.today();
        date_ = formatDate(today_);
        archive_.emplace(workDir_, today_);
        company_ = utf8Text(app_.setup.companyName);
        from_ = sender;
        if (from_.name.empty()) {
            from_.name = company_;
        }
        if (options_.again) {
            // The messages of this run, sent again on purpose, get Message-IDs of their own.
            againSalt_ = newMessageId(from_.address);
        }
        run_.choose(options_.files);
        run_.forEach([this](BatchStatement& file) { mailOne(file); });
        delivery_->finish(run_);
        writeCounts();
        // A refused row counts where it kept a statement of this run from being mailed.
        return outputStatus(out_, errors_, run_.status());
    }

  private:
    bool openLog() {
        try {
            log_.open(workDir_, run_.folderNames(), !delivery_->toOutbox());
            return true;
        } catch (const RunError& e) {
            writeFileMessage(errors_, {kMailLogName, Fault::of(e)});
        } catch (const FileChanged& changed) {
            writeFileMessage(errors_, {kMailLogName, changed.fault()});
        } catch (const MailLogBusy&) {
            writeFileMessage(errors_, {kMailLogName, Fault::because("another quentaro --mail is "
                                                                    "sending in this folder")});
        }
        return false;
    }

    void mailOne(BatchStatement& file) {
        if (linesInUse(file.statement) < 1) {
            if (run_.typed()) {
                throw BatchRefusal{Fault::because("no lines to mail")};
            }
            ++withoutLines_;  // of the folder: nothing to mail this month
            return;
        }
        const MailPlan plan = mailPlanOf(file, book_, log_, workDir_);
        if (!options_.again && plan.sentBefore) {
            listAlreadySent(plan);
            return;
        }
        const StatementAddresses& addresses = addressesOf(plan);
        const SentKey& key = plan.key;
        if (addresses.paperOnly()) {
            out_ << key.shownName << ": paper only\n";
            out_.flush();
            ++paperOnly_;
            return;
        }
        const MailMessage mail = messageOf(file, addresses);
        const std::optional<fs::path> written = deliver(mail, file);
        if (written) {
            out_ << key.shownName << ": " << shownPath(*written, workDir_) << "\n";
        } else {
            logSent(mail, key);
            out_ << key.shownName << ": sent to " << key.to
                 << (mail.cc.empty() ? "" : ", cc " + joinedAddresses(mail.cc)) << "\n";
        }
        out_.flush();
        ++sent_;
    }

    // The statement's row of EMAIL.CSV; BatchRefusal for a statement without one and for one
    // whose row was refused.
    static const StatementAddresses& addressesOf(const MailPlan& plan) {
        const StatementAddresses* addresses = plan.addresses;
        if (addresses == nullptr) {
            throw BatchRefusal{Fault::because(std::string("not mailed: no row of ") +
                                              kAddressFileName + " names it")};
        }
        const std::string row = std::string("not mailed: its row of ") + kAddressFileName +
                                " (line " + std::to_string(addresses->csvLine) + ")";
        if (addresses->refused) {
            throw BatchRefusal{Fault::because(row + " was refused")};
        }
        return *addresses;
    }

    // A statement sent before with the same bytes to the same address, listed as such.
    void listAlreadySent(const MailPlan& plan) {
        out_ << plan.key.shownName << ": already sent to " << plan.key.to << " on "
             << plan.sentBefore->date << "; not sent again (" << kAgain << ")\n";
        out_.flush();
        ++alreadySent_;
    }

    // The statement's one copy printed into a PDF document, and the message that carries it.
    MailMessage messageOf(BatchStatement& file, const StatementAddresses& addresses) {
        attachmentName_.clear();
        // The balance and its aging as the summary gives them.
        std::vector<OpenItem> forward = archive_->forwardOf(file);
        printBatchStatement(app_, file, 1, operations_);
        if (attachmentName_.empty()) {
            throw BatchRefusal{Fault::because("not mailed: its statement made no PDF document")};
        }
        const Statement& statement = app_.statement;
        Statement aged = statement;
        const Aging aging = ageStatement(aged, today_, std::move(forward));

        MailMessage mail;
        mail.from = from_;
        mail.to.reserve(addresses.to.size());
        for (const std::string& address : addresses.to) {
            mail.to.push_back(Mailbox{utf8Text(statement.customerName), address});
        }
        mail.cc = addresses.cc;
        mail.subject = subjectOf(options_, date_, company_);
        mail.date = clock_.now();
        mail.body = mailBodyText(statement, app_.setup, aging.closingBalance, aging, date_);
        mail.attachmentName = attachmentName_;
        mail.attachment = std::move(attachment_);
        // Derived from the message: sent again after a crash before its log line, it is the
        // same message to the customer's mail reader.
        mail.messageId = messageIdOf(mail, againSalt_);
        return mail;
    }

    // Hands the message over; for the outbox, the file it was written to. A mail command that
    // hangs stops the run, as every later message would meet it.
    std::optional<fs::path> deliver(const MailMessage& mail, const BatchStatement& file) {
        try {
            return delivery_->deliver(
                buildMailMessage(mail), fs::path(mail.attachmentName).stem().string(),
                delivery_->toOutbox() ? accessLimitOf(file.path, file.status) : AccessLimit());
        } catch (const MailNotSent& failure) {
            if (failure.number == kErrorDeviceTimeout) {
                throw BatchStop{notSentFault(failure, options_.timeoutSeconds)};
            }
            throw BatchRefusal{notSentFault(failure, options_.timeoutSeconds)};
        }
    }

    // The message's line of MAIL.LOG; a log that cannot be written stops the run, so that
    // nothing is sent twice.
    void logSent(const MailMessage& mail, const SentKey& key) {
        try {
            log_.append(SentMail{logTimeText(mail.date), key.loggedName, key.digest, key.to,
                                 "<" + mail.messageId + ">"});
        } catch (const RunError& e) {
            // The message counts as sent only once its line is on the disk.
            throw BatchStop{
                Fault::at("sent, but " + std::string(kMailLogName) + " could not be written", e,
                          "; the run stopped so that nothing is sent twice"),
                "", kRunFailed};
        }
    }

    // The last line: what was sent (or written), what was passed over and why; then the files
    // of the folder that are no statements.
    void writeCounts() {
        const bool outbox = delivery_->toOutbox();
        std::string line = outbox ? countText(sent_, "message", "messages") + " written to " +
                                        shownPath(delivery_->outbox(), workDir_)
                                  : countText(sent_, "statement", "statements") + " sent";
        if (alreadySent_ > 0) {
            line += ", " + std::to_string(alreadySent_) + " sent before and not again";
        }
        if (paperOnly_ > 0) {
            line += ", " + std::to_string(paperOnly_) + " paper only";
        }
        if (withoutLines_ > 0) {
            line += ", " + std::to_string(withoutLines_) + " without lines";
        }
        out_ << line << (outbox ? "; nothing was sent\n" : "\n");
        if (run_.passedOver() > 0) {
            out_ << passedOverLine(run_.passedOver()) << "\n";
        }
    }

    const MailOptions& options_;
    Clock& clock_;
    fs::path workDir_;
    std::ostream& out_;
    std::ostream& errors_;
    BatchTerminal terminal_;
    PdfPrinter printer_;
    // The clock of the print: the statement's date is the run's day.
    AsOfClock printClock_;
    std::string attachmentName_;
    std::string attachment_;
    App app_;
    BatchRun run_;
    const BatchOperations operations_ = programBatchOperations();
    AddressBook book_;
    std::optional<Delivery> delivery_;  // made once the setup and the addresses are read
    MailLog log_;
    Date today_;  // the statement's date, and the day its balance is aged to
    std::optional<ArchiveLookup> archive_;
    std::string date_;  // as printed, MM-DD-YYYY
    std::string company_;
    Mailbox from_;
    std::string againSalt_;  // --again: what makes this run's Message-IDs its own
    int sent_ = 0;
    int alreadySent_ = 0;
    int paperOnly_ = 0;
    int withoutLines_ = 0;  // of the folder, passed over
};

// Whether a mail transport is there to take the messages; false after naming what to do.
bool transportFound(const MailOptions& options, std::ostream& errors) {
    if (!options.outbox.empty() || options.sendmailGiven || ::access(kSendmailProgram, X_OK) == 0) {
        return true;
    }
    writeRunMessage(errors, std::string(kSendmailProgram) +
                                " not found: no mail transport is installed (a relay client such "
                                "as msmtp-mta, or a mail server, provides it); or name a command "
                                "with --sendmail, or write the messages to a folder with --outbox");
    return false;
}

}  // namespace

int runMail(const MailOptions& options, Clock& clock, const fs::path& workDir, std::ostream& out,
            std::ostream& errors) {
    const SenderAddress sender = readSenderAddress(options.from);
    if (!sender.fault.empty()) {
        writeFileMessage(errors, {"--from", Fault::because(sender.fault)});
        return kBatchFailed;
    }
    if (!transportFound(options, errors)) {
        return kBatchFailed;
    }
    MailRun mail(options, clock, workDir, out, errors);
    if (const std::optional<int> status = mail.prepare()) {
        return *status;
    }
    return mail.mailEach(sender.mailbox);
}

}  // namespace quentaro
