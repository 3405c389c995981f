#include "files/setup_file.h"

#include "files/safe_write.h"
#include "files/text_record.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr const char* kSavingNotice = "Saving Setup file...";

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

void loadSetupFile(App& app) {
    app.clearScreen();
    TextRecordReader file;
    file.open(app.workDir, kSetupFileName);
    // Read into a copy: a file that fails part-way changes nothing in memory.
    SetupRecord setup;
    std::string comment;
    readSetup(file, setup, comment);
    file.close();
    app.setup = setup;
    app.statement.commentLine = comment;
}

void saveSetupFile(App& app) {
    app.clearScreen();
    app.writeAt(12, 32, kSavingNotice);
    // The notice stands on the terminal while the file is written and synced.
    app.showNow();
    TextRecordWriter file;
    file.create(app.workDir, kSetupFileName);
    writeSetup(file, app.setup, app.statement.commentLine);
    const FolderLock lock(folderOf(file.target()));
    file.close();
}

}  // namespace quentaro
