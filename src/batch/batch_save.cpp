/*
 * Gathers the changed statements of a batch loop and puts them in place together at its end. add()
 * writes the new files through one shared SafeWriteBatch and keeps a small entry for the
 * statement; commit() flushes that batch, then takes the entries folder by folder. Under a
 * folder's lock come an identity check, the copies, the statements, and last those to be read
 * again. The steps pass indices into entries_, and settled_ counts the entries that have an
 * outcome, so that a stop can tell how many were left. A step that returns false has stopped the
 * run, and commit() ends there.
 */
#include "batch/batch_save.h"

#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "console/run_error.h"
#include "model/errors.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace fs = std::filesystem;

BatchSave::BatchSave(BatchRun& run, std::string refusal)
    : run_(run), refusal_(std::move(refusal)) {}

// Must come before an add() with `copy`, which builds the copy's path from this folder at once.
void BatchSave::copyInto(fs::path folder, std::string shown) {
    copyFolder_ = std::move(folder);
    shownCopyFolder_ = std::move(shown);
}

void BatchSave::add(const BatchStatement& file, const Statement& changed, bool copy,
                    std::size_t tag) {
    Entry entry;
    entry.name = file.name;
    const fs::path folder = folderOf(file.path);
    const auto known = std::find(folders_.begin(), folders_.end(), folder);
    // Taken before the push_back below, which may invalidate `known`. For a new folder the
    // distance is the old size, so with two folders known the third gets index 2, the place it is
    // then given.
    entry.folder = std::uint32_t(known - folders_.begin());
    if (known == folders_.end()) {
        folders_.push_back(folder);
    }
    entry.fileName = file.path.filename().string();
    // commit() compares the file on the disk with this identity to learn whether the new bytes
    // still rest on its current content.
    entry.read = identityOf(file.status);
    entry.tag = tag;
    if (copy) {
        const fs::path target = copyFolder_ / file.path.filename();
        try {
            // The copy is made from the bytes the loop read, so it matches the statement that
            // `changed` was derived from.
            entry.copy = batch_.addNew(target, file.bytes, file.path, file.status);
        } catch (const RunError& e) {
            throw BatchRefusal{Fault::at(
                refusal_ + ": " + shownCopyFolder_ + "/" + file.path.filename().string(), e)};
        }
        entry.hasCopy = true;
    }
    try {
        entry.save = addStatementSave(batch_, file.path, changed);
    } catch (...) {
        // Without its save the copy must not stay in the batch: no entry would refer to it.
        if (entry.hasCopy) {
            batch_.drop(entry.copy);
        }
        throw;
    }
    // Reached when the files are written, so a statement that failed above has no entry and is not
    // counted as left.
    entries_.push_back(std::move(entry));
}

void BatchSave::commit(const std::function<void(std::size_t)>& saved,
                       const std::function<void(BatchStatement&, std::size_t)>& again) {
    if (entries_.empty()) {
        return;
    }
    try {
        batch_.flush();
    } catch (const RunError& e) {
        // Nothing has its name yet, so all entries count as left. Where the batch names no folder
        // for the failure, the working folder stands in.
        stopAt(batch_.flushFailedAt().empty() ? run_.workDir() : batch_.flushFailedAt(), e);
        return;
    }
    // Folder by folder, in the order of their first statements.
    std::vector<std::vector<std::size_t>> groups(folders_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        groups[entries_[i].folder].push_back(i);
    }
    for (std::uint32_t folder = 0; folder < folders_.size(); ++folder) {
        if (!commitFolder(folder, groups[folder], saved, again)) {
            return;
        }
    }
}

fs::path BatchSave::pathOf(const Entry& entry) const {
    return folders_[entry.folder] / entry.fileName;
}

bool BatchSave::commitFolder(std::uint32_t folder, const std::vector<std::size_t>& group,
                             const std::function<void(std::size_t)>& saved,
                             const std::function<void(BatchStatement&, std::size_t)>& again) {
    // Held until this function returns, so the check, the renames and the reading again all happen
    // under the same lock.
    const FolderLock lock(folders_[folder], run_.lockWait());
    if (lock.timedOut()) {
        for (std::size_t i : group) {
            run_.report(cp437ToUtf8(entries_[i].name), run_.lockedFault());
        }
        // They have been named, so a later stop must not count them as left too. The next folder
        // is still tried.
        settled_ += group.size();
        return true;
    }
    std::vector<std::size_t> ready;
    std::vector<std::size_t> readAgain;
    for (std::size_t i : group) {
        if (isStillAsRead(pathOf(entries_[i]), entries_[i].read)) {
            ready.push_back(i);
        } else {
            dropFiles(entries_[i]);
            readAgain.push_back(i);
        }
    }
    // The copies first, on the disk with their folder before any statement is replaced.
    std::vector<std::size_t> copied;
    // The order matters: && keeps a failed sync of the copies from reaching placeStatements().
    // Both placing steps may add to readAgain, so actAgain() comes last.
    return placeCopies(ready, copied, readAgain) && placeStatements(copied, readAgain, saved) &&
           actAgain(readAgain, again);
}

void BatchSave::dropFiles(const Entry& entry) {
    if (entry.hasCopy) {
        batch_.drop(entry.copy);
    }
    batch_.drop(entry.save);
}

