// The four help pages reached with F6 from the main menu.
#include <array>
#include <span>
#include <string>

#include "info/info_screens.h"

namespace quentaro {

namespace {

struct HelpRow {
    int row;
    const char* text;
};

// Page 1: what the program is for.
constexpr std::array<HelpRow, 21> kPage1{{
    {1, "DESCRIPTION:"},
    {3, "QUENTARO is a stand-alone statement writer which is designed to"},
    {4, "simply take the place of buying pre-printed monthly statements and filling"},
    {5, "them out by hand or on the typewriter. It does all the calculations then"},
    {6, "prints any number of statements on blank 11 inch paper. 36 lines may be"},
    {7, "printed. A copy number of the statement is printed as 'Copy 1 of 2' or 'Copy"},
    {8, "2 of 2', etc. The numbering is much the same as using different colored copies."},
    {10, "Your company letterhead may be printed at the top of the statement and the"},
    {11, "built-in SETUP routine lets you enter your own printer's codes for printing"},
    {12, "the letterhead in expanded and condensed characters, if desired, or you may"},
    {13, "omit a letterhead entirely in case you want to use a rubber stamp. If you use"},
    {14, "the special character letterhead feature, your company name is printed in"},
    {15, "expanded characters and the company address, city state zip, and phone number"},
    {16, "are in condensed characters. Standard characters may be selected also."},
    {17, "All statements may be saved to disk for future editing or printing."},
    {19, "As part of the setup file you may type a disclaimer or disclosure statement"},
    {20, "which consists of 4 lines that are printed at the bottom of the statement."},
    {21, "You may also tell the program whether or not to print 6 blank lines at the top"},
    {22, "of statement. Usually with single sheet printers you would omit these lines."},
    {23, "Please note that the setup data file may be changed by pressing [F5] at menu."},
    {25, "Press any key to continue"},
}};

// Page 2: what it can do. In "#1O" the character after the 1 is the capital letter O.
constexpr std::array<HelpRow, 16> kPage2{{
    {1, "PROGRAM FEATURES:"},
    {3, "         * Custom letterhead"},
    {4, "         * Copy numbers on printouts"},
    {5, "         * 3 built in default comment lines or you may type your own."},
    {6, "         * Default comment line may be changed for each statement"},
    {7, "         * Completely editable"},
    {8, "         * 2 Color palettes or Monochrome color is selectable from menu"},
    {9, "         * Combination 'Point and Shoot' and 'Single Key' menu"},
    {10, "         * Disk directory may be viewed from within program"},
    {11, "         * Transaction Lines may be added or deleted at any time"},
    {12, "         * Prompts take you all through program. You need no manuals"},
    {13, "         * After the statements are printed, a #1O window envelope insert"},
    {14, "           and cut-and-paste lables may be printed."},
    {15, "         * Save each statement to allow a running statement"},
    {16, "         * From 1 to 36 transaction lines may be entered on statement."},
    {25, "Press any key to continue"},
}};

// Page 3: regular print for a long company name.
constexpr std::array<HelpRow, 11> kPage3{{
    {1, "Note:"},
    {3, "If you select expanded and condensed characters for your letterhead,"},
    {4, "and your company name is too long, the name may 'wrap around' on the printout."},
    {5, "To change only the company name to regular print and still have condensed"},
    {6, "print on the address etc., do the following:"},
    {8, "At the prompt that asks for the decimal code to START expanded print, enter"},
    {9, "the code to STOP expanded print. And, of course, enter the same code at the"},
    {10, "prompt that asks for the code to STOP expanded print."},
    {12, "You company name will now be printed in regular print and the address, city,"},
    {13, "state, zip and phone number will all be in condensed print."},
    {25, "Press any key to continue"},
}};

constexpr const char* kFormTitle = "QUENTARO  Version ";
constexpr const char* kFormTitleEnd = " Registration Form";
constexpr const char* kDiskSize = "Please circle disk size 3.5  5.25";
constexpr const char* kFormEnd =
    "Press [SHIFT][PRINT] to print this screen or any other key for menu.";

// Where the form goes: rows 18 to 21 from column 37.
constexpr std::array<const char*, 4> kMakerAddress{{
    "QUENTARO project",
    "Registrations and suggestions",
    "Send this form to the address",
    "that came with your copy.",
}};

void drawPage(App& app, std::span<const HelpRow> rows) {
    app.setColor(kBrightOnBlack);
    app.clearScreen();
    for (const HelpRow& row : rows) {
        app.writeAt(row.row, 1, row.text);
    }
}

void drawRegistrationForm(App& app) {
    app.setColor(kBrightOnBlack);
    app.clearScreen();
    app.writeAt(1, 1, kFormTitle + app.versionText + kFormTitleEnd);
    app.writeAt(1, 65, formatDate(app.clock.today()));
    app.writeAt(2, 1, equalsLine());
    app.writeAt(3, 1, "Name");
    app.writeAt(4, 5, std::string(74, '-'));
    app.writeAt(5, 1, "Company");
    app.writeAt(6, 8, std::string(71, '-'));
    app.writeAt(7, 1, "Address");
    app.writeAt(8, 8, std::string(71, '-'));
    app.writeAt(9, 1, "City, State Zip");
    app.writeAt(10, 16, std::string(63, '-'));
    app.writeAt(11, 1, "Suggestions for improvement");
    app.writeAt(13, 1, dashLine());
    app.writeAt(14, 1, "What other User Supported Software would you like to see written?");
    app.writeAt(16, 1, dashLine());
    for (int i = 0; i < 3; ++i) {
        app.writeAt(18 + i, 37, kMakerAddress[i]);
    }
    app.writeAt(21, 1, kDiskSize);
    app.writeAt(21, 37, kMakerAddress[3]);
    app.writeAt(22, 1, equalsLine());
    app.writeAt(25, 1, kFormEnd);
}

}  // namespace

Screen showHelpPages(App& app) {
    const std::array<std::span<const HelpRow>, 3> pages{kPage1, kPage2, kPage3};
    for (std::span<const HelpRow> page : pages) {
        drawPage(app, page);
        // Escape leaves at once; any other key, a function key included, turns the page.
        if (app.waitKey() == keys::kEscape) {
            return Screen::MainMenu;
        }
    }
    drawRegistrationForm(app);
    app.waitKey();
    return Screen::MainMenu;
}

}  // namespace quentaro
