#include "storage/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "files_fixture.h"
#include "model/errors.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::writeBytes;

TEST(DirectoryListing, CellsShowNameExtensionAndFolderMark) {
    struct Case {
        const char* name;
        bool isDirectory;
        std::string cell;
    };
    const Case cases[] = {
        {"SMITH.DAT", false, "SMITH   .DAT      "},
        {"README", false, "README" + std::string(12, ' ')},
        {"LONGFILENAME.TEXT", false, "LONGFILENAME.TEXT "},
        {"a.b.c", false, "a.b.c             "},
        {"X.", false, "X       .         "},
        {"SUB", true, "SUB         <DIR> "},
        {".", true, "        .   <DIR> "},
        {"..", true, "        .   <DIR> "},
        {"CAF\xc3\xa9.TXT", false, "CAF\x82    .TXT      "},
    };
    for (const Case& c : cases) {
        const std::string cell = directoryCell({c.name, c.isDirectory});
        EXPECT_EQ(cell.size(), 18u) << c.name;
        EXPECT_EQ(cell, c.cell) << c.name;
    }
}

// Every name shows so that it can be typed back: a name that is not of the 8-and-3 form is
// written whole where it fits with a blank after it; a longer one keeps its beginning and its
// end around "~".
TEST(DirectoryListing, NamesThatDoNotFitTheCellsShowWholeOrMarked) {
    struct Case {
        const char* name;
        bool isDirectory;
        std::string cell;
    };
    const Case cases[] = {
        {"MY FILE.STA", false, "MY FILE .STA      "},
        {"TRAIL.STA ", false, "TRAIL.STA         "},
        {" LEAD.STA", false, " LEAD.STA         "},
        {"A  .STA", false, "A  .STA           "},
        {"NOTES.TEXT", false, "NOTES.TEXT        "},
        {"SEVENTEEN.CHARS.X", false, "SEVENTEEN.CHARS.X "},
        {"whitcombe-2026-11.sta", false, "whitcomb~6-11.sta "},
        {"whitcombe-2026-12.sta", false, "whitcomb~6-12.sta "},
        {"ARCHIVE2025", true, "ARCHIVE2025 <DIR> "},
        {"ARCHIVE-2026", true, "ARCHI~-2026 <DIR> "},
        {"old.folder", true, "old.folder  <DIR> "},
    };
    for (const Case& c : cases) {
        const std::string cell = directoryCell({c.name, c.isDirectory});
        EXPECT_EQ(cell.size(), 18u) << c.name;
        EXPECT_EQ(cell, c.cell) << c.name;
    }
}

