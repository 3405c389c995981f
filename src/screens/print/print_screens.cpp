#include "print/print_screens.h"

#include "print/copies_prompt.h"
#include "print/labels.h"
#include "print/letterhead.h"
#include "print/print_job.h"

namespace quentaro {

namespace {

RunEnd printCopies(App& app) {
    RunEnd end = RunEnd::Finished;
    runStoppablePrintJob(app, [&app, &end](PrinterChannel& channel) {
        end = printStatement(app, channel);
        return end == RunEnd::Stopped ? JobEnd::Stopped : JobEnd::Printed;
    });
    return end;
}

}  // namespace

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
    // A PDF document gets no permission the statement's file lacks.
    app.printer.limitAccess(app.files.statementAccess);
    Screen next = Screen::MainMenu;
    runPrintCommand(app, [&app, &next] {
        if (printCopies(app) == RunEnd::Finished) {
            next = printLabelsAndInsert(app);
        }
    });
    return next;
}

Screen formFeedCommand(App& app) {
    runPrintCommand(
        app, [&app] { runPrintJob(app, [](PrinterChannel& channel) { formFeed(channel); }); });
    return Screen::MainMenu;
}

RunEnd printCopiesCommand(App& app) {
    if (chooseHeaderForm(app.setup) == HeaderForm::Mixed) {
        return RunEnd::Refused;
    }
    RunEnd end = RunEnd::Finished;
    runPrintCommand(app, [&app, &end] { end = printCopies(app); });
    return end;
}

}  // namespace quentaro
