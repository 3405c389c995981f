#include "storage/setup_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "files_fixture.h"
#include "model/errors.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::fixtureBytes;
using testing::readBytes;
using testing::writeBytes;

const std::string kDefaultSetup =
    "\"3\",\"\",\"\",\"\",\"\",\"\",\"\",\"N\",\"\"\r\n"
    "\"\",\"\",\"\",\"\",\"\"\r\n"
    "0,0,0,0,0,0,0,0,0\r\n"
    "0,0,0,0\r\n"
    "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";

class SetupFile : public ::testing::Test, protected AppHarness {
  protected:
    fs::path setupPath() const { return dir / "STATESET"; }
    void loadFixture(const std::string& name) {
        writeBytes(setupPath(), fixtureBytes(name));
        loadSetupFile(app);
    }
};

TEST_F(SetupFile, TheShippedFileIsTheDefaultSetup) {
    EXPECT_EQ(defaultSetupFileBytes(), kDefaultSetup);
    EXPECT_EQ(readBytes(fs::path(QUENTARO_SOURCE_DIR) / "data" / "STATESET"), kDefaultSetup);
    writeBytes(setupPath(), kDefaultSetup);
    app.statement.commentLine = "old";
    loadSetupFile(app);
    EXPECT_EQ(app.setup.colorScheme, "3");
    EXPECT_EQ(app.setup.letterheadFlag, "N");
    EXPECT_EQ(app.setup.companyName, "");
    EXPECT_EQ(app.setup.expandStartCode, 0);
    EXPECT_EQ(app.statement.commentLine, "");
}

TEST_F(SetupFile, LoadAndSaveKeepEveryFieldInItsNumberForm) {
    loadFixture("SETUP_HAND.TXT");
    EXPECT_EQ(app.setup.colorScheme, "2");
    EXPECT_EQ(app.setup.companyCity, "Springfield, IL 62701");
    EXPECT_EQ(app.statement.commentLine, "Thank you. We appreciate your business.");
    EXPECT_EQ(app.setup.letterheadFlag, "y");
    EXPECT_EQ(app.setup.reservedNum1, 0.1f);
    EXPECT_EQ(app.setup.reservedNum3, 0.1);
    EXPECT_EQ(app.setup.expandStartCode, 28);  // 27.5: halves go to the even neighbour
    EXPECT_EQ(app.setup.expandStopCode, 26);   // 26.5
    EXPECT_EQ(app.setup.condenseStopCode, -18);
    EXPECT_EQ(app.setup.topInchFlag, 1.0f);
    EXPECT_EQ(app.setup.disclaimer1, "Terms: net 30, 1.5% per month");
    EXPECT_EQ(app.setup.disclaimer3, "  indented  ");

    saveSetupFile(app);
    EXPECT_EQ(readBytes(setupPath()),
              "\"2\",\"Acme Supply, Inc.\",\"12 Main St.\",\"Springfield, IL 62701\","
              "\"(217) 555-0100\",\"Thank you. We appreciate your business.\",\"r1\",\"y\","
              "\"r2\"\r\n"
              "\"r3\",\"Y\",\"Y\",\"N\",\"\"\r\n"
              ".1000000014901161,.5,.1,1.5,-2,28,26,15,-18\r\n"
              "1,0,0,2.999999932944775E-002\r\n"
              "\"Terms: net 30, 1.5% per month\"\r\n\"\"\r\n\"  indented  \"\r\n\"last\"\r\n");
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"STATESET"});
}

TEST_F(SetupFile, SavingShowsItsNoticeOnACleanScreen) {
    app.screen.locate(3, 3);
    app.write("left over");
    writeBytes(setupPath(), kDefaultSetup);
    app.setup.colorScheme = "1";
    app.setupChanges.mark(SetupField::ColorScheme);
    saveSetupFile(app);
    EXPECT_EQ(app.screen.rowUtf8(3), "");
    EXPECT_EQ(app.screen.rowUtf8(12), std::string(31, ' ') + "Saving Setup file...");
    EXPECT_EQ(readBytes(setupPath()).substr(0, 4), "\"1\",");
}

