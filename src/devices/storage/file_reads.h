// The file reads of the commands without a screen: a file read whole in one pass, the start of
// a large file looked at, and the files of the working folder that may be statements.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/errors.h"

namespace quentaro {

// The bytes of a file, read through one descriptor from its first byte to its end. A plain
// file whose size or modification time changes while it is read is read again, up to three
// times; then FileChanged. The failures of opening and reading are RunErrors with the load's
// numbers (53, 76, ...); a name that is not a plain file (a folder, a pipe, a device) is 75,
// as for the load, and is never waited on. With status, the file as it was read.
std::string readFileWhole(const std::filesystem::path& path, struct stat* status = nullptr);

struct FileChanged {
    // "changed while it was read"
    Fault fault() const { return Fault::because("changed while it was read"); }
};

// The first `limit` bytes of a plain file (all of it when it is shorter), read through one
// descriptor; the failures as for readFileWhole. For a look at a large file of the folder
// before it is read whole.
std::string readFileStart(const std::filesystem::path& path, std::size_t limit);

// How much of a file of the folder larger than this is looked at before it is read whole: far
// more than any statement file holds (36 lines of texts of at most 255 bytes come to some
// 30 KB), so that a statement is always found in it.
inline constexpr std::size_t kStatementFileStart = std::size_t{1} << 20;

// The working folder's files that the batch commands read when no file is named: plain files
// (also through links), by name; hidden files (the program's temporary files among them), the
// protected names (STATESET and names ending in BAS, EXE, COM or BAT, in any case), backups
// (names ending in .BAK in any case, or in ~) and the default printer file are left out unread.
// RunError when the folder cannot be listed.
std::vector<std::string> folderStatementFiles(const std::filesystem::path& workDir);

}  // namespace quentaro
