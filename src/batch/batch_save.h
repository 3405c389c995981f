// The statements that a batch command changes (--close-month, --import), saved together after
// its loop instead of one at a time, so that what makes them safe on the disk is paid once a
// run and not once a statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "model/app.h"
#include "storage/safe_write.h"

namespace quentaro {

// During the loop, each statement's new file, and the copy that must stand before it is saved
// (the archive file of a close), is written into a temporary file, nothing synced. commit()
// then makes all of them durable at once and, folder by folder under the folder's lock (waited
// for as the run waits), checks that each statement is still the file the loop read, gives
// each copy its name (never replacing a file) and syncs the copies' folder, and only then puts
// each statement in place and syncs its folder. So a kill leaves each statement as it was or
// as it was to become, each copy absent or whole, and no statement saved before its copy is
// on the disk. No bytes are kept: names and identities only.
class BatchSave {
  public:
    // `refusal` begins the message of a statement that is not saved ("not closed").
    BatchSave(BatchRun& run, std::string refusal);

    // The copies go into this folder under the statement's file name; `shown` names the folder
    // in messages.
    void copyInto(std::filesystem::path folder, std::string shown);

    // The statement read as `file` is to be saved as `changed`; with `copy` the file's bytes as
    // read become a new file of the copy folder first. `tag` is the caller's: commit() hands it
    // back. Written now; RunError as for a save.
    void add(const BatchStatement& file, const Statement& changed, bool copy, std::size_t tag);

    // Puts everything in place. saved(tag) for each statement saved as added (the copy in place
    // before it). A statement that another program changed after the loop read it, or whose
    // copy's name a file took meanwhile, is read again under the lock and given to again(file,
    // tag), which acts on it as the loop did and saves it itself. Every other statement that is
    // not saved is named on the run's errors and left as it was.
    void commit(const std::function<void(std::size_t)>& saved,
                const std::function<void(BatchStatement&, std::size_t)>& again);

    // For again(): the statement read again saved over its file at once, alone, when that is
    // still the file read; else BatchRefusal ("not closed: another program changed it while it
    // was read"). RunError as for a save.
    void saveAlone(const BatchStatement& file);

  private:
    // Kept small, as there is one for each statement: the file read as its folder's index and
    // its file name.
    struct Entry {
        std::string name;  // PC bytes, as the run names it
        std::uint32_t folder = 0;
        std::string fileName;
        FileIdentity read;
        std::size_t tag = 0;
        bool hasCopy = false;
        SafeWriteBatch::File copy = 0;
        SafeWriteBatch::File save = 0;
    };
    std::filesystem::path pathOf(const Entry& entry) const;
    void commitFolder(std::uint32_t folder, const std::vector<std::size_t>& group,
                      const std::function<void(std::size_t)>& saved,
                      const std::function<void(BatchStatement&, std::size_t)>& again);
    // Names the statement as not saved: "REFUSAL[: WHAT]: the number's text (error N)".
    void refuse(const Entry& entry, const std::string& what, int number);

    BatchRun& run_;
    std::string refusal_;
    std::filesystem::path copyFolder_;
    std::string shownCopyFolder_;
    SafeWriteBatch batch_;
    std::vector<std::filesystem::path> folders_;
    std::vector<Entry> entries_;
};

}  // namespace quentaro
