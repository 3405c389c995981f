// A file made from statements gets no permission they lack: under the umask, its mode is the
// statements' mode ANDed with 0666 & ~umask, their ACL comes with its mask ANDed the same way,
// root gives it the statement's owner and group, and a file system without ACLs gets a mode
// that gives nobody more. A folder the program makes gets the working folder's mode ANDed with
// the umask.
#include "storage/private_files.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "model/errors.h"
#include "storage/safe_write.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::commandOutput;
using testing::errorOf;
using testing::readBytes;
using testing::writeBytes;

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// The umask for the lifetime of the object.
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t old_;
};

struct stat statusOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

mode_t modeOf(const fs::path& path) {
    return statusOf(path).st_mode & 07777;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::optional<std::string> aclOf(const fs::path& path) {
    return commandOutput("getfacl --omit-header --absolute-names --numeric " + quoted(path));
}

// A statement file of the mode, with the ACL entries given to setfacl -m (none: "").
fs::path statementFile(const fs::path& path, mode_t mode, const std::string& acl = "") {
    writeBytes(path, "\"A STATEMENT\"\r\n");
    ::chmod(path.c_str(), mode);
    if (!acl.empty() && !commandOutput("setfacl -m " + acl + " " + quoted(path))) {
        return {};
    }
    return path;
}

AccessLimit limitOf(const std::vector<fs::path>& statements) {
    AccessLimit limit;
    for (const fs::path& statement : statements) {
        limit.add(accessLimitOf(statement, statusOf(statement)));
    }
    return limit;
}

// A file made as the program makes one from statements: a safe write with the limit.
fs::path madeFile(const fs::path& path, const AccessLimit& limit) {
    SafeFileWrite file(path.parent_path());
    file.limitAccess(limit);
    file.write("made from statements\n");
    file.commit(path);
    return path;
}

TEST(PrivateFiles, AFileMadeFromStatementsHasNoPermissionTheyLack) {
    struct Case {
        const char* name;
        mode_t umask;
        std::vector<mode_t> statements;
        mode_t expected;
    };
    const Case cases[] = {
        {"a private statement under umask 022", 022, {0600}, 0600},
        {"a statement the group reads", 022, {0640}, 0640},
        {"a statement everybody reads", 022, {0644}, 0644},
        {"a statement everybody writes: the umask takes the write away", 022, {0666}, 0644},
        {"umask 077 keeps even a readable statement private", 077, {0644}, 0600},
        {"umask 002", 002, {0664}, 0664},
        {"a read-only statement", 022, {0400}, 0400},
        {"several statements: the most private one's", 022, {0644, 0600, 0664}, 0600},
        {"several statements: what all of them allow", 022, {0640, 0604}, 0600},
        {"the same statement twice", 022, {0640, 0640}, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Umask umask(c.umask);
        std::vector<fs::path> statements;
        for (std::size_t i = 0; i < c.statements.size(); ++i) {
            statements.push_back(
                statementFile(dir / ("S" + std::to_string(i) + ".STA"), c.statements[i]));
        }
        EXPECT_EQ(modeOf(madeFile(dir / "MADE.EML", limitOf(statements))), c.expected);
        EXPECT_EQ(readBytes(dir / "MADE.EML"), "made from statements\n");
    }
    // Without statements, the mode the umask leaves, as for any new file.
    TempDir dir;
    const Umask umask(022);
    EXPECT_EQ(modeOf(madeFile(dir / "MADE.EML", AccessLimit{})), 0644u);
}

TEST(PrivateFiles, AStatementsAclComesWithItsMaskAndedAsTheMode) {
    struct Case {
        const char* name;
        mode_t umask;
        mode_t mode;
        std::string acl;
        std::string expected;  // getfacl --numeric of the new file
    };
    const Case cases[] = {
        {"a reader named under umask 022", 022, 0600, "u:2:r",
         "user::rw-\nuser:2:r--\ngroup::---\nmask::r--\nother::---\n\n"},
        {"a named group that writes, the write taken by the umask's mask", 022, 0640, "g:2:rw",
         "user::rw-\ngroup::r--\ngroup:2:rw-\t#effective:r--\nmask::r--\nother::---\n\n"},
        {"umask 077: the mask lets nobody in", 077, 0640, "u:2:r",
         "user::rw-\nuser:2:r--\t#effective:---\ngroup::r--\t#effective:---\nmask::---\n"
         "other::---\n\n"},
        {"a user refused what the others may: still refused", 022, 0644, "u:2:-",
         "user::rw-\nuser:2:---\ngroup::r--\nmask::r--\nother::r--\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Umask umask(c.umask);
        const fs::path statement = statementFile(dir / "A.STA", c.mode, c.acl);
        if (statement.empty()) {
            GTEST_SKIP() << "the file system here takes no ACL (acl)";
        }
        const fs::path made = madeFile(dir / "MADE.pdf", limitOf({statement}));
        EXPECT_EQ(aclOf(made), c.expected);
    }
}

TEST(PrivateFiles, SeveralStatementsWithAclsGiveWhatAllOfThemAllow) {
    TempDir dir;
    const Umask umask(022);
    const fs::path a = statementFile(dir / "A.STA", 0640, "u:2:rw,u:3:r");
    const fs::path b = statementFile(dir / "B.STA", 0640, "u:2:r");
    const fs::path c = statementFile(dir / "C.STA", 0600);
    if (a.empty() || b.empty()) {
        GTEST_SKIP() << "the file system here takes no ACL (acl)";
    }
    // User 3 is named by A alone: B lets it have what the group and the others have (r, none).
    EXPECT_EQ(aclOf(madeFile(dir / "AB.pdf", limitOf({a, b}))),
              "user::rw-\nuser:2:r--\nuser:3:---\ngroup::r--\nmask::r--\nother::---\n\n");
    // With a private statement among them nobody but the owner may read.
    EXPECT_EQ(aclOf(madeFile(dir / "ABC.pdf", limitOf({a, b, c}))),
              "user::rw-\nuser:2:---\nuser:3:---\ngroup::---\nmask::---\nother::---\n\n");
}

// root makes the file for the statement's owner and group, as a save keeps them.
TEST(PrivateFiles, RootGivesTheFileTheStatementsOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to own a file for another user";
    }
    TempDir dir;
    const Umask umask(022);
    const fs::path statement = statementFile(dir / "A.STA", 0640);
    ASSERT_EQ(::chown(statement.c_str(), kOtherUser, kOtherGroup), 0);
    const fs::path made = madeFile(dir / "MADE.EML", limitOf({statement}));
    EXPECT_EQ(statusOf(made).st_uid, kOtherUser);
    EXPECT_EQ(statusOf(made).st_gid, kOtherGroup);
    EXPECT_EQ(modeOf(made), 0640u);
}

// A user who reads another user's statement through its group makes a file that user cannot
// give away: it keeps what the system let it do with the statement (read), the group what the
// statement's group had, the others nothing.
TEST(PrivateFiles, AReaderThroughTheGroupKeepsWhatItMayDoWithTheStatement) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to be another user";
    }
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const fs::path statement = statementFile(dir / "A.STA", 0640);
    ASSERT_EQ(::chown(statement.c_str(), 0, kOtherGroup), 0);
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        const Umask umask(022);
        const fs::path made = madeFile(dir / "MADE.EML", limitOf({statement}));
        const struct stat st = statusOf(made);
        return st.st_uid == kOtherUser && st.st_gid == kOtherGroup ? int(st.st_mode & 0777) >> 3
                                                                   : 1;
    });
    EXPECT_EQ(status, 0440 >> 3);
}

