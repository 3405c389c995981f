// The statement an import row names: found as the save finds a typed name, refused by its text
// and, every link followed, by identity: a link out of the working folder, onto a protected file
// (X.BAT, STATESET, the logs, the program), a hard link of the setup file.
#include "storage/import_statement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "files_fixture.h"
#include "model/errors.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::writeBytes;
using Refusal = StatementRefusal;

// What a row's message says after "quentaro: FILE.CSV:LINE: ", as the one writer writes it.
std::string refusalText(const ImportStatement& found, const std::string& shownName) {
    // Expected texts in the cases carry neither the prefix nor a line end, so both come off here:
    // "quentaro: A.CSV:1: X.BAT is a protected name, not a statement" comes back starting at
    // "X.BAT".
    std::ostringstream message;
    writeFileMessage(message, {"A.CSV", 1, statementRefusal(found, shownName)});
    // Has to agree with the file name and row number passed to the writer above.
    const std::string prefix = "quentaro: A.CSV:1: ";
    std::string text = message.str();
    // Searching backwards from position 0 can match only at the very start, so 0 means the text
    // begins with the prefix and a miss gives npos. This holds for a found statement too: its row
    // is the prefix with nothing after it.
    EXPECT_EQ(text.rfind(prefix, 0), 0u);
    text.erase(0, prefix.size());
    // The empty check comes first because back() on an empty string is undefined.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Gives each test its own tree: the working folder, with a folder "outside" and the program as its
// siblings. Links such as "../outside/OTHER.STA" and "../quentaro" therefore lead to real files
// just beyond the working folder.
class FindStatement : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(work / "east");
        fs::create_directories(root / "outside");
        // The protected names exist as real files, so a refusal of X.BAT or of a link to it cannot
        // be mistaken for a missing file.
        for (const char* name : {"STATESET", "ACME.STA", "X.BAT", "EMAIL.CSV", "MAIL.LOG",
                                 "IMPORT.LOG", "east/BAKER.STA"}) {
            writeBytes(work / name, "statement bytes");
        }
        // Must exist for LeadsOutside to be expected: a link to a missing file out there counts as
        // NotFound, as GONE.STA shows.
        writeBytes(root / "outside" / "OTHER.STA", "statement bytes");
        writeBytes(program, "program");
    }

    // Each lookup starts with a fresh FolderNames, so a test may add links between two calls
    // without an earlier lookup's names playing a part.
    ImportStatement find(const std::string& name) const {
        FolderNames names;
        return StatementFinder(work, &names, program).find(name);
    }

    // Must stay declared before work and program: members are initialized in declaration order,
    // and both paths are built from it.
    TempDir root;
    fs::path work = root / "work";
    fs::path program = root / "quentaro";
};

TEST_F(FindStatement, AStatementOfTheFolderOrOfAFolderInIt) {
    // A relative link target is resolved from the folder that holds the link, so it is written
    // without the working folder's path.
    fs::create_symlink("ACME.STA", work / "LINK.STA");
    fs::create_symlink("east/BAKER.STA", work / "DEEP.STA");
    // The target steps out of the folder and back in. It is accepted because only the place where
    // the link ends counts.
    fs::create_symlink("../work/ACME.STA", work / "ROUND.STA");
    fs::create_symlink(work / "east" / "BAKER.STA", work / "FULL.STA");
    fs::create_directory_symlink("east", work / "SIDE");
    // A hard link has no target to follow: it is a second name of the same inode, so its
    // nameInFolder stays HARD.STA where LINK.STA gives ACME.STA.
    fs::create_hard_link(work / "ACME.STA", work / "HARD.STA");
    // The two paths differ once a link is involved. For "side/baker.sta", path corrects the case
    // but keeps the link, SIDE/BAKER.STA, while nameInFolder has the link followed,
    // east/BAKER.STA.
    struct Case {
        const char* typed;
        const char* path;  // from the working folder, as resolveFileName finds it
        const char* nameInFolder;
    };
    const Case cases[] = {
        {"ACME.STA", "ACME.STA", "ACME.STA"},
        {"acme.sta", "ACME.STA", "ACME.STA"},
        {"east/baker.sta", "east/BAKER.STA", "east/BAKER.STA"},
        {"EAST\\BAKER.STA", "east/BAKER.STA", "east/BAKER.STA"},
        {"LINK.STA", "LINK.STA", "ACME.STA"},
        {"DEEP.STA", "DEEP.STA", "east/BAKER.STA"},
        {"ROUND.STA", "ROUND.STA", "ACME.STA"},
        {"full.sta", "FULL.STA", "east/BAKER.STA"},
        {"side/baker.sta", "SIDE/BAKER.STA", "east/BAKER.STA"},
        {"HARD.STA", "HARD.STA", "HARD.STA"},
    };
    struct stat acme {};
    ASSERT_EQ(::stat((work / "ACME.STA").c_str(), &acme), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ImportStatement found = find(c.typed);
        ASSERT_EQ(found.refusal, Refusal::None);
        EXPECT_EQ(found.path, work / c.path);
        EXPECT_EQ(found.nameInFolder, c.nameInFolder);
        // The expected value is made canonical as well, so the comparison holds even when the
        // temporary folder itself is reached through a link.
        EXPECT_EQ(found.realPath, fs::canonical(work / c.nameInFolder));
        EXPECT_EQ(refusalText(found, c.typed), "");
    }
    // One file, one identity, however it is named.
    EXPECT_EQ(find("LINK.STA").device, acme.st_dev);
    // An inode number is unique only within one device, so it identifies the file together with
    // the device checked above.
    EXPECT_EQ(find("LINK.STA").inode, acme.st_ino);
    EXPECT_EQ(find("HARD.STA").inode, acme.st_ino);
}

