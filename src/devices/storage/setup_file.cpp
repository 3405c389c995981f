#include "storage/setup_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/run_error.h"
#include "console/text.h"
#include "console/yes_no.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "storage/safe_write.h"
#include "storage/text_record.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSavingNotice = "Saving Setup file...";
constexpr const char* kUnreadableQuestion = "Setup file cannot be read. Save over it? (Y/N)";

// The folder as a shell word: quoted unless it is made of plain characters only.
std::string shellWord(const std::string& text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("/._-+,:@", c);
    });
    if (plain) {
        return text;
    }
    std::string word = "'";
    for (char c : text) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

void writeSetup(TextRecordWriter& file, const SetupRecord& setup, const std::string& comment) {
    for (const std::string* text :
         {&setup.colorScheme, &setup.companyName, &setup.companyStreet, &setup.companyCity,
          &setup.companyPhone, &comment, &setup.reservedText1, &setup.letterheadFlag,
          &setup.reservedText2}) {
        file.writeText(*text);
    }
    file.endRecord();
    for (const std::string* text :
         {&setup.reservedText3, &setup.escBeforeExpandStart, &setup.escBeforeExpandStop,
          &setup.escBeforeCondenseStart, &setup.escBeforeCondenseStop}) {
        file.writeText(*text);
    }
    file.endRecord();
    file.writeNumber(setup.reservedNum1);
    file.writeNumber(setup.reservedNum2);
    file.writeNumber(setup.reservedNum3);
    file.writeNumber(setup.reservedNum4);
    file.writeNumber(setup.reservedNum5);
    file.writeNumber(setup.expandStartCode);
    file.writeNumber(setup.expandStopCode);
    file.writeNumber(setup.condenseStartCode);
    file.writeNumber(setup.condenseStopCode);
    file.endRecord();
    file.writeNumber(setup.topInchFlag);
    file.writeNumber(setup.reservedNum6);
    file.writeNumber(setup.reservedNum7);
    file.writeNumber(setup.reservedNum8);
    file.endRecord();
    for (const std::string* text :
         {&setup.disclaimer1, &setup.disclaimer2, &setup.disclaimer3, &setup.disclaimer4}) {
        file.writeText(*text);
        file.endRecord();
    }
}

void readSetup(TextRecordReader& file, SetupRecord& setup, std::string& comment) {
    for (std::string* text :
         {&setup.colorScheme, &setup.companyName, &setup.companyStreet, &setup.companyCity,
          &setup.companyPhone, &comment, &setup.reservedText1, &setup.letterheadFlag,
          &setup.reservedText2, &setup.reservedText3, &setup.escBeforeExpandStart,
          &setup.escBeforeExpandStop, &setup.escBeforeCondenseStart,
          &setup.escBeforeCondenseStop}) {
        *text = file.readText();
    }
    setup.reservedNum1 = toSingle(file.readNumber());
    setup.reservedNum2 = toSingle(file.readNumber());
    setup.reservedNum3 = file.readNumber();
    setup.reservedNum4 = toSingle(file.readNumber());
    setup.reservedNum5 = toSingle(file.readNumber());
    for (std::int16_t* code : {&setup.expandStartCode, &setup.expandStopCode,
                               &setup.condenseStartCode, &setup.condenseStopCode}) {
        *code = toInteger16(file.readNumber());
    }
    for (float* number :
         {&setup.topInchFlag, &setup.reservedNum6, &setup.reservedNum7, &setup.reservedNum8}) {
        *number = toSingle(file.readNumber());
    }
    for (std::string* text :
         {&setup.disclaimer1, &setup.disclaimer2, &setup.disclaimer3, &setup.disclaimer4}) {
        *text = file.readText();
    }
}

}  // namespace

std::string setupFileBytes(const SetupRecord& setup, const std::string& commentLine) {
    TextRecordWriter bytes;
    writeSetup(bytes, setup, commentLine);
    return bytes.bytes();
}

