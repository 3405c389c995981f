// The whole run state of the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "console/console.h"
#include "model/limits.h"
#include "model/printer_port.h"
#include "model/screen.h"
#include "model/setup_changes.h"
#include "model/statement.h"
#include "model/version.h"

namespace quentaro {

// State of the review screen.
struct EntryState {
    // The line the listing has reached; at a page end, the last line listed.
    int listIndex = 0;
};

// State of a print run.
struct PrintState {
    float copies = 0;
    float copiesRequested = 0;  // as typed at the copies prompt, at least 1
    float copyNumber = 0;
    float printedLines = 0;  // page lines of the copy being printed, from 12 after the body
    double lastPrintedBalance = 0;
    // The printer's column counter carries over from one print job to the next.
    int printerColumn = 0;
};

// A file as the file system knew it at one moment; a save by another program changes it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// State of the file screens.
struct FileState {
    std::string statementFileName;
    std::string deleteFileName;
    // Every statement file loaded or saved in this run, by its path with all links followed,
    // and what it was then.
    std::map<std::filesystem::path, FileIdentity> seenFiles;
    // The access of the statement file loaded or saved last, the most a PDF document printed of
    // it may allow; no limit for a statement typed and never saved (or cleared entirely since).
    AccessLimit statementAccess;
};

struct App : Console {
    App(Terminal& keyboard, Clock& timeOfDay, PrinterPort& printerPort,
        std::filesystem::path folder)
        : Console(keyboard, timeOfDay), printer(printerPort), workDir(std::move(folder)) {}

    Statement statement;
    SetupRecord setup;
    // The fields of `setup` the dialogs have set since the setup file was last read or saved.
    SetupChanges setupChanges;
    PrinterPort& printer;
    // The working folder: the old program's current directory.
    std::filesystem::path workDir;

    std::string versionText = kVersionText;
    // The key the main menu read last (Enter: the letter of the item it ran).
    std::string menuKey;
    // The line being edited (0: the customer block); the main menu sets it back to 1.
    int currentLine = 1;

    // Armed: a RunError shows the error screen; not armed: the fatal message ends the run.
    bool errorTrapArmed = false;
    int errorNumber = 0;
    // Set when the program ends: 0 after the quit question, 1 after the fatal message.
    int exitStatus = 0;
    // The fatal message's text, kept so that main() can repeat it on standard error once the
    // terminal is given back.
    std::string fatalMessage;

    EntryState entry;
    PrintState print;
    FileState files;

    // Called each time the main menu stands drawn, before its key loop, with the new statement
    // it starts at once, if any (a test hook; null in the program).
    void (*mainMenuReached)(App&, std::optional<StartEntry> startAtOnce) = nullptr;
};

}  // namespace quentaro
