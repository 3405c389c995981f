// The start-up notice: shown once before the start-up initialisation.
#include <array>
#include <string>

#include "info/info_screens.h"

namespace quentaro {

namespace {

struct NoticeRow {
    int row;
    ColorPair pair;
    const char* text;
};

constexpr std::array<NoticeRow, 13> kNoticeRows{{
    {4, kNoticeHeading, "LICENSE:"},
    {5, kBrightOnBlack,
     "QUENTARO is free software under the MIT License: you may use, copy, change,"},
    {6, kBrightOnBlack,
     "merge, publish, pass on, sublicense and sell it, at home and in business, as"},
    {7, kBrightOnBlack,
     "long as the copyright notice and the license (the file LICENSE) go with it."},
    {10, kNoticeHeading, "DISCLAIMER:"},
    {11, kBrightOnBlack,
     "This program is provided as it is, without warranty of any kind, express or"},
    {12, kBrightOnBlack,
     "implied. You use it at your own risk: check every statement before you send"},
    {13, kBrightOnBlack,
     "it. No one who made it is liable for any loss or damage that its use causes."},
    {16, kNoticeHeading, "DONATION:"},
    {17, kBrightOnBlack,
     "If QUENTARO serves you well, support the project: report faults, suggest"},
    {18, kBrightOnBlack,
     "improvements, send in the registration form of the last help page (F6 at"},
    {19, kBrightOnBlack, "the menu) and pass the program on to others who send out statements."},
    {25, kNoticeHeading, "Press any key"},
}};

constexpr const char* kNoticeTitle = "QUENTARO  Version ";
constexpr const char* kNoticeSubtitle = "  Customer Statement Writer";

}  // namespace

void showStartupNotice(App& app) {
    app.setColor(kNoticeHeading);
    app.writeAt(1, 1, kNoticeTitle + app.versionText + kNoticeSubtitle);
    app.writeAt(1, 69, formatDate(app.clock.today()));
    for (const NoticeRow& row : kNoticeRows) {
        app.setColor(row.pair);
        app.writeAt(row.row, 1, row.text);
    }
    app.waitKey();
}

}  // namespace quentaro
