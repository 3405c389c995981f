// The printer as a byte sink. Real destinations live in devices/printers/; tests use MemoryPrinter
// (testing/).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/access_limit.h"
#include "model/statement.h"

struct pollfd;

namespace quentaro {

// What may still reach a printer once its job is stopped with a key: of the bytes it has not
// taken then, at most this many, and only to the end of the last row among them.
inline constexpr std::size_t kStoppedJobBytes = std::size_t{16} * 1024;

// Thrown by a port's write when a key came while it waited for the printer: the key is taken
// and the run stops there. What the write had not sent is dropped, but for the rest of a row the
// printer had begun, which stopJob() sends.
struct PrintStopped {};

// The keyboard as the waits of a printer see it during a run that a key stops.
class StopKeys {
  public:
    virtual ~StopKeys() = default;
    // Waits until one of the descriptors is ready (their revents say how), a key comes or
    // timeoutMs pass (negative: no limit). True when a key came; it is taken. An end signal
    // throws TerminalSignal.
    virtual bool waitForKey(pollfd* fds, int count, int timeoutMs) = 0;
};

// What a batch run of many print commands (--print) asks of a destination that makes documents
// (PDF).
class DocumentRun {
  public:
    // `made` hears of each document as soon as it has its name, and the documents' folder is
    // synced once, by endRun, instead of after every command. With oneDocument every print
    // command of the run goes on in the same document, which endRun writes.
    virtual void beginRun(std::function<void(const std::filesystem::path&)> made,
                          bool oneDocument) = 0;
    // Writes what is still open and syncs the folder; a fault is a RunError.
    virtual void endRun() = 0;
    // The destination as it was given, for a message about the run's documents.
    virtual const std::filesystem::path& destination() const = 0;

  protected:
    ~DocumentRun() = default;
};

class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    // Sends bytes (the printer channel sends one line at a time). A fault throws RunError:
    // 27 out of paper, 57 device I/O error, 24 device time-out.
    virtual void write(std::string_view bytes) = 0;
    // Sends the pieces one after the other, as one write of them joined. A port that takes many
    // lines may write them from where they lie, without joining them first (a file: writev).
    virtual void writeGathered(std::span<const std::string_view> pieces) {
        std::string joined;
        for (std::string_view piece : pieces) {
            joined.append(piece);
        }
        write(joined);
    }
    // A destination with nothing to report after each line (a file) takes many whole lines in
    // one write: the printer channel then hands them over in large pieces (the first line at
    // once, the rest when the job ends) instead of one write per line.
    virtual bool takesManyLines() const { return false; }
    // A print command (the copies of a statement with its labels sheet, a form feed) begins
    // and ends: destinations that make documents (PDF) start and finish one here. The setup
    // tells which codes switch the print styles.
    virtual void beginDocument(const SetupRecord& /*setup*/) {}
    virtual void endDocument() {}
    // One job of a print command ends (the copies, the labels sheet, the form feed): a pipe
    // closes and reports how its command ended (a fault throws RunError), a file or a device
    // is closed until the next one. A document goes on.
    virtual void endJob() {}
    // A sheet of a print command begins: a copy of the statement, or the labels sheet. The
    // customer's name and the statement date as printed (MM-DD-YYYY; empty for the labels
    // sheet) tell whose it is. A destination that lays out pages (PDF) starts a new page here;
    // the bytes are the same with or without it, so the other destinations ignore it.
    virtual void beginSheet(std::string_view /*customerName*/, std::string_view /*statementDate*/) {
    }
    // The user stopped the run with a key: what was sent stays sent, and the job ends without
    // waiting for the printer, at the end of a row: a row the printer had begun is finished
    // (kStoppedJobBytes at most). A command gets the end of its input and finishes on its own;
    // how it ends no longer matters.
    virtual void stopJob() { endJob(); }
    // A fault ended the job: what was sent stays sent and nothing more is waited for (a command
    // is ended at once). The caller drops a second fault that this may throw.
    virtual void abandonJob() { endJob(); }
    // Whether the bytes that a run stopped with a key had made, and not yet handed over, still
    // go out: yes where they are taken at once (a file); no for a printer command, which would
    // have to be waited for after the key.
    virtual bool takesRestOfStoppedRun() const { return true; }
    // The statements printed from now on: a destination that makes files of them (PDF
    // documents) gives each file no permission they lack, until the next call (an empty limit:
    // none). A destination the user names as it is (a file, a device, a command) keeps its own.
    virtual void limitAccess(const AccessLimit& /*statements*/) {}
    // The documents of a batch run, for a destination that makes documents; null for the
    // others, which print a batch run as they print every command.
    virtual DocumentRun* documentRun() { return nullptr; }

    // While set (during a run that a key stops), a port that waits for its printer watches the
    // keyboard too, and a key there ends the write with PrintStopped. Unset, keys stay waiting.
    void watchStopKeys(StopKeys* keys) { stopKeys_ = keys; }
    StopKeys* stopKeys() const { return stopKeys_; }

  private:
    StopKeys* stopKeys_ = nullptr;
};

}  // namespace quentaro
