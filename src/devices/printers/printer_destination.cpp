#include "printers/printer_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/unique_fd.h"
#include "printers/pdf_printer.h"
#include "printers/printer_device.h"
#include "printers/printer_file.h"
#include "printers/printer_pipe.h"

namespace quentaro {

namespace {

bool isDeviceLike(const std::filesystem::path& path, const std::string& destination) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
    }
    // A printer that is switched off has no device node yet: never create a file for it.
    return destination.starts_with("/dev/");
}

// What stands in the way of a new file in the destination's folder: the folder is missing,
// is no folder or cannot be written. Empty when nothing does.
std::string folderFault(const std::string& destination, const std::filesystem::path& workDir) {
    const std::filesystem::path given = std::filesystem::path(destination).parent_path();
    const std::filesystem::path folder = workDir / given;  // an absolute name stays as it is
    const std::string shown = given.empty() ? std::string(".") : given.string();
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return "the folder " + shown + " does not exist";
    }
    if (!S_ISDIR(status.st_mode)) {
        return shown + " is not a folder";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "the folder " + shown + " cannot be written";
    }
    return "";
}

// What stands in the way of appending to a file destination; empty when nothing does. The
// file is opened only when it is there: a start that prints nothing leaves no empty file.
std::string fileFault(const std::string& destination, const std::filesystem::path& workDir) {
    const std::filesystem::path path = workDir / destination;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return folderFault(destination, workDir);
    }
    const UniqueFd file(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return file ? "" : std::strerror(errno);
}

}  // namespace

std::string newFileFault(const std::string& name, const std::filesystem::path& workDir) {
    std::string why = folderFault(name, workDir);
    struct stat status {};
    if (why.empty() && ::stat((workDir / name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        why = name + " is a folder";
    }
    return why;
}

bool checkPrinterDestination(const std::string& destination, const std::filesystem::path& workDir,
                             std::ostream& errors) {
    if (destination.empty() || destination.front() == '|') {
        return true;
    }
    std::string why;
    if (isPdfDestination(destination)) {
        why = folderFault(destination, workDir);
    } else if (!isDeviceLike(workDir / destination, destination)) {
        why = fileFault(destination, workDir);
    }
    if (why.empty()) {
        return true;
    }
    errors << "quentaro: cannot print to " << destination << ": " << why << "\n";
    return false;
}

std::unique_ptr<PrinterPort> openPrinterDestination(const std::string& destination,
                                                    const std::filesystem::path& workDir,
                                                    Paper paper) {
    if (destination.empty()) {
        return std::make_unique<FilePrinter>(workDir / kDefaultPrinterFile);
    }
    if (destination.front() == '|') {
        return std::make_unique<PipePrinter>(destination.substr(1), workDir, kDeviceTimeoutSeconds);
    }
    std::filesystem::path path = workDir / destination;  // an absolute name stays as it is
    if (isPdfDestination(destination)) {
        return openPdfPrinter(path, paper);
    }
    if (isDeviceLike(path, destination)) {
        return std::make_unique<DevicePrinter>(path.string(), systemDeviceIo());
    }
    return std::make_unique<FilePrinter>(path);
}

}  // namespace quentaro