bool BatchSave::placeCopies(const std::vector<std::size_t>& ready, std::vector<std::size_t>& copied,
                            std::vector<std::size_t>& readAgain) {
    for (std::size_t i : ready) {
        const Entry& entry = entries_[i];
        try {
            if (entry.hasCopy && !batch_.place(entry.copy)) {
                // The copy's name was taken, so both temporary files go and the statement is acted
                // on afresh.
                dropFiles(entry);
                readAgain.push_back(i);
                continue;
            }
            copied.push_back(i);
        } catch (const RunError& e) {
            dropFiles(entry);
            refuse(entry, shownCopyFolder_ + "/" + entry.fileName, e);
        }
    }
    if (!batch_.syncFolders()) {
        // The statements in `copied` are not settled yet, so the message counts them as left.
        stopAt(batch_.folderNotSynced()->folder, *batch_.folderNotSynced());
        return false;
    }
    return true;
}

bool BatchSave::placeStatements(const std::vector<std::size_t>& copied,
                                std::vector<std::size_t>& readAgain,
                                const std::function<void(std::size_t)>& saved) {
    std::size_t placed = 0;
    for (std::size_t i : copied) {
        const Entry& entry = entries_[i];
        // Looked at again just before it is replaced: one file under two names (a symbolic or
        // a hard link) has just been replaced under its other name, and its new bytes were
        // made from the file as it was; they would undo that save.
        if (!isStillAsRead(pathOf(entry), entry.read)) {
            // The save alone is dropped, as any copy already has its name.
            batch_.drop(entry.save);
            readAgain.push_back(i);
            continue;
        }
        try {
            batch_.place(entry.save);
        } catch (const RunError& e) {
            batch_.drop(entry.save);
            refuse(entry, "", e);
            continue;
        }
        // Counted before the sync: the statement is replaced by now, and a failed sync reports it
        // through `placed`, not as left.
        ++settled_;
        ++placed;
        saved(entry.tag);
    }
    if (!batch_.syncFolders()) {
        stopAt(batch_.folderNotSynced()->folder, *batch_.folderNotSynced(), placed);
        return false;
    }
    return true;
}

bool BatchSave::actAgain(std::vector<std::size_t>& readAgain,
                         const std::function<void(BatchStatement&, std::size_t)>& again) {
    // The indices came from up to three passes, such as 4 from the identity check and then 1 from
    // the copies; sorting brings back the loop's order, 1 before 4.
    std::sort(readAgain.begin(), readAgain.end());
    for (std::size_t i : readAgain) {
        const Entry& entry = entries_[i];
        run_.actAgain(entry.name, pathOf(entry),
                      [&](BatchStatement& file) { again(file, entry.tag); });
        // Counted whether or not it was saved, since the run names a failure itself, and before
        // the stops below, whose messages count what is left.
        ++settled_;
        if (aloneNotSynced_) {
            stopAt(aloneNotSynced_->folder, *aloneNotSynced_, 1);
            return false;
        }
        if (run_.stopped()) {
            // Named by the run (the archive folder of its copy could not be synced).
            tellLeft();
            return false;
        }
    }
    return true;
}

void BatchSave::saveAlone(const BatchStatement& file) {
    try {
        if (!saveStatementOver(file.path, file.statement, identityOf(file.status))) {
            throw BatchRefusal{
                Fault::because(refusal_ + ": another program changed it while it was read")};
        }
    } catch (const FolderNotSynced& notSynced) {
        // The statement stands under its name; the run stops once it is counted.
        aloneNotSynced_ = notSynced;
    }
}

void BatchSave::refuse(const Entry& entry, const std::string& what, const RunError& error) {
    ++settled_;
    run_.report(cp437ToUtf8(entry.name),
                Fault::at(what.empty() ? refusal_ : refusal_ + ": " + what, error));
}

namespace {

std::string statements(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " statement" : " statements");
}

}  // namespace

std::string BatchSave::leftText() const {
    // The min keeps the unsigned subtraction from wrapping round to a huge count should settled_
    // ever exceed the entries.
    const std::size_t left = entries_.size() - std::min(settled_, entries_.size());
    if (left == 0) {
        return "";
    }
    return statements(left) + (left == 1 ? " was left as it was" : " were left as they were");
}

void BatchSave::tellLeft() {
    const std::string left = leftText();
    if (!left.empty()) {
        run_.note("the run stopped there; " + left);
    }
}

// With 5 entries, 2 of them just placed and none settled earlier, the line reads "the run stopped
// at FOLDER; the 2 statements saved there may not survive a power cut; 3 statements were left as
// they were".
void BatchSave::stopAt(const fs::path& folder, const RunError& error, std::size_t placedThere) {
    const std::string shown = shownFolder(folder, run_.workDir());
    std::string then = "the run stopped at " + shown;
    if (placedThere > 0) {
        then += placedThere == 1 ? "; the statement saved there may not survive a power cut"
                                 : "; the " + statements(placedThere) +
                                       " saved there may not survive a power cut";
    }
    const std::string left = leftText();
    if (!left.empty()) {
        then += "; " + left;
    }
    run_.stopRun(shown, Fault::of(error), then);
}

}  // namespace quentaro
