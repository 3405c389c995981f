// A running App in a temporary working folder with a known setup, for the setup dialogs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "console/run_error.h"
#include "console/terminal.h"
#include "model/app.h"
#include "storage/setup_file.h"
#include "testing/app_harness.h"

namespace quentaro {

// The bytes STATESET holds for a setup whose numbers are all whole.
inline std::string statesetBytes(const SetupRecord& s, const std::string& commentLine) {
    auto text = [](const std::string& t) { return "\"" + t + "\""; };
    auto number = [](double v) { return std::to_string(static_cast<long long>(v)); };
    std::ostringstream out;
    out << text(s.colorScheme) << ',' << text(s.companyName) << ',' << text(s.companyStreet) << ','
        << text(s.companyCity) << ',' << text(s.companyPhone) << ',' << text(commentLine) << ','
        << text(s.reservedText1) << ',' << text(s.letterheadFlag) << ',' << text(s.reservedText2)
        << "\r\n";
    out << text(s.reservedText3) << ',' << text(s.escBeforeExpandStart) << ','
        << text(s.escBeforeExpandStop) << ',' << text(s.escBeforeCondenseStart) << ','
        << text(s.escBeforeCondenseStop) << "\r\n";
    out << number(s.reservedNum1) << ',' << number(s.reservedNum2) << ',' << number(s.reservedNum3)
        << ',' << number(s.reservedNum4) << ',' << number(s.reservedNum5) << ','
        << number(s.expandStartCode) << ',' << number(s.expandStopCode) << ','
        << number(s.condenseStartCode) << ',' << number(s.condenseStopCode) << "\r\n";
    out << number(s.topInchFlag) << ',' << number(s.reservedNum6) << ',' << number(s.reservedNum7)
        << ',' << number(s.reservedNum8) << "\r\n";
    for (const std::string* line :
         {&s.disclaimer1, &s.disclaimer2, &s.disclaimer3, &s.disclaimer4}) {
        out << text(*line) << "\r\n";
    }
    return out.str();
}

// The setup every test starts from: a letterhead with codes and a two-line disclaimer.
inline SetupRecord knownSetup() {
    SetupRecord s;
    s.colorScheme = "1";
    s.companyName = "Old Name";
    s.companyStreet = "1 Old Street";
    s.companyCity = "Oldtown, ST 11111";
    s.companyPhone = "555-0100";
    s.letterheadFlag = "Y";
    s.escBeforeExpandStart = "Y";
    s.escBeforeExpandStop = "N";
    s.escBeforeCondenseStart = "Y";
    s.escBeforeCondenseStop = "N";
    s.expandStartCode = 14;
    s.expandStopCode = 20;
    s.condenseStartCode = 15;
    s.condenseStopCode = 18;
    s.topInchFlag = 0;
    s.disclaimer1 = "Old disclaimer one";
    s.disclaimer2 = "Old disclaimer two";
    return s;
}

inline constexpr const char* kKnownComment = "Thank you. We appreciate your business.";

class SetupDialogTest : public ::testing::Test, protected AppHarness {
  protected:
    SetupDialogTest() : AppHarness("setup") {
        app.setup = knownSetup();
        app.statement.commentLine = kKnownComment;
        app.colors.normal = {15, 1};
        app.setColor(7, 0);
        // The file holds the setup in memory, as after the start-up.
        std::ofstream(dir / kSetupFileName, std::ios::binary)
            << statesetBytes(knownSetup(), kKnownComment);
        untouchedInode_ = inodeOf(dir / kSetupFileName);
    }

    static ino_t inodeOf(const std::filesystem::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    std::string fileBytes() const {
        std::ifstream in(dir / kSetupFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The file as the current memory would be saved.
    std::string savedBytes() const { return statesetBytes(app.setup, app.statement.commentLine); }

    // A save would have put a new file in place, whatever it held.
    void expectNothingSaved() const {
        EXPECT_EQ(fileBytes(), statesetBytes(knownSetup(), kKnownComment));
        EXPECT_EQ(inodeOf(dir / kSetupFileName), untouchedInode_);
    }

    // A row of the screen as UTF-8 without trailing blanks.
    std::string row(int r) const { return app.screen.rowUtf8(r); }
    // A row's CP437 bytes without trailing blanks.
    std::string rowBytes(int r) const {
        std::string text = app.screen.rowText(r);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

  private:
    ino_t untouchedInode_ = 0;
};

}  // namespace quentaro
