// The copies that --close-month keeps in archive/ of the working folder, read back to tell what
// a statement's balance forward is made of: the charges of the months before that are still
// open, each with its own date.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/aging.h"
#include "batch/batch_run.h"
#include "console/terminal.h"

namespace quentaro {

// The folder where --close-month keeps the copies of a month (a month number, monthNumber) by
// default: archive/YYYY-MM of the working folder.
std::filesystem::path archiveMonthFolder(const std::filesystem::path& workDir, int month);

class ArchiveLookup {
  public:
    // The archive of the working folder as of a day: its month folders YYYY-MM not after that
    // day's month.
    ArchiveLookup(std::filesystem::path workDir, const Date& asOf);

    // What the balance forward of a statement of the working folder is made of. Of a balance
    // forward of more than zero the copy of its file is looked for: among the month folders
    // the newest that holds the file name (its exact spelling first, else the upper-case one).
    // When that copy is a statement whose customer name is the statement's (the same bytes,
    // blanks at the ends trimmed) and whose closing balance has the same money text as the
    // balance forward, the copy's open items are the balance forward's, its own balance
    // forward explained the same way from the month folders before the copy's. Otherwise the
    // whole balance forward is unexplained PRIOR and no older folder is tried; so is that of a
    // statement in a folder of the working folder. A copy that is no statement, cannot be read
    // or is another customer's is no copy; nothing here fails the run.
    std::vector<OpenItem> forwardOf(const BatchStatement& file);

  private:
    // The part of an archive copy that its successor needs: its own charges and its month.
    struct Copy {
        StatementCharges charges;
        int month = 0;
    };
    // archive/ read once, at the first statement that needs it.
    void readMonths();
    // The copy of `name` in the newest month folder before the month `before`; nothing when no
    // folder holds the name, or when the copy there is no copy of this customer's balance
    // forward.
    std::optional<Copy> copyBefore(int before, const std::string& name, const std::string& customer,
                                   double balanceForward) const;
    std::optional<Copy> loadCopy(const std::filesystem::path& path, int month,
                                 const std::string& customer, double balanceForward) const;

    std::filesystem::path workDir_;
    std::filesystem::path archive_;
    int asOfMonth_ = 0;
    bool read_ = false;
    std::vector<int> months_;  // the month numbers of the folders, newest first
};

}  // namespace quentaro
