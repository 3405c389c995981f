#include "batch/batch_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "batch/progress_line.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "console/text.h"
#include "model/balance.h"
#include "model/errors.h"
#include "storage/file_reads.h"
#include "storage/in_place_rewrite.h"
#include "storage/safe_write.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

// Whether a file of the folder may be a statement file, read whole to tell: not one far larger
// than any statement file (a backup, a film) whose first bytes are no statement. Read whole,
// it would take as much memory and time as it is large.
bool mayBeStatementFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || st.st_size <= off_t(kStatementFileStart) ||
           isStatementFileText(readFileStart(path, kStatementFileStart));
}

}  // namespace

BatchRun::BatchRun(fs::path workDir, std::ostream& errors)
    : workDir_(std::move(workDir)), errors_(errors), progress_(progressLineOf(errors)) {
    // `quentaro --summary --csv > MARCH.CSV` in the working folder: the shell has made the
    // file before the program reads the folder.
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) {
        ownOutput_ = std::pair(out.st_dev, out.st_ino);
    }
}

bool BatchRun::choose(const std::vector<std::string>& typed) {
    typed_ = !typed.empty();
    if (typed_) {
        names_ = typed;
        return true;
    }
    try {
        names_ = folderStatementFiles(workDir_);
        return true;
    } catch (const RunError& e) {
        report(cp437ToUtf8(displayName(workDir_.string())), Fault::of(e));
        return false;
    }
}

void BatchRun::lockEachFolder(std::string refusal, std::chrono::milliseconds wait) {
    lockEach_ = true;
    lockRefusal_ = std::move(refusal);
    lockWait_ = wait;
}

Fault BatchRun::lockedFault() const {
    const double seconds = double(lockWait_.count()) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%g second%s", seconds, seconds == 1 ? "" : "s");
    return Fault::because(lockRefusal_ + ": another program kept its folder locked for " + text);
}

bool BatchRun::isOwnOutput(const fs::path& path) const {
    struct stat st {};
    return ownOutput_ && ::stat(path.c_str(), &st) == 0 && st.st_dev == ownOutput_->first &&
           st.st_ino == ownOutput_->second;
}

void BatchRun::forEach(const std::function<void(BatchStatement&)>& act) {
    const bool showProgress = progress_ != nullptr && names_.size() > 1;
    for (std::size_t i = 0; i < names_.size() && !stopped_; ++i) {
        const std::string& name = names_[i];
        filesAfter_ = i + 1 < names_.size();
        BatchStatement file;
        // A typed name is the screen's: its UTF-8 characters as their PC bytes, the folder
        // parts and the letter case matched to what exists. A listed name is exact.
        file.name = displayName(name);
        const std::string shown = cp437ToUtf8(file.name);
        if (showProgress) {
            progress_->step(i + 1, names_.size(), shown);
        }
        guarded(shown, [&] { actOn(name, shown, file, act); });
    }
    if (progress_ != nullptr) {
        progress_->end();
    }
}

void BatchRun::noteLikelyCopy(const BatchStatement& file) {
    const Statement& s = file.statement;
    std::string customer =
        trimmed(s.customerName) + '\n' + trimmed(s.customerStreet) + '\n' + trimmed(s.customerCity);
    if (customer.size() == 2) {
        return;  // no customer at all
    }
    const auto [first, added] = customers_.emplace(std::move(customer), file.name);
    if (!added) {
        writeRunMessage(errors_, cp437ToUtf8(first->second) + " and " + cp437ToUtf8(file.name) +
                                     " hold the same customer and address: one may be a copy "
                                     "of the other (both are read)");
    }
}

void BatchRun::actOn(const std::string& name, const std::string& shown, BatchStatement& file,
                     const std::function<void(BatchStatement&)>& act) {
    file.path = typed_ ? resolveFileName(workDir_, file.name, &folderNames_) : workDir_ / name;
    if (isOwnOutput(file.path)) {
        if (typed_) {
            report(shown, Fault::because("this run's own output; not read"));
        }
        return;
    }
    std::optional<FolderLock> lock;
    if (lockEach_ && !lockFolderOf(file, lock)) {
        return;
    }
    if (read(file)) {
        load(file);
        if (!typed_) {
            noteLikelyCopy(file);
        }
        act(file);
    }
}

