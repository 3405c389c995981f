// The directory listing, the protected names and the wildcard delete.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/app.h"

namespace quentaro {

struct DirectoryEntry {
    std::string name;  // as the file system spells it
    bool isDirectory = false;
};

// The listed entries of a folder in the order the folder holds them: plain files and folders
// ("." and ".." included); names beginning with "." and other kinds of entry are left out.
std::vector<DirectoryEntry> readDirectory(const std::filesystem::path& folder);

// The 18 characters of one listing cell: the name part in 8, "." and the extension in 3 (or 4
// blanks), then "<DIR> " or 6 blanks.
std::string directoryCell(const DirectoryEntry& entry);

// The free bytes of the file system that holds the folder.
double freeBytes(const std::filesystem::path& folder);

// The cells four to a row and the free bytes line, at the cursor.
void writeDirectoryListing(Console& console, const std::vector<DirectoryEntry>& entries,
                           double free);

// The listing of the working folder. RunError 53 when it has no entry.
void listDirectory(App& app);

// The typed-name test of the delete screen: the last three characters "BAS", "EXE", "COM" or
// "BAT" (upper case), or the whole text "STATESET", "stateset" or "Stateset".
bool isProtectedName(std::string_view typed);

// The names the delete never removes, in any letter case: STATESET and every name ending in
// BAS, EXE, COM or BAT.
bool isProtectedFileName(std::string_view name);

// Name matching of the delete: "*" any run of characters, "?" one character, letter case
// ignored; a pattern ending in ".*" also matches names without a ".", so "*.*" matches all.
bool matchesPattern(std::string_view pattern, std::string_view name);

// The running program's own file.
std::filesystem::path ownExecutablePath();

// Deletes every plain file that the typed name (with "*" and "?"; a trailing separator stands
// for every file of that folder) matches, in directory order, skipping protected files and
// the program's own executable. RunError 5 for an empty name, 53 when nothing deletable
// matches, 75 for a read-only file (files deleted before it stay deleted). Returns the number
// of files deleted.
int deleteFiles(const std::filesystem::path& workDir, std::string_view typed,
                const std::filesystem::path& ownExecutable = ownExecutablePath());

}  // namespace quentaro