TEST(DirectoryListing, FourCellsToARowThenTheFreeBytes) {
    AppHarness f;
    f.app.screen.clear();
    f.app.write("first row");
    std::vector<DirectoryEntry> entries;
    for (const char* name : {"A.TXT", "B", "C.DAT", "D", "E.BAS", "F"}) {
        entries.push_back({name, std::string(name) == "D"});
    }
    writeDirectoryListing(f.app, entries, 1234567);
    const TextScreen& screen = f.app.screen;
    EXPECT_EQ(screen.rowUtf8(1), "first row");
    EXPECT_EQ(screen.rowUtf8(2),
              "A       .TXT      B                 C       .DAT      D           <DIR>");
    EXPECT_EQ(screen.rowUtf8(3), "E       .BAS      F");
    EXPECT_EQ(screen.rowUtf8(4), " 1234567 Bytes free");
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(DirectoryListing, ALongListingScrolls) {
    AppHarness f;
    std::vector<DirectoryEntry> entries(4 * 30, DirectoryEntry{"X.Y", false});
    f.app.screen.clear();
    f.app.write("rule");
    writeDirectoryListing(f.app, entries, 0);
    EXPECT_EQ(f.app.screen.rowUtf8(24), " 0 Bytes free");
    EXPECT_EQ(f.app.screen.rowUtf8(1).substr(0, 8), "X       ");
}

TEST(DirectoryListing, ListsPlainFilesAndFoldersButNoHiddenNames) {
    TempDir dir;
    writeBytes(dir / "A.TXT", "");
    writeBytes(dir / ".hidden", "");
    fs::create_directory(dir / "SUB");
    fs::create_directory(dir / ".git");
    fs::create_symlink(dir / "A.TXT", dir / "LINK");
    fs::create_symlink(dir / "NOWHERE", dir / "DANGLING");
    ::mkfifo((dir / "PIPE").c_str(), 0600);
    std::set<std::pair<std::string, bool>> listed;
    for (const DirectoryEntry& entry : readDirectory(dir.path())) {
        listed.insert({entry.name, entry.isDirectory});
    }
    const std::set<std::pair<std::string, bool>> expected = {
        {".", true}, {"..", true}, {"A.TXT", false}, {"LINK", false}, {"SUB", true}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(errorOf([&] { readDirectory(dir / "NOSUCH"); }), kErrorPathNotFound);
}

TEST(DirectoryListing, ALinkListsAsWhatItLeadsTo) {
    TempDir dir;
    fs::create_directory(dir / "SUB");
    writeBytes(dir / "SUB" / "A.TXT", "");
    fs::create_directory_symlink(dir / "SUB", dir / "TOSUB");
    fs::create_symlink(dir / "SUB" / "A.TXT", dir / "TOFILE");
    fs::create_symlink(dir / "PIPE", dir / "TOPIPE");
    ::mkfifo((dir / "PIPE").c_str(), 0600);
    std::set<std::pair<std::string, bool>> listed;
    for (const DirectoryEntry& entry : readDirectory(dir.path())) {
        listed.insert({entry.name, entry.isDirectory});
    }
    const std::set<std::pair<std::string, bool>> expected = {
        {".", true}, {"..", true}, {"SUB", true}, {"TOSUB", true}, {"TOFILE", false}};
    EXPECT_EQ(listed, expected);
}

TEST(DirectoryListing, ListsTheWorkingFolderInItsOwnOrder) {
    AppHarness f;
    for (const char* name : {"ONE.DAT", "TWO", "THREE.TXT", "FOUR.X", "FIVE"}) {
        writeBytes(f.dir / name, "");
    }
    f.app.screen.clear();
    listDirectory(f.app);
    std::string expected;
    for (const DirectoryEntry& entry : readDirectory(f.dir.path())) {
        expected += directoryCell(entry);
    }
    const TextScreen& screen = f.app.screen;
    EXPECT_EQ(screen.rowText(2).substr(0, 72), expected.substr(0, 72));
    EXPECT_EQ(screen.rowText(3).substr(0, 54), expected.substr(72, 54));
    const std::string freeRow = screen.rowUtf8(4);
    EXPECT_EQ(freeRow.front(), ' ');
    EXPECT_TRUE(freeRow.ends_with(" Bytes free")) << freeRow;
    EXPECT_GT(std::stod(freeRow), 0);
}

TEST(ProtectedNames, TheTypedNameTest) {
    struct Case {
        const char* typed;
        bool isProtected;
    };
    const Case cases[] = {
        {"PROG.EXE", true},     {"X.BAT", true},         {"BAS", true},
        {"GAME.COM", true},     {"STATESET", true},      {"stateset", true},
        {"Stateset", true},     {"LOADBAS", true},       {"prog.exe", true},
        {"StateSet", true},     {"AS", false},           {"", false},
        {"*.*", false},         {"sub/STATESET", false}, {"STATESET.BAK", false},
        {"IMPORT.LOG", true},   {"import.log", true},    {"Import.Log", true},
        {"IMPORT.LOG2", false}, {"IMPORT", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isProtectedName(c.typed), c.isProtected) << c.typed;
    }
}

TEST(ProtectedNames, FileNamesInAnyLetterCase) {
    for (const char* name : {"STATESET", "stateset", "StateSet", "prog.exe", "x.Bat", "a.com",
                             "LOAD.bas", "bas", "IMPORT.LOG", "import.log"}) {
        EXPECT_TRUE(isProtectedFileName(name)) << name;
    }
    for (const char* name : {"STATESET.BAK", "A.TXT", "EX", "BASIC.TXT", "state", "MYIMPORT.LOG"}) {
        EXPECT_FALSE(isProtectedFileName(name)) << name;
    }
}

TEST(Wildcards, MatchNamesWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "A.TXT", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "a.txt", true},
        {"*.TXT", "A.DAT", false},
        {"A?.DAT", "AB.DAT", true},
        {"A?.DAT", "A.DAT", false},
        {"A*", "ABC.DAT", true},
        {"SMITH.*", "SMITH", true},
        {"SMITH.*", "SMITH.DAT", true},
        {"SMITH.*", "SMITHS", false},
        {"a.txt", "A.TXT", true},
        {"*", "X", true},
        {"?", "XY", false},
        {"*A*B", "xAyyB", true},
        // A "*" or "?" in a name is a character like any other for the pattern.
        {"*", "*X", true},
        {"*.STA", "*X.STA", true},
        {"*X", "*X", true},
        {"?X", "*X", true},
        {"[AB].TXT", "b.txt", true},
        {"[AB].TXT", "C.TXT", false},
        {"[", "[", true},
        // A name equal to the pattern matches, whatever the pattern's wildcards say.
        {"A[1].STA", "a[1].sta", true},
        {"A[1].STA", "A1.STA", true},
        {"*.*", ".", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

class DeleteFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"A.TXT", "b.txt", "README", "STATESET", "PROG.EXE", "tool.bat",
                                 "game.Com", "quentaro", ".hidden.txt"}) {
            writeBytes(dir / name, "x");
        }
        fs::create_directories(dir / "Sub");
        fs::create_directories(dir / "FOLDER.TXT");
        writeBytes(dir / "Sub" / "D.TXT", "x");
        writeBytes(dir / "Sub" / "stateset", "x");
    }
    int remove(const std::string& typed) {
        return testing::deleteAsTheScreenDoes(dir.path(), typed);
    }
    std::vector<std::string> left() const { return testing::entryNames(dir.path()); }

    TempDir dir;
};

