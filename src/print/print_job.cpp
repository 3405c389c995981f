#include "print/print_job.h"

#include "console/run_error.h"

namespace quentaro {

void runPrintJob(App& app, const std::function<void(PrinterChannel&)>& body) {
    PrinterChannel channel(app.printer, app.print.printerColumn);
    app.printer.beginDocument(app.setup);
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
            app.printer.endDocument();
        } catch (const RunError&) {
        }
        throw;
    }
    app.print.printerColumn = channel.column();
    app.printer.endDocument();
}

}  // namespace quentaro
