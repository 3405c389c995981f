#include "print/print_job.h"

#include "console/run_error.h"

namespace quentaro {

void runPrintCommand(App& app, const std::function<void()>& body) {
    app.printer.beginDocument(app.setup);
    try {
        body();
    } catch (...) {
        // What was printed before the fault or the stop is kept; a second fault while
        // closing does not hide the first.
        try {
            app.printer.endDocument();
        } catch (const RunError&) {
        }
        throw;
    }
    app.printer.endDocument();
}

void runPrintJob(App& app, const std::function<void(PrinterChannel&)>& body) {
    runStoppablePrintJob(app, [&body](PrinterChannel& channel) {
        body(channel);
        return JobEnd::Printed;
    });
}

void runStoppablePrintJob(App& app, const std::function<JobEnd(PrinterChannel&)>& body) {
    PrinterChannel channel(app.printer, app.print.printerColumn);
    JobEnd end = JobEnd::Printed;
    try {
        end = body(channel);
        channel.flush();
    } catch (...) {
        app.print.printerColumn = channel.column();
        // The bytes before a failure were sent, as on a printer written byte by byte; a
        // second fault while closing does not hide the first.
        try {
            channel.flush();
        } catch (const RunError&) {
        }
        try {
            app.printer.abandonJob();
        } catch (const RunError&) {
        }
        throw;
    }
    app.print.printerColumn = channel.column();
    if (end == JobEnd::Stopped) {
        app.printer.stopJob();
    } else {
        app.printer.endJob();
    }
}

}  // namespace quentaro