bool BatchRun::lockFolderOf(BatchStatement& file, std::optional<FolderLock>& lock) {
    const fs::path folder = folderOf(file.path);
    const bool lockedBefore =
        std::find(lockedFolders_.begin(), lockedFolders_.end(), folder) != lockedFolders_.end();
    lock.emplace(folder, lockedBefore ? std::chrono::milliseconds{0} : lockWait_);
    if (lock->timedOut()) {
        if (!lockedBefore) {
            lockedFolders_.push_back(folder);
        }
        // Of the folder's files, only the statements are named.
        if (typed_ || read(file)) {
            throw BatchRefusal{lockedFault()};
        }
        return false;
    }
    // A command that rewrites statements first puts back what an in-place rewrite killed
    // part-way left in the folder, as a start or a load does: it would otherwise archive and
    // save over a mixture of two statements.
    if (std::find(sweptFolders_.begin(), sweptFolders_.end(), folder) == sweptFolders_.end()) {
        sweptFolders_.push_back(folder);
        recoverInterruptedRewrites(folder);
    }
    return true;
}

bool BatchRun::read(BatchStatement& file) {
    if (!typed_ && !mayBeStatementFile(file.path)) {
        ++passedOver_;
        return false;
    }
    file.bytes = readFileWhole(file.path, &file.status);
    if (!typed_ && !isStatementFileText(file.bytes)) {
        ++passedOver_;
        return false;
    }
    return true;
}

void BatchRun::load(BatchStatement& file) {
    readStatementBytes(file.bytes, file.statement);
    // Balances beyond the number range would make every total they enter meaningless.
    if (!runningBalancesFinite(file.statement)) {
        throw RunError(kErrorOverflow);
    }
}

void BatchRun::actAgain(const std::string& name, const fs::path& path,
                        const std::function<void(BatchStatement&)>& act) {
    guarded(cp437ToUtf8(name), [&] {
        BatchStatement file;
        file.name = name;
        file.path = path;
        file.bytes = readFileWhole(file.path, &file.status);
        load(file);
        act(file);
    });
}

void BatchRun::guarded(const std::string& shown, const std::function<void()>& step) {
    try {
        step();
    } catch (const RunError& e) {
        report(shown, Fault::of(e));
    } catch (const FileChanged& changed) {
        report(shown, changed.fault());
    } catch (const BatchRefusal& refusal) {
        report(shown, refusal.fault);
    } catch (const BatchStop& stop) {
        report(stop.name.empty() ? shown : stop.name, stop.fault);
        if (filesAfter_) {
            writeRunMessage(errors_,
                            "the run stopped at " + shown + "; the files after it were not read");
        }
        stopped_ = true;
        runFailed_ = runFailed_ || stop.status == kRunFailed;
    } catch (const std::bad_alloc&) {
        report(shown, Fault::of(kErrorOutOfMemory));
    }
}

void BatchRun::report(std::string_view name, const Fault& fault) {
    writeFileMessage(errors_, {name, fault});
    failed_ = true;
}

void BatchRun::note(std::string_view text) {
    writeRunMessage(errors_, text);
}

void BatchRun::stopRun(std::string_view name, const Fault& fault, std::string_view then) {
    report(name, fault);
    if (!then.empty()) {
        writeRunMessage(errors_, then);
    }
    stopped_ = true;
    runFailed_ = true;
}

int outputStatus(std::ostream& out, std::ostream& errors, int status) {
    out.flush();
    if (!out) {
        writeRunMessage(errors, "the output could not be written");
        return 1;
    }
    return status;
}

std::string passedOverLine(int count) {
    if (count == 0) {
        return "";
    }
    return count == 1 ? "1 file of the folder is not a statement and was passed over."
                      : std::to_string(count) +
                            " files of the folder are not statements and were passed over.";
}

std::string shownPath(const fs::path& path, const fs::path& workDir) {
    const fs::path inside = path.lexically_relative(workDir);
    const bool below = !inside.empty() && *inside.begin() != "..";
    return (below ? inside : path).string();
}

std::string shownFolder(const fs::path& folder, const fs::path& workDir) {
    const std::string shown = shownPath(folder.lexically_normal(), workDir.lexically_normal());
    return shown == "." || shown.empty() ? workDir.string() : shown;
}

}  // namespace quentaro
