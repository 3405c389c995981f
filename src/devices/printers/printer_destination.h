// The printer destinations chosen with --printer DEST.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "model/printer_port.h"
#include "printers/pdf_document.h"
#include "storage/file_names.h"

namespace quentaro {

// DEST is a file (appended), a character device such as /dev/usb/lp0, "|command" (the bytes
// piped to the command) or NAME.pdf (each print command a numbered PDF document beside it, on
// `paper`). A relative name is taken in the working folder.
std::unique_ptr<PrinterPort> openPrinterDestination(const std::string& destination,
                                                    const std::filesystem::path& workDir,
                                                    Paper paper = Paper::Letter);

// At start-up, before anything is printed: false when `destination` cannot be printed to, after
// one line on `errors` that names it and says why. A PDF destination needs a folder that exists
// and can be written; a file, a folder that exists and the file, or a new file there, opened
// for appending. A device and a command are tried at each print job (a printer that is
// switched off may have no device yet).
bool checkPrinterDestination(const std::string& destination, const std::filesystem::path& workDir,
                             std::ostream& errors);

// What stands in the way of a new file of the name (taken in the working folder when relative)
// that replaces one there: its folder is missing, is no folder or cannot be written, or the
// name is a folder's. Empty when nothing does.
std::string newFileFault(const std::string& name, const std::filesystem::path& workDir);

}  // namespace quentaro