TEST_F(DeleteFiles, AWildcardDeletesEveryMatchingPlainFile) {
    EXPECT_EQ(remove("*.txt"), 2);
    EXPECT_EQ(left(),
              (std::vector<std::string>{".hidden.txt", "FOLDER.TXT", "PROG.EXE", "README",
                                        "STATESET", "Sub", "game.Com", "quentaro", "tool.bat"}));
}

TEST_F(DeleteFiles, EverythingButProtectedFilesAndTheProgram) {
    EXPECT_EQ(remove("*.*"), 3);
    EXPECT_EQ(left(), (std::vector<std::string>{".hidden.txt", "FOLDER.TXT", "PROG.EXE", "STATESET",
                                                "Sub", "game.Com", "quentaro", "tool.bat"}));
}

TEST_F(DeleteFiles, AFolderPathAndATrailingSeparator) {
    EXPECT_EQ(remove("SUB\\"), 1);
    EXPECT_EQ(testing::entryNames(dir / "Sub"), std::vector<std::string>{"stateset"});
    EXPECT_EQ(remove("readme"), 1);
    EXPECT_EQ(errorOf([&] { remove("sub/STATESET"); }), kErrorFileNotFound);
}

TEST_F(DeleteFiles, ErrorNumbers) {
    struct Case {
        const char* typed;
        int error;
    };
    const Case cases[] = {
        {"", kErrorIllegalFunctionCall},    {"NOSUCH", kErrorFileNotFound},
        {"STATE*", kErrorFileNotFound},     {"*.EXE", kErrorFileNotFound},
        {"*.?AT", kErrorFileNotFound},      {"QUENTARO", kErrorFileNotFound},
        {"folder.txt", kErrorFileNotFound}, {".hidden.txt", kErrorFileNotFound},
        {"nofolder/x", kErrorPathNotFound}, {"README/x", kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { remove(c.typed); }), c.error) << c.typed;
    }
    EXPECT_EQ(left().size(), 11u);
}

