// The loop of every command that works through statement files without a screen (--print,
// --summary, --export, --close-month, --import, --mail): for each statement, load it, act on it,
// report what went wrong, and go on with the next.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/errors.h"
#include "model/statement.h"
#include "storage/file_names.h"
#include "storage/safe_write.h"

namespace quentaro {

// The exit status of a batch command that skipped a statement or was stopped.
inline constexpr int kBatchFailed = 2;
// The exit status of a batch command stopped by a failure that leaves the run's work undone or
// not known to be on the disk: a failed sync, a log that could not be written, anything the
// program did not expect.
inline constexpr int kRunFailed = 1;

// A statement that is not acted on, and why ("no lines to print"): it is named with the
// fault and the run goes on.
struct BatchRefusal {
    Fault fault;
};

// A fault that every later statement would meet too (the printer fails, the archive folder
// cannot be made): the statement is named with it and the run ends.
struct BatchStop {
    Fault fault;
    // What the message names instead of the statement (the folder whose sync failed); empty:
    // the statement.
    std::string name = {};
    // The run's exit status: kBatchFailed, or kRunFailed where what the run was to do is not
    // known to be on the disk (a failed sync).
    int status = kBatchFailed;
};

// One statement file of the run as it was read.
struct BatchStatement {
    std::string name;            // PC bytes, as the directory listing shows the name
    std::filesystem::path path;  // the file that was read
    std::string bytes;           // its bytes as read
    struct stat status {};       // the file as read
    Statement statement;         // loaded as the load command loads it
};

class ProgressLine;

class BatchRun {
  public:
    BatchRun(std::filesystem::path workDir, std::ostream& errors);

    // The statements to work through: the names given (UTF-8, found as a name typed on the
    // screen is, each folder read at most once for the run), or with none every file of the
    // working folder that is a statement file. False, after naming the folder with its error
    // on `errors`, when the folder cannot be listed.
    bool choose(const std::vector<std::string>& typed);

    // Each statement's folder is locked (FolderLock) from before it is read until its act is
    // done, so that a save of another program is waited for and never interleaves. A lock that
    // another program keeps for `wait` leaves the statement unread, named with lockedFault();
    // the later statements of that folder are then tried without waiting.
    void lockEachFolder(std::string refusal, std::chrono::milliseconds wait = kFolderLockWait);
    // "REFUSAL: another program kept its folder locked for 5 seconds".
    Fault lockedFault() const;
    std::chrono::milliseconds lockWait() const { return lockWait_; }

    // For each statement in turn: read it, load it, act(statement). A file that does not
    // load, and one whose act throws RunError or BatchRefusal, is named on `errors`
    // ("quentaro: A.STA: file not found (error 53)") and skipped; BatchStop names it and ends
    // the run. Of the working folder's files, those that are not statement files are passed
    // over without a word and counted; the file that is the program's own standard output is
    // never read; two of them with the same customer name and address (the same bytes, blanks
    // at the ends trimmed) are named together as a possible copy, a note that fails nothing.
    // Over more than one name, the step is shown on the progress line of `errors`, if it has
    // one (progressLineOf), and the line is erased at the end.
    void forEach(const std::function<void(BatchStatement&)>& act);

    // The statement at `path` (named `name`, PC bytes) read and loaded again, and
    // act(statement), its failures named as forEach names them: for a statement that another
    // program saved after the loop read it, under the lock of its folder that the caller holds.
    void actAgain(const std::string& name, const std::filesystem::path& path,
                  const std::function<void(BatchStatement&)>& act);

    // Names a file or folder (UTF-8, as shown) on `errors` with what went wrong, and counts the
    // run as failed.
    void report(std::string_view name, const Fault& fault);
    // A line about the run on `errors` ("quentaro: TEXT").
    void note(std::string_view text);
    // Names the folder (as shown) whose sync failed, or what else stopped the run, with `then`
    // on a line of its own after it when not empty ("the run stopped at ..."), and ends the run
    // with kRunFailed: no statement is read or acted on after it.
    void stopRun(std::string_view name, const Fault& fault, std::string_view then = {});

    // The files of the working folder passed over as not statement files.
    int passedOver() const { return passedOver_; }
    bool stopped() const { return stopped_; }
    // Whether the statements were named; else they are those of the working folder.
    bool typed() const { return typed_; }
    // 0 when every statement was acted on; kRunFailed when the run was stopped by a failure
    // that leaves its work not known to be on the disk; else kBatchFailed.
    int status() const { return runFailed_ ? kRunFailed : failed_ ? kBatchFailed : 0; }

    const std::filesystem::path& workDir() const { return workDir_; }
    FolderNames& folderNames() { return folderNames_; }

  private:
    bool isOwnOutput(const std::filesystem::path& path) const;
    // The step of forEach for one name: find the file, lock its folder, read, load and act.
    void actOn(const std::string& name, const std::string& shown, BatchStatement& file,
               const std::function<void(BatchStatement&)>& act);
    // Locks the folder of the file into `lock` (lockEachFolder). False when another program
    // keeps it locked past the wait and the file is none of the folder's statements; for a
    // statement, BatchRefusal.
    bool lockFolderOf(BatchStatement& file, std::optional<FolderLock>& lock);
    // Reads the file's bytes and status; false for a file of the working folder that is not a
    // statement file, passed over and counted.
    bool read(BatchStatement& file);
    // The statement from the bytes read, as the load command loads it; RunError for one that
    // does not load or whose balances are beyond the number range.
    void load(BatchStatement& file);
    // Runs the step of one statement; what it throws names the statement (`shown`, UTF-8).
    void guarded(const std::string& shown, const std::function<void()>& step);
    // Names the statement of the folder together with an earlier one of the same customer.
    void noteLikelyCopy(const BatchStatement& file);

    std::filesystem::path workDir_;
    std::ostream& errors_;
    ProgressLine* progress_;
    std::vector<std::string> names_;
    bool typed_ = false;
    bool lockEach_ = false;
    // The folders whose interrupted in-place rewrites have been put back (with lockEach_).
    std::vector<std::filesystem::path> sweptFolders_;
    std::string lockRefusal_;
    std::chrono::milliseconds lockWait_ = kFolderLockWait;
    std::vector<std::filesystem::path> lockedFolders_;  // whose lock did not come in time
    int passedOver_ = 0;
    bool failed_ = false;
    bool runFailed_ = false;
    bool stopped_ = false;
    bool filesAfter_ = false;  // whether names follow the one being read
    FolderNames folderNames_;
    // Of each customer of the folder (name, street and city, trimmed), the first file's name.
    std::unordered_map<std::string, std::string> customers_;
    // The device and inode of standard output when it is a plain file.
    std::optional<std::pair<dev_t, ino_t>> ownOutput_;
};

// The exit status of a batch command that wrote its table or CSV on `out`: 1, after saying so
// on `errors`, when `out` could not be written; else `status`.
int outputStatus(std::ostream& out, std::ostream& errors, int status);

// A path as a message shows it: relative to the working folder when it lies inside it, else
// whole.
std::string shownPath(const std::filesystem::path& path, const std::filesystem::path& workDir);
// A folder as a message shows it: as shownPath, the working folder itself whole.
std::string shownFolder(const std::filesystem::path& folder, const std::filesystem::path& workDir);

// The line of a table that says how many files of the folder were passed over ("2 files of
// the folder are not statements and were passed over."); empty for none.
std::string passedOverLine(int count);

}  // namespace quentaro