// A private ramfs over the folder, which takes no ACL (needs the right to mount).
bool mountRamfs(const fs::path& folder) {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("ramfs", folder.c_str(), "ramfs", 0, nullptr) == 0;
}

// A file system that cannot take the ACL: the file is made all the same, with the mode that
// gives nobody more than the ACL did (the owning group had nothing, user 2 only through the
// mask, the group bits of the statement's mode).
TEST(PrivateFiles, AFileSystemWithoutAclsGetsTheModeThatGivesNobodyMore) {
    TempDir dir;
    const fs::path statement = statementFile(dir / "A.STA", 0600, "u:2:r");
    if (statement.empty()) {
        GTEST_SKIP() << "the file system here takes no ACL (acl)";
    }
    ASSERT_EQ(modeOf(statement), 0640u);  // the mask shows as the group bits
    fs::create_directory(dir / "RAM");
    const AccessLimit limit = limitOf({statement});
    // The child's status is the mode without its lowest three bits (a status has eight).
    const int status = testing::inChild([&] { return mountRamfs(dir / "RAM"); },
                                        [&] {
                                            const Umask umask(022);
                                            const fs::path made = dir / "RAM" / "MADE";
                                            return int(modeOf(madeFile(made, limit)) >> 3);
                                        });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no right to mount a ramfs";
    }
    EXPECT_EQ(status, 0600 >> 3);
}

TEST(PrivateFiles, FoldersTheProgramMakesGetTheWorkingFoldersModeAndedWithTheUmask) {
    struct Case {
        mode_t workDir;
        mode_t umask;
        mode_t expected;
    };
    for (const Case& c : {Case{0700, 022, 0700}, Case{0750, 022, 0750}, Case{0777, 022, 0755},
                          Case{0775, 077, 0700}, Case{0770, 002, 0770}}) {
        SCOPED_TRACE(std::to_string(c.workDir) + " under " + std::to_string(c.umask));
        TempDir dir;
        const Umask umask(c.umask);
        ::chmod(dir.path().c_str(), c.workDir);
        const mode_t mode = madeFolderMode(dir.path());
        EXPECT_EQ(mode, c.expected);
        const std::vector<fs::path> made = makeMissingFolders(dir / "archive" / "1989-03", mode);
        EXPECT_EQ(made, (std::vector<fs::path>{dir / "archive", dir / "archive" / "1989-03"}));
        EXPECT_EQ(modeOf(dir / "archive"), c.expected);
        EXPECT_EQ(modeOf(dir / "archive" / "1989-03"), c.expected);
        EXPECT_TRUE(makeMissingFolders(dir / "archive" / "1989-03", mode).empty());
        ::chmod(dir.path().c_str(), 0700);
    }
    TempDir dir;
    writeBytes(dir / "FILE", "");
    EXPECT_EQ(errorOf([&] { makeMissingFolders(dir / "FILE" / "SUB", 0700); }), kErrorPathNotFound);
}

}  // namespace
}  // namespace quentaro
