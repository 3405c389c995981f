// The file reads of the commands without a screen: which files of the working folder may be
// statements. (How a file is read whole, and read again while it changes, is seen through the
// summary: tests/batch/summary_files_test.cpp.)
#include "storage/file_reads.h"

#include <gtest/gtest.h>

#include "files_fixture.h"

namespace quentaro::testing {
namespace {

TEST(FileReads, FolderFilesByNameWithoutHiddenProtectedOrPrinterFiles) {
    TempDir dir;
    for (const char* name :
         {"b.sta", "A.STA", "STATESET", "stateset", "X.bat", "Y.EXE", "Z.com", "W.Bas", ".HIDDEN",
          ".QUENTARO-1-1.TMP", "NOTES", "BASKET", "EXE.STA", "PRINTER.PRN", "printer.prn"}) {
        writeBytes(dir / name, "x");
    }
    fs::create_directory(dir / "SUB.STA");
    fs::create_symlink("A.STA", dir / "LINK.STA");
    const std::vector<std::string> expected{"A.STA",    "BASKET", "EXE.STA",
                                            "LINK.STA", "NOTES",  "b.sta"};
    EXPECT_EQ(folderStatementFiles(dir.path()), expected);
}

}  // namespace
}  // namespace quentaro::testing
