#include "batch/archive_lookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "batch/text_table.h"
#include "console/run_error.h"
#include "console/text.h"
#include "model/balance.h"
#include "storage/directory.h"
#include "storage/file_reads.h"
#include "storage/safe_write.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

// The archive folder that --close-month makes by default, in the working folder.
constexpr const char* kArchiveFolder = "archive";

// The month number of a folder named YYYY-MM (a month of 01 to 12); nothing for another name.
std::optional<int> monthOfFolderName(std::string_view name) {
    if (name.size() != 7 || name[4] != '-' ||
        !std::all_of(name.begin(), name.begin() + 4, isDigit) || !isDigit(name[5]) ||
        !isDigit(name[6])) {
        return std::nullopt;
    }
    int year = 0;
    for (char c : name.substr(0, 4)) {
        year = year * 10 + (c - '0');
    }
    const int month = (name[5] - '0') * 10 + (name[6] - '0');
    if (month < 1 || month > 12) {
        return std::nullopt;
    }
    return monthNumber(year, month);
}

// Whether a file lies in the working folder itself, not in a folder of it.
bool liesIn(const fs::path& file, const fs::path& workDir) {
    return (folderOf(file) / "").lexically_normal() == (workDir / "").lexically_normal();
}

}  // namespace

fs::path archiveMonthFolder(const fs::path& workDir, int month) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d-%02d", month / 12 % 10000, month % 12 + 1);
    return workDir / kArchiveFolder / name;
}

ArchiveLookup::ArchiveLookup(fs::path workDir, const Date& asOf)
    : workDir_(std::move(workDir)),
      archive_(workDir_ / kArchiveFolder),
      asOfMonth_(monthNumber(asOf)) {}

void ArchiveLookup::readMonths() {
    if (read_) {
        return;
    }
    read_ = true;
    try {
        for (const DirectoryEntry& entry : readDirectory(archive_)) {
            const std::optional<int> month = monthOfFolderName(entry.name);
            if (entry.isDirectory && month && *month <= asOfMonth_) {
                months_.push_back(*month);
            }
        }
    } catch (const RunError&) {
        months_.clear();  // no archive, or one that cannot be read: nothing is explained
    }
    std::sort(months_.begin(), months_.end(), std::greater<>());
    months_.erase(std::unique(months_.begin(), months_.end()), months_.end());
}

std::vector<OpenItem> ArchiveLookup::forwardOf(const BatchStatement& file) {
    const double forward = file.statement.balanceForward;
    if (!(forward > 0) || !liesIn(file.path, workDir_)) {
        return unexplainedForward(forward);
    }
    readMonths();
    const std::string name = file.path.filename().string();
    const std::string customer = trimmed(file.statement.customerName);
    // The copies newest first, each explaining the balance forward of the one before it, as
    // far as the archive goes; only their charges are kept, never their bytes.
    std::vector<Copy> chain;
    double owed = forward;
    int before = asOfMonth_ + 1;
    while (owed > 0) {
        std::optional<Copy> copy = copyBefore(before, name, customer, owed);
        if (!copy) {
            break;
        }
        before = copy->month;
        owed = copy->charges.balanceForward;
        chain.push_back(std::move(*copy));
    }
    // From the oldest copy on: what the archive cannot explain of its balance forward, then the
    // open items of each copy carried into the balance forward of the one after it.
    std::vector<OpenItem> items = unexplainedForward(owed);
    for (auto copy = chain.rbegin(); copy != chain.rend(); ++copy) {
        const double next = copy + 1 == chain.rend() ? forward : (copy + 1)->charges.balanceForward;
        items = carriedForward(openItems(copy->charges, std::move(items)), copy->month, next);
    }
    return items;
}

std::optional<ArchiveLookup::Copy> ArchiveLookup::copyBefore(int before, const std::string& name,
                                                             const std::string& customer,
                                                             double balanceForward) const {
    const std::string upper = upperCase(name);
    auto month = std::upper_bound(months_.begin(), months_.end(), before, std::greater<>());
    for (; month != months_.end(); ++month) {
        const fs::path folder = archiveMonthFolder(workDir_, *month);
        for (const std::string* spelling : {&name, &upper}) {
            const fs::path path = folder / *spelling;
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0) {
                return loadCopy(path, *month, customer, balanceForward);
            }
            if (errno != ENOENT && errno != ENOTDIR) {
                return std::nullopt;  // a month folder that cannot be read holds no copy
            }
        }
    }
    return std::nullopt;
}

std::optional<ArchiveLookup::Copy> ArchiveLookup::loadCopy(const fs::path& path, int month,
                                                           const std::string& customer,
                                                           double balanceForward) const {
    try {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > off_t(kStatementFileStart)) {
            return std::nullopt;
        }
        Statement copy;
        readStatementBytes(readFileWhole(path), copy);
        if (!runningBalancesFinite(copy) || trimmed(copy.customerName) != customer) {
            return std::nullopt;
        }
        Copy found{statementCharges(copy, lastDayOfMonth(month)), month};
        if (moneyText(found.charges.closingBalance) != moneyText(balanceForward)) {
            return std::nullopt;
        }
        return found;
    } catch (const RunError&) {
        return std::nullopt;  // not a statement, or it cannot be read
    } catch (const FileChanged&) {
        return std::nullopt;
    }
}

}  // namespace quentaro
