#include "batch/mail_statements.h"

#include <unistd.h>

#include <ctime>
#include <optional>
#include <sstream>
#include <system_error>

#include "batch/batch_print.h"
#include "batch/batch_run.h"
#include "batch/mail_addresses.h"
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
#include "storage/safe_write.h"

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

std::string joined(const std::vector<std::string>& addresses) {
    std::string text;
    for (const std::string& address : addresses) {
        text += (text.empty() ? "" : ", ") + address;
    }
    return text;
}

// A line of the body: the label, then the amount ending at column 32.
std::string amountLine(std::string_view label, const std::string& amount) {
    constexpr std::size_t kAmountEnd = 32;
    std::string line(label);
    const std::size_t width = line.size() + 1 + amount.size();
    line.append(width < kAmountEnd ? kAmountEnd - width + 1 : 1, ' ');
    return line + amount + "\n";
}

// "2026-03-31 10:15:02 +0200"
std::string logDate(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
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

    // Makes the outbox folder when it is missing; false after a message on `errors`.
    bool prepare(std::ostream& errors) {
        if (!toOutbox()) {
            return true;
        }
        std::error_code error;
        fs::create_directories(outbox_, error);
        if (error || !fs::is_directory(outbox_, error)) {
            const int number = error ? errorNumberForCreate(error.value()) : kErrorPathFileAccess;
            writeFileMessage(errors, {shownPath(outbox_, workDir_), Fault::of(number)});
            return false;
        }
        removeLeftoverTemporaryFiles(outbox_);
        return true;
    }

    // Hands the message over; for the outbox, the file it was written to.
    std::optional<fs::path> deliver(const std::string& message, const std::string& stem) {
        if (!toOutbox()) {
            sendmail_->send(message);
            return std::nullopt;
        }
        SafeFileWrite file(outbox_);
        file.write(message);
        written_ = true;
        return names_->claim(file, stem, true);
    }

    // The outbox's new names synced once, at the end.
    void finish() {
        if (written_) {
            syncFolder(outbox_);
        }
    }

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
    if (aging.columns[kPrior] != 0) {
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

int runMail(const MailOptions& options, Clock& clock, const fs::path& workDir, std::ostream& out,
            std::ostream& errors) {
    const SenderAddress sender = readSenderAddress(options.from);
    if (!sender.fault.empty()) {
        writeFileMessage(errors, {"--from", Fault::because(sender.fault)});
        return kBatchFailed;
    }
    if (options.outbox.empty() && !options.sendmailGiven && ::access(kSendmailProgram, X_OK) != 0) {
        writeRunMessage(errors, std::string(kSendmailProgram) +
                                    " not found: no mail transport is installed (a relay client "
                                    "such as msmtp-mta, or a mail server, provides it); or name a "
                                    "command with --sendmail, or write the messages to a folder "
                                    "with --outbox");
        return kBatchFailed;
    }

    BatchTerminal terminal;
    PdfPrinter printer(kAttachmentName, options.paper);
    std::string attachmentName;
    std::string attachment;
    printer.keepInMemory([&](const std::string& name, std::string&& bytes) {
        attachmentName = name;
        attachment = std::move(bytes);
    });
    App app(terminal, clock, printer, workDir);
    BatchRun run(workDir, errors);
    if (!loadBatchSetup(app, run, programBatchOperations(), errors)) {
        return kBatchFailed;
    }
    AddressBook book;
    if (!book.read(workDir, run.folderNames(), errors)) {
        return kBatchFailed;
    }
    Delivery delivery(options, workDir);
    MailLog log;
    try {
        log.open(workDir, run.folderNames(), !delivery.toOutbox());
    } catch (const RunError& e) {
        writeFileMessage(errors, {kMailLogName, Fault::of(e.number)});
        return kBatchFailed;
    } catch (const FileChanged& changed) {
        writeFileMessage(errors, {kMailLogName, changed.fault()});
        return kBatchFailed;
    } catch (const MailLogBusy&) {
        writeFileMessage(errors, {kMailLogName, Fault::because("another quentaro --mail is "
                                                               "sending from this folder; "
                                                               "nothing was sent")});
        return kBatchFailed;
    }
    if (!delivery.prepare(errors)) {
        return kBatchFailed;
    }

    const Date today = clock.today();
    const std::string date = formatDate(today);
    const std::string company = utf8Text(app.setup.companyName);
    Mailbox from = sender.mailbox;
    if (from.name.empty()) {
        from.name = company;
    }
    const BatchOperations operations = programBatchOperations();
    int sent = 0;
    int alreadySent = 0;
    run.choose(options.files);
    run.forEach([&](BatchStatement& file) {
        if (linesInUse(file.statement) < 1) {
            throw BatchRefusal{Fault::because("no lines to mail")};
        }
        const StatementAddresses* addresses = book.find(file.status.st_dev, file.status.st_ino);
        if (addresses == nullptr) {
            throw BatchRefusal{Fault::because(std::string("not mailed: no row of ") +
                                              kAddressFileName + " names it")};
        }
        const std::string line = std::to_string(addresses->csvLine);
        if (addresses->refused) {
            throw BatchRefusal{Fault::because(std::string("not mailed: its row of ") +
                                              kAddressFileName + " (line " + line +
                                              ") was refused")};
        }
        if (addresses->to.empty()) {
            throw BatchRefusal{Fault::because(std::string("not mailed: its row of ") +
                                              kAddressFileName + " (line " + line +
                                              ") has no address")};
        }
        const std::string shownName = cp437ToUtf8(file.name);
        const std::string loggedName = shownPath(file.path.lexically_normal(), workDir);
        const std::string digest = "sha256:" + sha256Hex(file.bytes);
        const std::string to = joined(addresses->to);
        if (!options.again) {
            if (const SentMail* earlier = log.findSent(loggedName, digest, to)) {
                out << shownName << ": already sent to " << to << " on " << earlier->date
                    << "; not sent again (" << kAgain << ")\n";
                out.flush();
                ++alreadySent;
                return;
            }
        }

        attachmentName.clear();
        const double printedBalance = printBatchStatement(app, file, 1, operations);
        if (attachmentName.empty()) {
            throw BatchRefusal{Fault::because("not mailed: its statement made no PDF document")};
        }
        const Statement& statement = app.statement;
        Statement aged = statement;
        const Aging aging = ageStatement(aged, today);

        MailMessage mail;
        mail.from = from;
        mail.to.reserve(addresses->to.size());
        for (const std::string& address : addresses->to) {
            mail.to.push_back(Mailbox{utf8Text(statement.customerName), address});
        }
        mail.cc = addresses->cc;
        mail.subject = subjectOf(options, date, company);
        mail.date = clock.now();
        mail.messageId = newMessageId(from.address);
        mail.body = mailBodyText(statement, app.setup, printedBalance, aging, date);
        mail.attachmentName = attachmentName;
        mail.attachment = std::move(attachment);
        const std::string message = buildMailMessage(mail);

        std::optional<fs::path> written;
        try {
            written = delivery.deliver(message, fs::path(attachmentName).stem().string());
        } catch (const MailNotSent& failure) {
            if (failure.number == kErrorDeviceTimeout) {
                throw BatchStop{notSentFault(failure, options.timeoutSeconds)};
            }
            throw BatchRefusal{notSentFault(failure, options.timeoutSeconds)};
        }
        if (written) {
            out << shownName << ": " << shownPath(*written, workDir) << "\n";
        } else {
            try {
                log.append(SentMail{logDate(mail.date), loggedName, digest, to,
                                    "<" + mail.messageId + ">"});
            } catch (const RunError& e) {
                throw BatchStop{
                    Fault::at("sent, but " + std::string(kMailLogName) + " could not be written",
                              e.number, "; the run stopped so that nothing is sent twice")};
            }
            out << shownName << ": sent to " << to
                << (mail.cc.empty() ? "" : ", cc " + joined(mail.cc)) << "\n";
        }
        out.flush();
        ++sent;
    });
    delivery.finish();

    if (delivery.toOutbox()) {
        out << countText(sent, "message", "messages") << " written to "
            << shownPath(workDir / options.outbox, workDir) << "; nothing was sent\n";
    } else {
        out << countText(sent, "statement", "statements") << " sent";
        if (alreadySent > 0) {
            out << ", " << alreadySent << " sent before and not again";
        }
        out << "\n";
    }
    // A refused row counts where it kept a statement of this run from being mailed.
    return outputStatus(out, errors, run.status());
}

}  // namespace quentaro
