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

void sendCopyLine(PrinterChannel& channel, float copyNumber, float copiesRequested) {
    channel.sendText("COPY");
    channel.sendNumber(copyNumber);
    channel.sendText("of");
    channel.sendNumber(copiesRequested);
}

void sendDateLine(PrinterChannel& channel, const std::string& date) {
    channel.sendText(kDateLabel);
    channel.sendText(date);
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

bool printLetterhead(PrinterChannel& channel, const SetupRecord& setup, float copyNumber,
                     float copiesRequested, const std::string& date) {
    HeaderForm form = chooseHeaderForm(setup);
    if (form == HeaderForm::Mixed) {
        return false;
    }
    if (form == HeaderForm::WithoutLetterhead) {
        channel.sendText(kTitle);
        channel.endLine();
        sendCopyLine(channel, copyNumber, copiesRequested);
        channel.endLine();
        sendDateLine(channel, date);
        channel.endLine();
        channel.sendText(" ");
        channel.endLine();
        return true;
    }
    bool coded = form == HeaderForm::Coded;
    const CompanyPart name{setup.companyName, setup.escBeforeExpandStart, setup.expandStartCode,
                           setup.escBeforeExpandStop, setup.expandStopCode};
    auto condensed = [&setup](const std::string& text) {
        return CompanyPart{text, setup.escBeforeCondenseStart, setup.condenseStartCode,
                           setup.escBeforeCondenseStop, setup.condenseStopCode};
    };
    channel.sendText(kTitle);
    sendCompanyPart(channel, name, coded);
    sendCopyLine(channel, copyNumber, copiesRequested);
    sendCompanyPart(channel, condensed(setup.companyStreet), coded);
    sendDateLine(channel, date);
    sendCompanyPart(channel, condensed(setup.companyCity), coded);
    sendCompanyPart(channel, condensed(setup.companyPhone), coded);
    return true;
}

}  // namespace quentaro