TEST_F(DeleteFiles, ThePlanNamesTheFilesAndCountsTheProtectedMatches) {
    writeBytes(dir / "*X", "x");
    struct Case {
        const char* typed;
        std::vector<std::string> files;
        int protectedMatches;
    };
    const Case cases[] = {
        {"*", {"*X", "A.TXT", "README", "b.txt"}, 5},
        {"*.exe", {}, 1},
        {"STATE*", {}, 1},
        {"*.?AT", {}, 1},
        {"sub/STATESET", {}, 1},
        {"*x", {"*X"}, 0},
        {"nosuch", {}, 0},
        {"Sub\\", {"D.TXT"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const DeletePlan plan = planDelete(dir.path(), c.typed, dir / "quentaro");
        std::vector<std::string> names;
        for (const fs::path& file : plan.files) {
            names.push_back(file.filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.files);
        EXPECT_EQ(plan.protectedMatches, c.protectedMatches);
    }
    EXPECT_EQ(left().size(), 12u);  // planning deletes nothing
}

// A name that stands for the setup file or the program under another name (a link, a hard
// link) is protected as their own names are: the pattern beeps, nothing is deleted.
TEST_F(DeleteFiles, LinksAndHardLinksOfTheSetupFileAndTheProgramStay) {
    fs::create_symlink("STATESET", dir / "SYM.STA");
    fs::create_symlink("../" + dir.path().filename().string() + "/STATESET", dir / "UP.STA");
    fs::create_hard_link(dir / "STATESET", dir / "LINKED.STA");
    fs::create_hard_link(dir / "quentaro", dir / "TOOL.STA");
    fs::create_symlink("quentaro", dir / "RUN.STA");
    writeBytes(dir / "PLAIN.STA", "x");
    const DeletePlan plan = planDelete(dir.path(), "*.sta", dir / "quentaro");
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].filename(), "PLAIN.STA");
    EXPECT_EQ(plan.protectedMatches, 5);
    for (const char* typed : {"sym.sta", "UP.STA", "linked.sta", "tool.sta", "run.sta"}) {
        EXPECT_EQ(errorOf([&] { remove(typed); }), kErrorFileNotFound) << typed;
    }
    EXPECT_EQ(remove("*.STA"), 1);
    EXPECT_EQ(testing::readBytes(dir / "STATESET"), "x");
    EXPECT_EQ(fs::hard_link_count(dir / "STATESET"), 2u);
}

// The program's own files by identity: a link onto a file of a protected name (X.BAT) or onto
// one of the mail's and the import's files, and a hard link of one of them, stand for it; the
// save refuses them, the delete keeps them, and a link to a statement is a statement.
TEST_F(DeleteFiles, LinksOntoTheProgramsFilesStay) {
    for (const char* name : {"EMAIL.CSV", "MAIL.LOG", "IMPORT.LOG"}) {
        writeBytes(dir / name, "x");
    }
    writeBytes(dir / "PLAIN.STA", "x");
    fs::create_symlink("tool.bat", dir / "BAT.STA");
    fs::create_symlink("EMAIL.CSV", dir / "MAILTO.STA");
    fs::create_symlink("MAIL.LOG", dir / "SENT.STA");
    fs::create_symlink("IMPORT.LOG", dir / "LOG.STA");
    fs::create_hard_link(dir / "IMPORT.LOG", dir / "HARDLOG.STA");
    fs::create_hard_link(dir / "EMAIL.CSV", dir / "HARDCSV.STA");
    fs::create_symlink("PLAIN.STA", dir / "LINK.STA");
    const ProtectedFiles protectedFiles(dir.path(), dir / "quentaro");
    for (const char* name : {"BAT.STA", "MAILTO.STA", "SENT.STA", "LOG.STA", "HARDLOG.STA",
                             "HARDCSV.STA", "STATESET", "quentaro", "tool.bat"}) {
        EXPECT_TRUE(protectedFiles.standsFor(dir / name)) << name;
        EXPECT_TRUE(isProtectedSaveName(dir.path(), name, dir / "quentaro")) << name;
    }
    for (const char* name : {"PLAIN.STA", "LINK.STA", "NEW.STA", "README"}) {
        EXPECT_FALSE(protectedFiles.standsFor(dir / name)) << name;
        EXPECT_FALSE(isProtectedSaveName(dir.path(), name, dir / "quentaro")) << name;
    }
    const DeletePlan plan = planDelete(dir.path(), "*.sta", dir / "quentaro");
    std::vector<std::string> names;
    for (const fs::path& file : plan.files) {
        names.push_back(file.filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LINK.STA", "PLAIN.STA"}));
    EXPECT_EQ(plan.protectedMatches, 6);
}

TEST_F(DeleteFiles, AReadOnlyFileStops) {
    fs::permissions(dir / "A.TXT", fs::perms(0444));
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        const int error = errorOf([&] { remove("a.txt"); });
        return fs::exists(dir / "A.TXT") ? error : 200;
    });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user";
    }
    EXPECT_EQ(status, kErrorPathFileAccess);
}

TEST_F(DeleteFiles, AWriteProtectedDisk) {
    const int status = testing::inChild([&] { return testing::mountSmallDisk(dir.path(), "64k"); },
                                        [&] {
                                            writeBytes(dir / "A.TXT", "x");
                                            if (!testing::remountReadOnly(dir.path())) {
                                                return testing::kChildSkipped;
                                            }
                                            const int error = errorOf([&] { remove("*.*"); });
                                            return fs::exists(dir / "A.TXT") ? error : 200;
                                        });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    EXPECT_EQ(status, kErrorPermissionDenied);
}

}  // namespace
}  // namespace quentaro
