// The working folder of --dir and QUENTARO_DIR.
#include "app/working_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "devices/storage/files_fixture.h"

namespace quentaro::testing {
namespace {

// The folder chosen, or the message written.
std::string chosen(const std::string& dirOption, const std::optional<std::string>& variable) {
    std::ostringstream errors;
    const std::optional<fs::path> folder =
        chooseWorkingFolder(dirOption, variable ? variable->c_str() : nullptr, errors);
    return folder ? folder->string() : "error: " + errors.str();
}

TEST(WorkingFolder, DirThenTheVariableThenTheCurrentFolder) {
    TempDir dir;
    TempDir other;
    fs::create_directory(dir / "ACCOUNTS");
    std::ofstream(dir / "A.STA") << "x";
    const std::string top = fs::canonical(dir.path()).string();
    const std::string current = fs::current_path().string();
    struct Case {
        std::string dirOption;
        std::optional<std::string> variable;  // unset: no QUENTARO_DIR
        std::string result;
    };
    const Case cases[] = {
        {"", std::nullopt, current},
        {"", "", current},
        {top, std::nullopt, top},
        {top + "/ACCOUNTS/", std::nullopt, top + "/ACCOUNTS"},
        {top + "/ACCOUNTS/..", std::nullopt, top},
        {"", top + "/ACCOUNTS", top + "/ACCOUNTS"},
        {top, other.path().string(), top},
        {top + "/NONE", std::nullopt,
         "error: quentaro: the working folder " + top + "/NONE does not exist\n"},
        {top + "/A.STA", std::nullopt,
         "error: quentaro: the working folder " + top + "/A.STA is not a folder\n"},
        {"", top + "/NONE",
         "error: quentaro: the working folder " + top + "/NONE (QUENTARO_DIR) does not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirOption + " | " + c.variable.value_or("(unset)"));
        EXPECT_EQ(chosen(c.dirOption, c.variable), c.result);
    }
}

TEST(WorkingFolder, RelativeDirIsTakenFromTheCurrentFolder) {
    EXPECT_EQ(chosen(".", std::nullopt), fs::current_path().string());
}

// As a user who is not root (root reads every folder): a child process.
TEST(WorkingFolder, UnreadableFolderIsRefused) {
    TempDir dir;
    fs::create_directory(dir / "LOCKED");
    fs::permissions(dir / "LOCKED", fs::perms::owner_write | fs::perms::others_write);
    const std::string locked = (dir / "LOCKED").string();
    const std::string expected =
        "error: quentaro: cannot read the working folder " + locked + ": Permission denied\n";
    const int status = inChild(becomeUnprivileged,
                               [&] { return chosen(locked, std::nullopt) == expected ? 0 : 1; });
    if (status == kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user to be refused the folder";
    }
    EXPECT_EQ(status, 0) << "the unprivileged user was not refused " << locked;
}

// --init makes the folder it is pointed at, with its parents, and only that one.
TEST(WorkingFolder, InitMakesAMissingFolder) {
    TempDir dir;
    std::ofstream(dir / "A.STA") << "x";
    const std::string top = dir.path().string();
    struct Case {
        std::string dirOption;
        std::optional<std::string> variable;
        std::string made;    // the folder there afterwards, "" for none
        std::string errors;  // what makeMissingWorkingFolder wrote
    };
    const Case cases[] = {
        {top + "/accounts", std::nullopt, top + "/accounts", ""},
        {top + "/2026/march/accounts", std::nullopt, top + "/2026/march/accounts", ""},
        {"", top + "/from-variable", top + "/from-variable", ""},
        {top + "/option", top + "/variable", top + "/option", ""},
        {top, std::nullopt, top, ""},
        {"", std::nullopt, "", ""},
        {top + "/A.STA", std::nullopt, "", ""},
        {top + "/A.STA/sub", std::nullopt, "",
         "quentaro: cannot make the working folder " + top + "/A.STA/sub: Not a directory\n"},
        {"", top + "/A.STA/sub", "",
         "quentaro: cannot make the working folder " + top +
             "/A.STA/sub (QUENTARO_DIR): Not a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirOption + " | " + c.variable.value_or("(unset)"));
        std::ostringstream errors;
        EXPECT_EQ(makeMissingWorkingFolder(c.dirOption, c.variable ? c.variable->c_str() : nullptr,
                                           errors),
                  c.errors.empty());
        EXPECT_EQ(errors.str(), c.errors);
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::is_directory(c.made));
        }
    }
    EXPECT_FALSE(fs::exists(dir / "variable"));
}

}  // namespace
}  // namespace quentaro::testing
