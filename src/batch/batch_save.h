// The statements that a batch command changes (--close-month, --import), saved together after
// its loop instead of one at a time, so that what makes them safe on the disk is paid once a
// run and not once a statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
// on the disk. A sync that fails (the flush, a folder's) stops the run there (BatchRun::stopRun,
// status 1): the folder is named, nothing is put in place after it, and the statements left as
// they were are counted. No bytes are kept: names and identities only.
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
    // not saved is named on the run's errors and left as it was. After a failed sync nothing more
    // is put in place; a failed sync of a statements' folder leaves those put there before it
    // saved (saved(tag) was told), their names perhaps not surviving a power cut.
    void commit(const std::function<void(std::size_t)>& saved,
                const std::function<void(BatchStatement&, std::size_t)>& again);

    // For again(): the statement read again saved over its file at once, alone, when that is
    // still the file read; else BatchRefusal ("not closed: another program changed it while it
    // was read"). RunError as for a save. A failed sync of its folder after the rename returns
    // as a save (it stands) and stops the run once again() has returned.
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
    // False when the run stopped there.
    bool commitFolder(std::uint32_t folder, const std::vector<std::size_t>& group,
                      const std::function<void(std::size_t)>& saved,
                      const std::function<void(BatchStatement&, std::size_t)>& again);
    // The copies of the statements ready in a folder given their names, those placed kept in
    // `copied`; false when the copies' folder could not be synced and the run stopped.
    bool placeCopies(const std::vector<std::size_t>& ready, std::vector<std::size_t>& copied,
                     std::vector<std::size_t>& readAgain);
    // The statements whose copies stand put in place; false when their folder could not be
    // synced and the run stopped.
    bool placeStatements(const std::vector<std::size_t>& copied,
                         std::vector<std::size_t>& readAgain,
                         const std::function<void(std::size_t)>& saved);
    // Each statement to be read again given to again(); false when the run stopped.
    bool actAgain(std::vector<std::size_t>& readAgain,
                  const std::function<void(BatchStatement&, std::size_t)>& again);
    void dropFiles(const Entry& entry);
    // "N statements were left as they were", of those neither saved, named nor read again;
    // empty for none.
    std::string leftText() const;
    // After a stop the run named itself: how many statements were left.
    void tellLeft();
    // Names the statement as not saved: "REFUSAL[: WHAT]: the number's text (error N)".
    void refuse(const Entry& entry, const std::string& what, const RunError& error);
    // Stops the run at the folder whose sync failed (the flush's: a folder on its file system):
    // the folder named with the error, then how many statements put in place there may not
    // survive a power cut and how many were left as they were.
    void stopAt(const std::filesystem::path& folder, const RunError& error,
                std::size_t placedThere = 0);

    BatchRun& run_;
    std::string refusal_;
    std::filesystem::path copyFolder_;
    std::string shownCopyFolder_;
    SafeWriteBatch batch_;
    std::vector<std::filesystem::path> folders_;
    std::vector<Entry> entries_;
    std::size_t settled_ = 0;  // the statements saved, named as not saved or read again
    // The folder of a statement saved alone whose sync failed after the rename.
    std::optional<FolderNotSynced> aloneNotSynced_;
};

}  // namespace quentaro
