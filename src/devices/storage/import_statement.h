// The statement file an import row names: found as the save finds a typed name, and taken only
// when it is, by identity, a plain file of the working folder or of a folder in it and no
// protected file. The rows are outside input: a link in the folder must not lead the import to
// write a file elsewhere, or the setup, the logs or the program.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/errors.h"
#include "storage/directory.h"
#include "storage/file_names.h"

namespace quentaro {

enum class StatementRefusal {
    None,
    NoName,         // the row names no file
    OutsideByName,  // an absolute name, or one with a ".." part
    SetupFile,      // the last part is STATESET
    ProtectedName,  // the last part is a protected name (X.BAT, MAIL.LOG, IMPORT.LOG, ...)
    NotFound,       // no such file (or folder of it) in the working folder
    LeadsOutside,   // a link (of the file or of a folder on its way) leads out of the folder
    ProtectedFile,  // by identity a protected file: a link onto X.BAT, a hard link of STATESET
    FileError,      // the file cannot be looked at or is no plain file: `error` says why
};

// The reasons of a refusal, after "APRIL.CSV:7: " and the name as the row gives it (kept
// safe for a terminal by the import); FileError gives the name, ": " and the text of the
// error number instead ("X: not a plain file (error 75)").
inline constexpr const char* kStatementNoName = "no statement file is named";
inline constexpr const char* kStatementOutsideByName = " lies outside the working folder";
inline constexpr const char* kStatementSetupFile = " is the setup file, not a statement";
inline constexpr const char* kStatementProtectedName = " is a protected name, not a statement";
inline constexpr const char* kStatementNotFound = " in the working folder";  // "no statement X"
inline constexpr const char* kStatementLeadsOutside = " leads outside the working folder";
inline constexpr const char* kStatementProtectedFile =
    " stands for a protected file (the setup file, the mail's or the import's files, the "
    "program), not a statement";

struct ImportStatement {
    StatementRefusal refusal = StatementRefusal::None;
    int error = 0;                          // FileError: the program's error number
    ErrorCause cause = ErrorCause::Unsaid;  // and which failure of that number it was
    // The file as resolveFileName finds the typed name, a link left a link: the name the
    // batch commands read and save through.
    std::filesystem::path path;
    // The file with every link followed.
    std::filesystem::path realPath;
    // Its path from the working folder, links followed ("ACME.STA", "east/ACME.STA"): one name
    // for one file however a row names it, IMPORT.LOG's name for it.
    std::string nameInFolder;
    // Its identity when it was found: rows that name one file by two names are one statement.
    dev_t device = 0;
    ino_t inode = 0;
};

// What a refused row's message says: "no statement NOPE.STA in the working folder", "LINK.STA
// leads outside the working folder", "east: folder not found (error 76)". `shownName` is the
// name as the message shows it; `before`, when given, goes before it all ("left as it is: ").
Fault statementRefusal(const ImportStatement& found, std::string_view shownName,
                       std::string_view before = "");

// Finds the statements of import rows in one working folder; what it needs of the folder (its
// identity, the protected files) is read once.
class StatementFinder {
  public:
    // RunError when the working folder cannot be looked at.
    explicit StatementFinder(const std::filesystem::path& workDir, FolderNames* names = nullptr,
                             const std::filesystem::path& ownExecutable = ownExecutablePath());

    // The statement a row names, in the PC bytes the import has made of the row's text (its
    // blanks around it already taken off), or why it is refused:
    // - by its text: no name; an absolute name or a ".." part; STATESET or a protected name as
    //   its last part;
    // - resolved as the save resolves a typed name (each part in any letter case): a name too
    //   long or otherwise bad (FileError 64), a file or folder that does not exist (NotFound);
    // - by what it is: no plain file (FileError 75; a loop of links too), a file that by device
    //   and inode lies in no folder of the working folder once every link is followed
    //   (LeadsOutside), a protected file under another name (ProtectedFile).
    ImportStatement find(std::string_view pcName) const;

  private:
    // The path from the working folder of a file whose links are all followed, when one of the
    // folders above it is the working folder by device and inode.
    std::optional<std::string> nameInWorkingFolder(const std::filesystem::path& realPath) const;

    // A plain file right in the working folder, no link: found without following links.
    std::optional<ImportStatement> plainFileOfTheFolder(const std::filesystem::path& path) const;

    std::filesystem::path workDir_;
    std::filesystem::path realWorkDir_;  // every link followed
    dev_t device_ = 0;
    ino_t inode_ = 0;
    FolderNames* names_;
    ProtectedFiles protectedFiles_;
};

}  // namespace quentaro
