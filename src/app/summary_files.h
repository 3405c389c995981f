// The statement files the month-end summary and the export read: the files named, or every
// plain file of the working folder, each read whole in one pass and loaded as the program's
// load does. Nothing is ever written.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/statement.h"

namespace quentaro {

// The bytes of a file, read through one descriptor from its first byte to its end. A plain
// file whose size or modification time changes while it is read is read again, up to three
// times; then FileChanged. The failures of opening and reading are RunErrors with the load's
// numbers (53, 76, ...); a name that is not a plain file (a folder, a pipe, a device) is 75,
// as for the load, and is never waited on.
std::string readFileWhole(const std::filesystem::path& path);

struct FileChanged {};

// The working folder's files that the summary reads when no file is named: plain files (also
// through links), by name; hidden files (the program's temporary files among them) and the
// protected names (STATESET and names ending in BAS, EXE, COM or BAT, in any case) are left
// out unread. RunError when the folder cannot be listed.
std::vector<std::string> folderStatementFiles(const std::filesystem::path& workDir);

// The files to read: the typed names (UTF-8, found as a name typed on the screen is), or when
// there are none every file of folderStatementFiles. Nothing, after naming the folder with
// its error number on `errors`, when the folder cannot be listed.
struct StatementFiles {
    std::vector<std::string> names;
    bool typed = false;
};
std::optional<StatementFiles> statementFiles(const std::vector<std::string>& typed,
                                             const std::filesystem::path& workDir,
                                             std::ostream& errors);

// Calls use(name, statement) for the statement of every file, in their order, with the name
// in PC bytes as the directory listing shows it. A file that does not load, or whose running
// balances are not finite numbers (error 6), is named on `errors` ("A.STA: Error 62") and
// skipped. Returns false when any file was skipped.
bool forEachStatement(const StatementFiles& files, const std::filesystem::path& workDir,
                      std::ostream& errors,
                      const std::function<void(const std::string&, Statement&)>& use);

}  // namespace quentaro
