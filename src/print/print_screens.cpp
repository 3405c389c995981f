#include "print/print_screens.h"

#include "print/labels.h"
#include "print/letterhead.h"
#include "print/print_job.h"
#include "print/statement_print.h"

namespace quentaro {

Screen printCommand(App& app) {
    if (app.statement.lineCount < 1) {
        app.beep();
        return Screen::MainMenu;
    }
    askCopies(app);
    if (chooseHeaderForm(app.setup) == HeaderForm::Mixed) {
        // Refused before the printer hears of the run.
        app.beep();
        return Screen::MainMenu;
    }
    RunEnd end = RunEnd::Finished;
    runPrintJob(app, [&app, &end](PrinterChannel& channel) { end = printStatement(app, channel); });
    if (end != RunEnd::Finished) {
        return Screen::MainMenu;
    }
    return printLabelsAndInsert(app);
}

Screen formFeedCommand(App& app) {
    runPrintJob(app, [](PrinterChannel& channel) { formFeed(channel); });
    return Screen::MainMenu;
}

}  // namespace quentaro
