#include "print/labels.h"

#include <array>
#include <string>

#include "console/yes_no.h"
#include "print/print_job.h"

namespace quentaro {

namespace {

void sendLineFeeds(PrinterChannel& channel, int count) {
    channel.sendText(std::string(static_cast<std::size_t>(count), '\n'));
    channel.endLine();
}

void sendLine(PrinterChannel& channel, const std::string& text) {
    channel.sendText(text);
    channel.endLine();
}

void sendInsertLine(PrinterChannel& channel, const std::string& text) {
    channel.tabTo(11);
    sendLine(channel, text);
}

}  // namespace

void printLabelSheet(PrinterChannel& channel, const Statement& statement,
                     const SetupRecord& setup) {
    channel.beginSheet(statement.customerName, "");
    const std::string blank = " ";
    const std::array<const std::string*, 12> label{nullptr,
                                                   &statement.customerName,
                                                   &statement.customerStreet,
                                                   &statement.customerCity,
                                                   &blank,
                                                   &blank,
                                                   nullptr,
                                                   &setup.companyName,
                                                   &setup.companyStreet,
                                                   &setup.companyCity,
                                                   &blank,
                                                   &blank};
    sendLineFeeds(channel, 5);
    for (int pair = 0; pair < 2; ++pair) {
        for (std::size_t i = 0; i < label.size(); ++i) {
            const std::string* text = label[i];
            sendLine(channel, text != nullptr ? *text : std::string(i == 0 ? "TO:" : "FROM:"));
        }
    }
    sendLine(channel, dashLine());
    channel.tabTo(30);
    sendLine(channel, "# 10 WINDOW ENVELOPE INSERT");
    sendLineFeeds(channel, 14);
    sendInsertLine(channel, statement.customerName);
    sendInsertLine(channel, statement.customerStreet);
    sendInsertLine(channel, statement.customerCity);
    sendLineFeeds(channel, 3);
    sendLine(channel, dashLine());
    sendLineFeeds(channel, 10);
}

void formFeed(PrinterChannel& channel) {
    sendLineFeeds(channel, 65);
}

Screen printLabelsAndInsert(App& app) {
    clearLowerRows(app);
    app.screen.locate(16, 1);
    app.newLine();
    app.write(kLabelsQuestion);
    // Escape is no answer here: only Y or N goes on.
    if (askYesNo(app, EscapeKey::Beeps) == Answer::No) {
        return Screen::MainMenu;
    }
    app.writeAt(18, 1, kReadyPaperText);
    if (app.waitKey() == keys::kEscape) {
        return Screen::MainMenu;
    }
    app.clearScreen();
    app.writeAt(12, 36, kPrintingText);
    // Show the message now: the printer may keep the program waiting.
    app.pause(0);
    runPrintJob(app, [&app](PrinterChannel& channel) {
        printLabelSheet(channel, app.statement, app.setup);
    });
    return Screen::MainMenu;
}

}  // namespace quentaro
