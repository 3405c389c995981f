// One printer job: everything one print command sends.
#pragma once

#include <functional>

#include "app/app.h"
#include "print/printer_channel.h"

namespace quentaro {

// Runs body as one document of the port, on a channel that carries on the column counter of
// earlier jobs. However the body ends, a line without its line end goes out and the document
// is ended; when the body throws, that exception is the one that leaves.
void runPrintJob(App& app, const std::function<void(PrinterChannel&)>& body);

}  // namespace quentaro