std::string defaultSetupFileBytes() {
    SetupRecord setup;
    setup.colorScheme = "3";
    setup.letterheadFlag = "N";
    return setupFileBytes(setup, "");
}

namespace {

// Whether a failure to read the setup file says that it is missing or holds no setup (cut
// short, a number out of range), rather than that the medium failed.
bool holdsNoSetup(int errorNumber) {
    return errorNumber == kErrorFileNotFound || errorNumber == kErrorInputPastEnd ||
           errorNumber == kErrorOverflow;
}

// The setup file as it stands, into setup and comment; RunError when it does not read.
void readSetupFile(const std::filesystem::path& workDir, SetupRecord& setup, std::string& comment) {
    TextRecordReader file;
    file.open(workDir, kSetupFileName);
    readSetup(file, setup, comment);
    file.close();
}

// Under the folder's lock: the fields the dialogs changed put into the setup file as it stands,
// the setup in memory given every other field from it. A file that does not read is written
// whole from memory when `whole` is set, else left alone (false).
bool mergeIntoSetupFile(App& app, bool whole) {
    TextRecordWriter file;
    file.create(app.workDir, kSetupFileName);
    const FolderLock lock(folderOf(file.target()));
    SetupRecord saved = app.setup;
    try {
        std::string storedComment;
        readSetupFile(app.workDir, saved, storedComment);
        app.setupChanges.applyTo(app.setup, saved);
    } catch (const RunError& error) {
        // A failing medium is reported as ever; a file that is gone or holds no setup any more
        // is written whole once the operator agrees.
        if (!holdsNoSetup(error.number)) {
            throw;
        }
        if (!whole) {
            return false;
        }
        saved = app.setup;
    }
    // The comment line is the statement's own, as the review chose it.
    writeSetup(file, saved, app.statement.commentLine);
    // A folder that fails to sync after the rename leaves the new file in place: the setup in
    // memory becomes what it holds, and 57 says that it may not survive a power cut.
    bool folderSynced = true;
    try {
        file.close();
    } catch (const FolderNotSynced&) {
        folderSynced = false;
    }
    // Another program's colours show from the next screen on, as they would after a start.
    if (saved.colorScheme != app.setup.colorScheme && !applyColorScheme(app, saved.colorScheme)) {
        applyColorScheme(app, "1");
    }
    app.setup = saved;
    app.setupChanges.clear();
    if (!folderSynced) {
        throw RunError(kErrorDeviceIo);
    }
    return true;
}

}  // namespace

void loadSetupFile(App& app) {
    app.clearScreen();
    // Read into a copy: a file that fails part-way changes nothing in memory.
    SetupRecord setup;
    std::string comment;
    readSetupFile(app.workDir, setup, comment);
    app.setup = setup;
    app.setupChanges.clear();
    app.statement.commentLine = comment;
}

bool saveSetupFile(App& app) {
    app.clearScreen();
    app.writeAt(12, 32, kSavingNotice);
    // The notice stands on the terminal while the file is written and synced.
    app.showNow();
    bool whole = false;
    while (!mergeIntoSetupFile(app, whole)) {
        // Asked without the lock, so that other programs' saves go on meanwhile.
        if (askOnStatusLine(app, kUnreadableQuestion) != Answer::Yes) {
            return false;
        }
        whole = true;
    }
    return true;
}

bool setupFileExists(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (equalIgnoringCase(entry.path().filename().string(), kSetupFileName)) {
            return true;
        }
    }
    return false;
}

std::string missingSetupHint(const fs::path& folder) {
    std::string command = "quentaro --init";
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const bool here = !error && fs::equivalent(current, folder, error) && !error;
    if (!here) {
        command += " --dir " + shellWord(folder.string());
    }
    return "quentaro: there is no " + std::string(kSetupFileName) + " in " + folder.string() +
           "; create the default one with: " + command;
}

}  // namespace quentaro
