// MAIL.LOG: the statements sent by e-mail, one line each, so that none is sent twice by
// accident.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "storage/file_calls.h"
#include "storage/file_names.h"
#include "storage/program_files.h"

namespace quentaro {

// Another --mail run in the folder holds the log.
struct MailLogBusy {};

// One line of the log: when, which file (its name in the working folder), the SHA-256 digest
// of the statement file's bytes, the addresses it went to and the message's Message-ID.
struct SentMail {
    std::string date;  // "2026-03-31 10:15:02 +0200"
    std::string file;
    std::string digest;
    std::string address;
    std::string messageId;
};

// The log in the working folder, a text file of tab-separated lines (a file name as
// logFieldText writes it: a control code, a tab and "%" as "%HH"), appended to and synced after
// each message. A line that is not whole (cut short by a crash) is passed over and the next is
// written after it. While a --mail run has it open it holds an exclusive lock on it, so that a
// second run in the same folder cannot send the same statements meanwhile.
class MailLog {
  public:
    MailLog() = default;
    ~MailLog();
    MailLog(const MailLog&) = delete;
    MailLog& operator=(const MailLog&) = delete;

    // Opens (made when missing, no more open than STATESET: openLogToAppend) and locks the log
    // of the working folder, then reads it; with forWriting false it is only read, and a missing
    // log is an empty one. RunError with the number of the failure; MailLogBusy when another run
    // holds its lock.
    void open(const std::filesystem::path& workDir, FolderNames& names, bool forWriting);

    // The earliest line of the same file, bytes and addresses; nothing when there is none.
    std::optional<SentMail> findSent(std::string_view file, std::string_view digest,
                                     std::string_view address) const;

    // Appends the line and syncs the log; RunError on failure.
    void append(const SentMail& sent);

    // The log's name as found in the folder.
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    FileFd fd_;
    bool endsInLineEnd_ = true;
    // The line of the log, by its number among the lines kept, without its line end.
    std::string_view lineAt(std::size_t index) const;

    bool created_ = false;
    // The whole lines of the log, as read and appended; where each of five fields starts.
    std::string lines_;
    std::vector<std::size_t> starts_;
    // The lines of each file (its name as the log writes it): a run over a thousand statements
    // and a year of the log looks at a statement's own lines only.
    std::unordered_multimap<std::string, std::size_t> byFile_;
};

}  // namespace quentaro