// Bad input: each loads or fails as the reading rules say, and a failure changes nothing.
TEST_F(SetupFile, HandWrittenFilesLoadOrFailAsTheReadingRulesSay) {
    struct Case {
        const char* what;
        std::string bytes;
        int error;
        std::string companyName;
        int condenseStopCode;
    };
    const std::string full = fixtureBytes("SETUP_LF.TXT");
    std::string sevenLines = kDefaultSetup.substr(0, kDefaultSetup.size() - 4);
    std::string code26 = kDefaultSetup;
    code26.insert(code26.find("0,0,0,0\r\n"), "\x1a");
    auto withNumbers = [](const std::string& line3) {
        return "\"1\",\"C\",\"\",\"\",\"\",\"\",\"\",\"N\",\"\"\r\n\"\",\"\",\"\",\"\",\"\"\r\n" +
               line3 + "\r\n0,0,0,0\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
    };
    auto withCodes = [&](const std::string& codes) { return withNumbers("0,0,0,0,0," + codes); };
    const Case cases[] = {
        {"LF-only lines and a trailing code 26", full, 0, "Co", 4},
        {"blanks around fields", fixtureBytes("SETUP_BLANKS.TXT"), 0, "Co ", 4},
        {"seven lines", sevenLines, kErrorInputPastEnd, "", 0},
        {"code 26 in the middle", code26, kErrorInputPastEnd, "", 0},
        {"a code above 32767", withCodes("1,2,3,32768"), kErrorOverflow, "", 0},
        {"a code below -32768", withCodes("-32769,2,3,4"), kErrorOverflow, "", 0},
        {"the lowest code", withCodes("1,2,3,-32768"), 0, "C", -32768},
        {"a code that rounds into range", withCodes("1,2,3,32767.4"), 0, "C", 32767},
        {"text in number fields", withCodes("1,2,3,12abc"), 0, "C", 12},
        {"a single out of range", withNumbers("1E+039,0,0,0,0,1,2,3,4"), kErrorOverflow, "", 0},
        {"a large double", withNumbers("0,0,1E+039,0,0,1,2,3,4"), 0, "C", 4},
        {"no file at all", "", -1, "", 0},
    };
    for (const Case& c : cases) {
        app.setup = SetupRecord{};
        app.statement.commentLine = "kept";
        if (c.error < 0) {
            fs::remove(setupPath());
        } else {
            writeBytes(setupPath(), c.bytes);
        }
        EXPECT_EQ(errorOf([&] { loadSetupFile(app); }), c.error < 0 ? kErrorFileNotFound : c.error)
            << c.what;
        EXPECT_EQ(app.setup.companyName, c.companyName) << c.what;
        EXPECT_EQ(app.setup.condenseStopCode, c.condenseStopCode) << c.what;
        if (c.error != 0) {
            EXPECT_EQ(app.statement.commentLine, "kept") << c.what;
        }
    }
}

TEST_F(SetupFile, TheNameIsFoundInAnyLetterCase) {
    writeBytes(dir / "stateset", kDefaultSetup);
    loadSetupFile(app);
    EXPECT_EQ(app.setup.colorScheme, "3");
    app.setup.colorScheme = "2";
    app.setupChanges.mark(SetupField::ColorScheme);
    saveSetupFile(app);
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"stateset"});
    EXPECT_EQ(readBytes(dir / "stateset").substr(0, 4), "\"2\",");
}

