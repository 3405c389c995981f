#include "storage/import_statement.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "console/run_error.h"
#include "console/text.h"
#include "model/errors.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

ImportStatement refused(StatementRefusal refusal, const RunError& error = RunError(0)) {
    ImportStatement found;
    found.refusal = refusal;
    found.error = error.number;
    found.cause = error.cause;
    return found;
}

// Why a typed name is refused by its text alone: no name, an absolute name or a ".." part (the
// rows name files of the working folder and its folders only), STATESET or a protected name as
// its last part.
std::optional<StatementRefusal> refusalByText(std::string_view pcName) {
    if (pcName.empty()) {
        return StatementRefusal::NoName;
    }
    bool outside = isSeparator(pcName.front());
    std::size_t partStart = 0;
    for (std::size_t i = 0; i <= pcName.size(); ++i) {
        if (i == pcName.size() || isSeparator(pcName[i])) {
            outside = outside || pcName.substr(partStart, i - partStart) == "..";
            partStart = i + 1;
        }
    }
    if (outside) {
        return StatementRefusal::OutsideByName;
    }
    const std::size_t separator = pcName.find_last_of("/\\");
    const std::string_view last =
        separator == std::string_view::npos ? pcName : pcName.substr(separator + 1);
    if (equalIgnoringCase(last, kSetupFileName)) {
        return StatementRefusal::SetupFile;
    }
    if (isProtectedFileName(last)) {
        return StatementRefusal::ProtectedName;
    }
    return std::nullopt;
}

}  // namespace

Fault statementRefusal(const ImportStatement& found, std::string_view shownName,
                       std::string_view before) {
    const std::string name(shownName);
    const auto because = [&](const std::string& reason) {
        return Fault::because(std::string(before) + reason);
    };
    switch (found.refusal) {
        case StatementRefusal::None:
            return because("");
        case StatementRefusal::NoName:
            return because(kStatementNoName);
        case StatementRefusal::OutsideByName:
            return because(name + kStatementOutsideByName);
        case StatementRefusal::SetupFile:
            return because(name + kStatementSetupFile);
        case StatementRefusal::ProtectedName:
            return because(name + kStatementProtectedName);
        case StatementRefusal::NotFound:
            return because("no statement " + name + kStatementNotFound);
        case StatementRefusal::LeadsOutside:
            return because(name + kStatementLeadsOutside);
        case StatementRefusal::ProtectedFile:
            return because(name + kStatementProtectedFile);
        case StatementRefusal::FileError:
            return Fault::at(std::string(before) + name, RunError(found.error, found.cause));
    }
    return because("");
}

StatementFinder::StatementFinder(const fs::path& workDir, FolderNames* names,
                                 const fs::path& ownExecutable)
    : workDir_(workDir), names_(names), protectedFiles_(workDir, ownExecutable) {
    struct stat st {};
    if (::stat(workDir.c_str(), &st) != 0) {
        raiseSystemError(errno);
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    std::error_code error;
    realWorkDir_ = fs::canonical(workDir, error);
    if (error) {
        raiseSystemError(error.value());
    }
}

std::optional<ImportStatement> StatementFinder::plainFileOfTheFolder(const fs::path& path) const {
    struct stat st {};
    if (path.parent_path() != workDir_ || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    ImportStatement found;
    found.path = path;
    found.realPath = realWorkDir_ / path.filename();
    found.nameInFolder = path.filename().string();
    // Its name is no protected name (the text was looked at), nor that of the setup file's
    // place: only by identity can it be a protected file (a hard link of one, the program).
    if (protectedFiles_.isOneOf(st.st_dev, st.st_ino)) {
        found.refusal = StatementRefusal::ProtectedFile;
        return found;
    }
    found.device = st.st_dev;
    found.inode = st.st_ino;
    return found;
}

ImportStatement StatementFinder::find(std::string_view pcName) const {
    if (const std::optional<StatementRefusal> refusal = refusalByText(pcName)) {
        return refused(*refusal);
    }

    // Found as the save finds a typed name.
    ImportStatement found;
    try {
        found.path = resolveFileName(workDir_, pcName, names_);
    } catch (const RunError& e) {
        if (e.number == kErrorPathNotFound || e.number == kErrorFileNotFound) {
            return refused(StatementRefusal::NotFound);
        }
        return refused(StatementRefusal::FileError, e);
    }
    if (std::optional<ImportStatement> plain = plainFileOfTheFolder(found.path)) {
        return std::move(*plain);
    }
    struct stat st {};
    if (::stat(found.path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return refused(StatementRefusal::NotFound);
        }
        return refused(StatementRefusal::FileError, errorForErrno(error));
    }
    if (!S_ISREG(st.st_mode)) {
        return refused(StatementRefusal::FileError, notPlainFileError());
    }

    // By identity: the file, every link followed, lies in the working folder or in a folder of
    // it when one of the folders above it is the working folder by device and inode.
    std::error_code error;
    found.realPath = fs::canonical(found.path, error);
    if (error) {
        return refused(StatementRefusal::FileError, errorForErrno(error.value()));
    }
    std::optional<std::string> nameInFolder = nameInWorkingFolder(found.realPath);
    if (!nameInFolder) {
        return refused(StatementRefusal::LeadsOutside);
    }
    found.nameInFolder = std::move(*nameInFolder);
    if (protectedFiles_.standsFor(found.path)) {
        return refused(StatementRefusal::ProtectedFile);
    }
    found.device = st.st_dev;
    found.inode = st.st_ino;
    return found;
}

std::optional<std::string> StatementFinder::nameInWorkingFolder(const fs::path& realPath) const {
    for (fs::path folder = realPath.parent_path();; folder = folder.parent_path()) {
        struct stat above {};
        if (::stat(folder.c_str(), &above) == 0 && above.st_dev == device_ &&
            above.st_ino == inode_) {
            return realPath.lexically_relative(folder).generic_string();
        }
        if (folder == folder.parent_path()) {
            return std::nullopt;
        }
    }
}

}  // namespace quentaro
