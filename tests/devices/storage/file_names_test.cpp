#include "storage/file_names.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "files_fixture.h"
#include "model/errors.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;

TEST(ErrorNumbers, SystemErrorsMapToTheProgramsNumbers) {
    struct Case {
        int errnoValue;
        int number;
    };
    const Case cases[] = {
        {ENOENT, 53}, {ENOSPC, 61}, {EDQUOT, 61},       {EFBIG, 61},     {EROFS, 70},
        {EACCES, 75}, {EPERM, 75},  {EISDIR, 75},       {ENOTDIR, 76},   {EMFILE, 67},
        {ENFILE, 67}, {EIO, 57},    {ENAMETOOLONG, 64}, {ENOMEDIUM, 71}, {ENOMEM, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorNumberForErrno(c.errnoValue), c.number) << c.errnoValue;
    }
}

TEST(FileNames, PartsMatchWhatExistsWithoutRegardToCase) {
    TempDir dir;
    fs::create_directories(dir / "Accounts" / "old");
    testing::writeBytes(dir / "Accounts" / "old" / "Smith.Dat", "");
    testing::writeBytes(dir / "JONES", "");
    struct Case {
        const char* typed;
        fs::path expected;
    };
    const Case cases[] = {
        {"jones", dir / "JONES"},
        {"JONES", dir / "JONES"},
        {"new.txt", dir / "NEW.TXT"},
        {"accounts/OLD/smith.dat", dir / "Accounts" / "old" / "Smith.Dat"},
        {"ACCOUNTS\\old\\SMITH.DAT", dir / "Accounts" / "old" / "Smith.Dat"},
        {"accounts\\old\\brown", dir / "Accounts" / "old" / "BROWN"},
        {"accounts//old/./x", dir / "Accounts" / "old" / "." / "X"},
        {"accounts/../jones", dir / "Accounts" / ".." / "JONES"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveFileName(dir.path(), c.typed), c.expected) << c.typed;
    }
}

TEST(FileNames, TheExactSpellingWinsOverOtherCases) {
    TempDir dir;
    testing::writeBytes(dir / "data", "");
    testing::writeBytes(dir / "DATA", "");
    testing::writeBytes(dir / "Other", "");
    EXPECT_EQ(resolveFileName(dir.path(), "data"), dir / "data");
    EXPECT_EQ(resolveFileName(dir.path(), "Data"), dir / "DATA");
    EXPECT_EQ(resolveFileName(dir.path(), "OTHER"), dir / "Other");
}

// A batch command finds many typed names through one reading of each folder: a name whose
// letter case differs from the file's is looked up in what was read, and an entry made after
// that reading is not seen by the search (the exact and the upper-case spelling still are).
TEST(FileNames, FolderNamesReadEachFolderOnce) {
    TempDir dir;
    fs::create_directories(dir / "Old");
    testing::writeBytes(dir / "Acme.Sta", "");
    testing::writeBytes(dir / "Old" / "Baker.Sta", "");
    FolderNames names;
    EXPECT_EQ(resolveFileName(dir.path(), "acme.sta", &names), dir / "Acme.Sta");
    EXPECT_EQ(resolveFileName(dir.path(), "old/baker.sta", &names), dir / "Old" / "Baker.Sta");
    testing::writeBytes(dir / "Cole.Sta", "");
    testing::writeBytes(dir / "DELTA.STA", "");
    EXPECT_EQ(resolveFileName(dir.path(), "cole.sta", &names), dir / "COLE.STA");
    EXPECT_EQ(resolveFileName(dir.path(), "delta.sta", &names), dir / "DELTA.STA");
    EXPECT_EQ(resolveFileName(dir.path(), "Cole.Sta", &names), dir / "Cole.Sta");
    EXPECT_EQ(names.find(dir.path(), "ACME.STA"), std::optional<std::string>("Acme.Sta"));
    EXPECT_EQ(names.find(dir / "MISSING", "X"), std::nullopt);
    // Without the names the folder is read again each time.
    EXPECT_EQ(resolveFileName(dir.path(), "cole.sta"), dir / "Cole.Sta");
}

TEST(FileNames, BadNamesAndMissingFolders) {
    TempDir dir;
    testing::writeBytes(dir / "FILE", "");
    struct Case {
        std::string typed;
        int number;
    };
    const Case cases[] = {
        {"", kErrorBadFileName},
        {std::string("A\0", 2), kErrorBadFileName},
        {std::string(256, 'N'), kErrorBadFileName},
        {"X/" + std::string(300, 'N'), kErrorBadFileName},
        {"NOSUCH/X", kErrorPathNotFound},
        {"FILE/X", kErrorPathNotFound},
        {"file\\X", kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { resolveFileName(dir.path(), c.typed); }), c.number) << c.typed;
    }
}

TEST(FileNames, TypedCharactersBecomeTheFileSystemsAndBack) {
    // CP437 130 is "é", 225 "ß".
    EXPECT_EQ(fileSystemName("CAF\x82.TXT"), "CAF\xc3\xa9.TXT");
    EXPECT_EQ(displayName("CAF\xc3\xa9.TXT"), "CAF\x82.TXT");
    EXPECT_EQ(displayName("stra\xc3\x9f"
                          "e"),
              "stra\xe1"
              "e");
    EXPECT_EQ(displayName("a\tb\xe2\x82\xac\xff"), "a?b??");  // tab, euro sign, bad byte
}

}  // namespace
}  // namespace quentaro