// Another program on the folder has saved the setup since this one read it: a save puts in
// only the fields this program's dialogs set, takes every other field (reserved ones too) from
// the file, and this program's setup takes them as well. Of one field set by both, the later
// save wins; the comment line is always this program's, the statement's own.
TEST_F(SetupFile, ASaveChangesOnlyTheFieldsTheDialogsSet) {
    writeBytes(setupPath(), kDefaultSetup);
    loadSetupFile(app);
    applyColorScheme(app, "3");
    SetupRecord other = app.setup;
    other.colorScheme = "2";
    other.companyName = "Other's Company";
    other.topInchFlag = 1;
    other.reservedText2 = "kept";
    writeBytes(setupPath(), setupFileBytes(other, "Other's comment"));

    app.setup.topInchFlag = 0;  // answered N; the other program's 1 is replaced
    app.setupChanges.mark(SetupField::TopInchFlag);
    app.setup.disclaimer1 = "Ours";
    app.setupChanges.mark(SetupField::Disclaimer1);
    app.statement.commentLine = "Our comment";
    EXPECT_TRUE(saveSetupFile(app));

    SetupRecord expected = other;
    expected.topInchFlag = 0;
    expected.disclaimer1 = "Ours";
    EXPECT_EQ(readBytes(setupPath()), setupFileBytes(expected, "Our comment"));
    EXPECT_EQ(setupFileBytes(app.setup, "Our comment"), setupFileBytes(expected, "Our comment"));
    EXPECT_FALSE(app.setupChanges.any());
    // The other program's colours show from now on.
    const ColorScheme shown = app.colors;
    applyColorScheme(app, "2");
    EXPECT_EQ(shown.normal, app.colors.normal);
    EXPECT_EQ(shown.frame, app.colors.frame);
    applyColorScheme(app, "3");
    EXPECT_NE(shown.normal, app.colors.normal);

    // Nothing marked: the save writes the file as it stands, with our comment.
    other.companyName = "Third";
    writeBytes(setupPath(), setupFileBytes(other, "x"));
    EXPECT_TRUE(saveSetupFile(app));
    EXPECT_EQ(readBytes(setupPath()), setupFileBytes(other, "Our comment"));
    EXPECT_EQ(app.setup.companyName, "Third");
}

// STATESET gone or no longer a setup (cut short, a code beyond 16 bits): the save asks on row
// 25 before it writes the whole setup from memory. N and Escape write nothing and keep the
// changes for the next save; Y writes everything.
TEST_F(SetupFile, ASetupFileThatNoLongerReadsIsAskedAbout) {
    const std::string question = "Setup file cannot be read. Save over it? (Y/N)";
    const std::string cut = kDefaultSetup.substr(0, kDefaultSetup.size() / 2);
    const std::string overflow =
        "\"3\",\"\",\"\",\"\",\"\",\"\",\"\",\"N\",\"\"\r\n"
        "\"\",\"\",\"\",\"\",\"\"\r\n0,0,0,0,0,99999,0,0,0\r\n"
        "0,0,0,0\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
    };
    const Case cases[] = {{"missing", ""}, {"cut short", cut}, {"code beyond 16 bits", overflow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(setupPath(), kDefaultSetup);
        loadSetupFile(app);
        app.setup.companyName = "Ours";
        app.setupChanges.mark(SetupField::CompanyName);
        auto putBack = [&] {
            fs::remove(setupPath());
            if (!c.bytes.empty()) {
                writeBytes(setupPath(), c.bytes);
            }
        };
        putBack();
        for (const char* answer : {"n", "\x1b"}) {
            terminal.type(std::string("x") + answer);
            const int beeps = terminal.beeps();
            EXPECT_FALSE(saveSetupFile(app));
            EXPECT_EQ(terminal.beeps(), beeps + 1);
            EXPECT_EQ(app.screen.rowUtf8(25), question);
            EXPECT_EQ(app.screen.rowUtf8(12), std::string(31, ' ') + "Saving Setup file...");
            EXPECT_EQ(fs::exists(setupPath()), !c.bytes.empty());
            if (!c.bytes.empty()) {
                EXPECT_EQ(readBytes(setupPath()), c.bytes);
            }
            EXPECT_TRUE(app.setupChanges.marked(SetupField::CompanyName));
        }
        terminal.type("Y");
        EXPECT_TRUE(saveSetupFile(app));
        EXPECT_EQ(readBytes(setupPath()), setupFileBytes(app.setup, app.statement.commentLine));
        EXPECT_EQ(app.setup.companyName, "Ours");
        EXPECT_FALSE(app.setupChanges.any());
        EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"STATESET"});
    }
}

// A STATESET that is a link: the save reads and writes the file it leads to, and the link
// stays a link.
TEST_F(SetupFile, ASetupFileThatIsALinkIsSavedThroughIt) {
    TempDir shared;
    writeBytes(shared / "SETUP", kDefaultSetup);
    fs::create_symlink(shared / "SETUP", setupPath());
    loadSetupFile(app);
    app.setup.companyName = "Linked";
    app.setupChanges.mark(SetupField::CompanyName);
    EXPECT_TRUE(saveSetupFile(app));
    EXPECT_TRUE(fs::is_symlink(setupPath()));
    EXPECT_EQ(readBytes(shared / "SETUP"), setupFileBytes(app.setup, app.statement.commentLine));
    EXPECT_EQ(app.setup.companyName, "Linked");
    EXPECT_EQ(testing::entryNames(shared.path()), std::vector<std::string>{"SETUP"});
}

