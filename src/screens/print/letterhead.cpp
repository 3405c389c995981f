#include "print/letterhead.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/text.h"

namespace quentaro {

namespace {

constexpr std::string_view kTitle = "S T A T E M E N T";
constexpr std::string_view kDateLabel = "STATEMENT DATE ";
constexpr int kCompanyColumn = 40;

bool isYesOrNo(const std::string& flag) {
    return flag == "Y" || flag == "N";
}

// One printer switch: the escape byte when its flag is "Y", then the code byte.
void sendSwitch(PrinterChannel& channel, const std::string& escFlag, std::int16_t code) {
    if (escFlag == "Y") {
        channel.sendText("\x1b");
    }
    channel.sendCode(code);
}

// The company text from column 40, wrapped in its start and stop switch when coded.
struct CompanyPart {
    const std::string& text;
    const std::string& startFlag;
    std::int16_t startCode;
    const std::string& stopFlag;
    std::int16_t stopCode;
};

void sendCompanyPart(PrinterChannel& channel, const CompanyPart& part, bool coded) {
    channel.tabTo(kCompanyColumn);
    if (coded) {
        sendSwitch(channel, part.startFlag, part.startCode);
    }
    channel.sendText(part.text);
    if (coded) {
        sendSwitch(channel, part.stopFlag, part.stopCode);
    }
    channel.endLine();
}

CompanyPart condensed(const SetupRecord& setup, const std::string& text) {
    return CompanyPart{text, setup.escBeforeCondenseStart, setup.condenseStartCode,
                       setup.escBeforeCondenseStop, setup.condenseStopCode};
}

}  // namespace

HeaderForm chooseHeaderForm(const SetupRecord& setup) {
    if (equalIgnoringCase(setup.letterheadFlag, "N")) {
        return HeaderForm::WithoutLetterhead;
    }
    const std::array<const std::string*, 4> flags{
        &setup.escBeforeExpandStart, &setup.escBeforeExpandStop, &setup.escBeforeCondenseStart,
        &setup.escBeforeCondenseStop};
    bool allCoded = true;
    bool allEmpty = true;
    for (const std::string* flag : flags) {
        allCoded = allCoded && isYesOrNo(*flag);
        allEmpty = allEmpty && flag->empty();
    }
    if (allCoded) {
        return HeaderForm::Coded;
    }
    return allEmpty ? HeaderForm::Plain : HeaderForm::Mixed;
}

void sendTitleLine(PrinterChannel& channel, const SetupRecord& setup, HeaderForm form) {
    channel.sendText(kTitle);
    if (form == HeaderForm::WithoutLetterhead) {
        channel.endLine();
        return;
    }
    const CompanyPart name{setup.companyName, setup.escBeforeExpandStart, setup.expandStartCode,
                           setup.escBeforeExpandStop, setup.expandStopCode};
    sendCompanyPart(channel, name, form == HeaderForm::Coded);
}

void sendCopyLine(PrinterChannel& channel, const SetupRecord& setup, HeaderForm form,
                  float copyNumber, float copiesRequested) {
    channel.sendText("COPY");
    channel.sendNumber(copyNumber);
    channel.sendText("of");
    channel.sendNumber(copiesRequested);
    if (form == HeaderForm::WithoutLetterhead) {
        channel.endLine();
        return;
    }
    sendCompanyPart(channel, condensed(setup, setup.companyStreet), form == HeaderForm::Coded);
}

void sendDateLines(PrinterChannel& channel, const SetupRecord& setup, HeaderForm form,
                   const std::string& date) {
    channel.sendText(kDateLabel);
    channel.sendText(date);
    if (form == HeaderForm::WithoutLetterhead) {
        channel.endLine();
        channel.sendText(" ");
        channel.endLine();
        return;
    }
    bool coded = form == HeaderForm::Coded;
    sendCompanyPart(channel, condensed(setup, setup.companyCity), coded);
    sendCompanyPart(channel, condensed(setup, setup.companyPhone), coded);
}

}  // namespace quentaro
