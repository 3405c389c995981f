// Placeholder: the printer destinations are being written.
#include "print/printer_destination.h"

namespace quentaro {

std::unique_ptr<PrinterPort> openPrinterDestination(const std::string&,
                                                    const std::filesystem::path&) {
    return std::make_unique<MemoryPrinter>();
}

}  // namespace quentaro