// What a failed save leaves: its error number, the old file and no temporary file.
struct SaveOutcome {
    int error;
    std::string bytes;
    std::vector<std::string> names;
};

SaveOutcome failedSave(App& app, const fs::path& folder) {
    app.setup.colorScheme = "1";
    app.setupChanges.mark(SetupField::ColorScheme);
    SaveOutcome outcome{errorOf([&] { saveSetupFile(app); }), "", {}};
    outcome.bytes = readBytes(folder / "STATESET");
    outcome.names = testing::entryNames(folder);
    return outcome;
}

TEST_F(SetupFile, AReadOnlySetupFileIsKept) {
    writeBytes(setupPath(), kDefaultSetup);
    fs::permissions(setupPath(), fs::perms(0444));
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        const SaveOutcome outcome = failedSave(app, dir.path());
        return outcome.bytes == kDefaultSetup && outcome.names.size() == 1 ? outcome.error : 200;
    });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user";
    }
    EXPECT_EQ(status, kErrorPathFileAccess);
}

TEST_F(SetupFile, AFolderWithoutWriteAccessKeepsTheOldFile) {
    writeBytes(setupPath(), kDefaultSetup);
    fs::permissions(dir.path(), fs::perms(0555));
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        const SaveOutcome outcome = failedSave(app, dir.path());
        return outcome.bytes == kDefaultSetup && outcome.names.size() == 1 ? outcome.error : 200;
    });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user";
    }
    EXPECT_EQ(status, kErrorPathFileAccess);
}

TEST_F(SetupFile, AFullDiskKeepsTheOldFile) {
    const int status = testing::inChild(
        [&] { return testing::mountSmallDisk(dir.path(), "64k"); },
        [&] {
            writeBytes(setupPath(), kDefaultSetup);
            testing::fillDisk(dir.path());
            const SaveOutcome outcome = failedSave(app, dir.path());
            const bool kept = outcome.bytes == kDefaultSetup &&
                              outcome.names == std::vector<std::string>{"FILLER", "STATESET"};
            return kept ? outcome.error : 200;
        });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    EXPECT_EQ(status, kErrorDiskFull);
}

TEST_F(SetupFile, AWriteProtectedDiskKeepsTheOldFile) {
    const int status = testing::inChild(
        [&] { return testing::mountSmallDisk(dir.path(), "64k"); },
        [&] {
            writeBytes(setupPath(), kDefaultSetup);
            if (!testing::remountReadOnly(dir.path())) {
                return testing::kChildSkipped;
            }
            const SaveOutcome outcome = failedSave(app, dir.path());
            return outcome.bytes == kDefaultSetup && outcome.names.size() == 1 ? outcome.error
                                                                               : 200;
        });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    EXPECT_EQ(status, kErrorPermissionDenied);
}

TEST(SetupFileOfAFolder, FoundUnderAnyLetterCase) {
    TempDir dir;
    EXPECT_FALSE(setupFileExists(dir.path()));
    std::ofstream(dir / "Stateset") << "x";
    EXPECT_TRUE(setupFileExists(dir.path()));
}

TEST(SetupFileOfAFolder, HintNamesTheFolderWhenItIsNotTheCurrentOne) {
    TempDir dir;
    fs::create_directory(dir / "MY ACCOUNTS");
    const fs::path spaced = dir / "MY ACCOUNTS";
    const fs::path current = fs::current_path();
    EXPECT_EQ(missingSetupHint(current), "quentaro: there is no STATESET in " + current.string() +
                                             "; create the default one with: quentaro --init");
    EXPECT_EQ(missingSetupHint(dir.path()),
              "quentaro: there is no STATESET in " + dir.path().string() +
                  "; create the default one with: quentaro --init --dir " + dir.path().string());
    EXPECT_EQ(missingSetupHint(spaced),
              "quentaro: there is no STATESET in " + spaced.string() +
                  "; create the default one with: quentaro --init --dir '" + spaced.string() + "'");
}

}  // namespace
}  // namespace quentaro