// A working folder reached through a link is the folder it leads to.
TEST_F(FindStatement, AWorkingFolderReachedThroughALink) {
    fs::create_directory_symlink("work", root / "billing");
    FolderNames names;
    const ImportStatement found =
        StatementFinder(root / "billing", &names, program).find("acme.sta");
    ASSERT_EQ(found.refusal, Refusal::None);
    EXPECT_EQ(found.nameInFolder, "ACME.STA");
    // The path keeps the folder as it was handed in, through "billing"; the link is not replaced
    // by "work".
    EXPECT_EQ(found.path, root / "billing" / "ACME.STA");
}

TEST_F(FindStatement, RefusedByItsText) {
    struct Case {
        const char* typed;
        Refusal refusal;
        const char* message;
    };
    // The text alone decides here. "east/../ACME.STA" would end at a good statement and is still
    // refused for its "..", a leading backslash counts like a leading slash, and east/STATESET is
    // refused although SetUp makes no such file. Messages repeat the name as typed, case included.
    const Case cases[] = {
        {"", Refusal::NoName, "no statement file is named"},
        {"/etc/passwd", Refusal::OutsideByName, "/etc/passwd lies outside the working folder"},
        {"\\x.sta", Refusal::OutsideByName, "\\x.sta lies outside the working folder"},
        {"../outside/OTHER.STA", Refusal::OutsideByName,
         "../outside/OTHER.STA lies outside the working folder"},
        {"east/../ACME.STA", Refusal::OutsideByName,
         "east/../ACME.STA lies outside the working folder"},
        {"east\\..", Refusal::OutsideByName, "east\\.. lies outside the working folder"},
        {"stateset", Refusal::SetupFile, "stateset is the setup file, not a statement"},
        {"east/STATESET", Refusal::SetupFile, "east/STATESET is the setup file, not a statement"},
        {"X.BAT", Refusal::ProtectedName, "X.BAT is a protected name, not a statement"},
        {"mail.log", Refusal::ProtectedName, "mail.log is a protected name, not a statement"},
        {"Import.Log", Refusal::ProtectedName, "Import.Log is a protected name, not a statement"},
        {"EMAIL.CSV", Refusal::ProtectedName, "EMAIL.CSV is a protected name, not a statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ImportStatement found = find(c.typed);
        EXPECT_EQ(found.refusal, c.refusal);
        EXPECT_EQ(refusalText(found, c.typed), c.message);
    }
}

// A link out of the folder, onto a protected file, or to what is no plain file: refused by what
// the name stands for, not by its text.
TEST_F(FindStatement, RefusedByIdentity) {
    fs::create_symlink("../outside/OTHER.STA", work / "OUT.STA");
    fs::create_symlink(root / "outside" / "OTHER.STA", work / "ABSOLUTE.STA");
    // The link is a folder in the middle of the typed name, so OUTDIR/OTHER.STA has nothing
    // suspicious in its text.
    fs::create_directory_symlink("../outside", work / "OUTDIR");
    fs::create_symlink("X.BAT", work / "BAT.STA");
    fs::create_symlink("STATESET", work / "SET.STA");
    // Following links cannot reveal this one, since its resolved path still ends in HARDSET.STA;
    // only comparing device and inode with STATESET does.
    fs::create_hard_link(work / "STATESET", work / "HARDSET.STA");
    fs::create_symlink("IMPORT.LOG", work / "LOG.STA");
    fs::create_symlink("MAIL.LOG", work / "SENT.STA");
    // A ".." inside a link's target is followed normally; only one in the typed name is refused
    // outright.
    fs::create_symlink("east/../EMAIL.CSV", work / "ADDR.STA");
    fs::create_symlink("../quentaro", work / "RUN.STA");
    fs::create_symlink("BAT.STA", work / "CHAIN.STA");
    fs::create_symlink("NOWHERE.STA", work / "DANGLING.STA");
    fs::create_symlink("../outside/NOWHERE.STA", work / "GONE.STA");
    // A link to itself never resolves, so it is expected as a file error and not as a missing
    // statement.
    fs::create_symlink("LOOP.STA", work / "LOOP.STA");
    // Opening a FIFO for reading normally blocks until a writer comes, so a lookup that simply
    // opened it would hang this test.
    ASSERT_EQ(::mkfifo((work / "PIPE.STA").c_str(), 0644), 0);
    struct Case {
        const char* typed;
        Refusal refusal;
        // Null where the text is the typed name followed by the shared protectedFile wording.
        const char* message;
    };
    const std::string protectedFile =
        " stands for a protected file (the setup file, the mail's or the import's files, the "
        "program), not a statement";
    // RUN.STA leads to the program, which is protected, but also lies outside the folder: the
    // outside refusal is the one reported.
    const Case cases[] = {
        {"OUT.STA", Refusal::LeadsOutside, "OUT.STA leads outside the working folder"},
        {"absolute.sta", Refusal::LeadsOutside, "absolute.sta leads outside the working folder"},
        {"OUTDIR/OTHER.STA", Refusal::LeadsOutside,
         "OUTDIR/OTHER.STA leads outside the working folder"},
        {"BAT.STA", Refusal::ProtectedFile, nullptr},
        {"CHAIN.STA", Refusal::ProtectedFile, nullptr},
        {"SET.STA", Refusal::ProtectedFile, nullptr},
        {"HARDSET.STA", Refusal::ProtectedFile, nullptr},
        {"LOG.STA", Refusal::ProtectedFile, nullptr},
        {"SENT.STA", Refusal::ProtectedFile, nullptr},
        {"ADDR.STA", Refusal::ProtectedFile, nullptr},
        {"RUN.STA", Refusal::LeadsOutside, "RUN.STA leads outside the working folder"},
        {"NOPE.STA", Refusal::NotFound, "no statement NOPE.STA in the working folder"},
        {"nofolder/A.STA", Refusal::NotFound, "no statement nofolder/A.STA in the working folder"},
        {"ACME.STA/X", Refusal::NotFound, "no statement ACME.STA/X in the working folder"},
        {"DANGLING.STA", Refusal::NotFound, "no statement DANGLING.STA in the working folder"},
        {"GONE.STA", Refusal::NotFound, "no statement GONE.STA in the working folder"},
        {"east", Refusal::FileError, "east: not a plain file (error 75)"},
        {"PIPE.STA", Refusal::FileError, "PIPE.STA: not a plain file (error 75)"},
        {"LOOP.STA", Refusal::FileError, "LOOP.STA: folder not found (error 76)"},
        {"east/", Refusal::FileError, "east/: not a plain file (error 75)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ImportStatement found = find(c.typed);
        EXPECT_EQ(found.refusal, c.refusal);
        if (c.message != nullptr) {
            EXPECT_EQ(refusalText(found, c.typed), c.message);
        } else if (c.refusal == Refusal::ProtectedFile) {
            EXPECT_EQ(refusalText(found, c.typed), c.typed + protectedFile);
        }
    }
    // A name no file system takes.
    EXPECT_EQ(find(std::string(300, 'A')).refusal, Refusal::FileError);
    // 300 characters exceed the usual limit of 255 bytes for one name, so the error is that of a
    // bad name, not of a missing file.
    EXPECT_EQ(find(std::string(300, 'A')).error, kErrorBadFileName);
    // The program, linked from inside the folder, is refused for what it is.
    fs::create_hard_link(program, work / "TOOL.STA");
    // Unlike RUN.STA, this name resolves to a path within the folder, so the outside check cannot
    // catch it and the program's identity has to.
    EXPECT_EQ(find("TOOL.STA").refusal, Refusal::ProtectedFile);
}

}  // namespace
}  // namespace quentaro
