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
    PrinterChannel channel(app.printer, app.print.printerColumn);
    try {
        body(channel);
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
            app.printer.endJob();
        } catch (const RunError&) {
        }
        throw;
    }
    app.print.printerColumn = channel.column();
    app.printer.endJob();
}

}  // namespace quentaro
