// The directory listing, the protected names and the wildcard delete.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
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

// The 18 characters of one listing cell. A name of the 8-and-3 form: the name part in 8, "."
// and the extension in 3 (or 4 blanks), then "<DIR> " or 6 blanks. Any other name is written
// whole, so that it can be typed back, where it fits with a blank after it (17 characters,
// 11 before "<DIR> "); a longer one shows its beginning, "~" and its end.
std::string directoryCell(const DirectoryEntry& entry);

// The free bytes of the file system that holds the folder.
double freeBytes(const std::filesystem::path& folder);

// The cells four to a row and the free bytes line, at the cursor.
void writeDirectoryListing(Console& console, const std::vector<DirectoryEntry>& entries,
                           double free);

// The listing of the working folder. RunError 53 when it has no entry.
void listDirectory(App& app);

// The typed-name test of the delete screen, in any letter case: the last three characters
// "BAS", "EXE", "COM" or "BAT", or the whole text "STATESET", "EMAIL.CSV", "MAIL.LOG" or
// "IMPORT.LOG".
bool isProtectedName(std::string_view typed);

// The names the delete never removes, in any letter case: STATESET, EMAIL.CSV, MAIL.LOG,
// IMPORT.LOG and every name ending in BAS, EXE, COM or BAT.
bool isProtectedFileName(std::string_view name);

// The running program's own file.
std::filesystem::path ownExecutablePath();

// The files of a working folder that no statement replaces and the delete never removes, found
// once and asked about for many paths: the setup file, the mail command's addresses and log,
// the import's log (each as the folder spells it, also where a missing one would be) and the
// program itself.
class ProtectedFiles {
  public:
    explicit ProtectedFiles(const std::filesystem::path& workDir,
                            const std::filesystem::path& ownExecutable = ownExecutablePath());

    // Whether a file stands for one of them under another name: its path with every link
    // followed (also through "..") is theirs, it is the same file by device and inode (a hard
    // link, a link that leads to it), or the file it leads to has a protected name (a link
    // onto X.BAT).
    bool standsFor(const std::filesystem::path& path) const;
    // Whether a file, by its device and inode, is one of them.
    bool isOneOf(dev_t device, ino_t inode) const;

  private:
    std::vector<std::filesystem::path> resolved_;
    std::vector<std::pair<dev_t, ino_t>> identities_;
};

// ProtectedFiles(workDir, ownExecutable).standsFor(path).
bool standsForProtectedFile(const std::filesystem::path& workDir, const std::filesystem::path& path,
                            const std::filesystem::path& ownExecutable = ownExecutablePath());

// Whether a statement may not be saved under the typed name: the last part of the name is
// protected, or the name stands for a protected file (standsForProtectedFile).
bool isProtectedSaveName(const std::filesystem::path& workDir, std::string_view typed,
                         const std::filesystem::path& ownExecutable = ownExecutablePath());

// Name matching of the delete: fnmatch(3) with letter case ignored ("*" any run of
// characters, "?" one, "[...]" one of a set); a name equal to the pattern always matches, and
// a pattern ending in ".*" also matches names without a ".", so "*.*" matches all.
bool matchesPattern(std::string_view pattern, std::string_view name);

// What a typed delete name (with wildcards; a trailing separator stands for every file of that
// folder) matches among the plain files, in directory order: the files to delete, and how many
// matches are protected (by name, or standing for a protected file) and stay.
// RunError 5 for an empty name.
struct DeletePlan {
    std::vector<std::filesystem::path> files;
    int protectedMatches = 0;
};
DeletePlan planDelete(const std::filesystem::path& workDir, std::string_view typed,
                      const std::filesystem::path& ownExecutable = ownExecutablePath());

// Deletes the planned files one after the other. RunError 75 for a read-only file (the files
// deleted before it stay deleted). Returns the number deleted.
int deletePlannedFiles(const DeletePlan& plan);

}  // namespace quentaro
