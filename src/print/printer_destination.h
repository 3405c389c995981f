// The printer destinations chosen with --printer DEST.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "model/printer_port.h"
#include "print/pdf_document.h"

namespace quentaro {

inline constexpr const char* kDefaultPrinterFile = "PRINTER.PRN";

// DEST is a file (appended), a character device such as /dev/usb/lp0, "|command" (the bytes
// piped to the command) or NAME.pdf (each print command a numbered PDF document beside it, on
// `paper`). A relative name is taken in the working folder.
std::unique_ptr<PrinterPort> openPrinterDestination(const std::string& destination,
                                                    const std::filesystem::path& workDir,
                                                    Paper paper = Paper::Letter);

}  // namespace quentaro
