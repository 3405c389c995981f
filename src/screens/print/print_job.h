// One print command and the printer jobs it sends.
#pragma once

#include <functional>

#include "model/app.h"
#include "print/printer_channel.h"

namespace quentaro {

// Runs body as one print command: one document of the port (one PDF file), begun with the
// current setup and ended however the body ends; when the body throws, that exception is the
// one that leaves.
void runPrintCommand(App& app, const std::function<void()>& body);

// Runs body as one printer job (the copies, the labels sheet, the form feed), on a channel
// that carries on the column counter of earlier jobs. However the body ends, a line without
// its line end goes out and the job is ended; when the body throws, that exception is the one
// that leaves.
void runPrintJob(App& app, const std::function<void(PrinterChannel&)>& body);

enum class JobEnd { Printed, Stopped };
// The same for a job that a key can stop: when body says Stopped, the printer is not waited
// for (PrinterPort::stopJob).
void runStoppablePrintJob(App& app, const std::function<JobEnd(PrinterChannel&)>& body);

}  // namespace quentaro
