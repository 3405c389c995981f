#include "print/printer_destination.h"

#include <sys/stat.h>

#include "print/pdf_printer.h"
#include "print/printer_device.h"
#include "print/printer_file.h"
#include "print/printer_pipe.h"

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

}  // namespace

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
