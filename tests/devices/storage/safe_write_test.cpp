// The safe file write: a save keeps the file's mode, owner and group, its hard links and a
// folder the user may not write; the temporary file goes when the save fails and, at the next
// start, when a kill left it; two saves into one folder never interleave.
#include "storage/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "call_log.h"
#include "files_fixture.h"
#include "model/errors.h"
#include "storage/file_calls.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::CallLog;
using testing::commandOutput;
using testing::errorOf;
using testing::oneLineStatement;
using testing::readBytes;
using testing::writeBytes;

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

struct stat statusOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(SafeFileWrite, WritesInPiecesAndCommitsUnderTheName) {
    TempDir dir;
    {
        SafeFileWrite file(dir.path());
        EXPECT_EQ(file.temporaryPath().parent_path(), dir.path());
        EXPECT_TRUE(file.temporaryPath().filename().string().starts_with(".QUENTARO-"));
        file.write("first ");
        file.write("second");
        EXPECT_TRUE(file.commit(dir / "OUT.TXT", SafeFileWrite::Placing::Replace, false));
        const struct stat written = statusOf(dir / "OUT.TXT");
        EXPECT_EQ(identityOf(file.status()), identityOf(written));
    }
    EXPECT_EQ(readBytes(dir / "OUT.TXT"), "first second");
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"OUT.TXT"});
}

TEST(SafeFileWrite, KeepExistingLeavesAFileAloneAndTakesAnotherName) {
    TempDir dir;
    writeBytes(dir / "DOC-0001.pdf", "old");
    {
        SafeFileWrite file(dir.path());
        file.write("new");
        EXPECT_FALSE(file.commit(dir / "DOC-0001.pdf", SafeFileWrite::Placing::KeepExisting));
        EXPECT_TRUE(file.commit(dir / "DOC-0002.pdf", SafeFileWrite::Placing::KeepExisting));
    }
    EXPECT_EQ(readBytes(dir / "DOC-0001.pdf"), "old");
    EXPECT_EQ(readBytes(dir / "DOC-0002.pdf"), "new");
    EXPECT_EQ(testing::entryNames(dir.path()),
              (std::vector<std::string>{"DOC-0001.pdf", "DOC-0002.pdf"}));
}

TEST(SafeFileWrite, AFileNeverCommittedIsRemoved) {
    TempDir dir;
    {
        SafeFileWrite file(dir.path());
        file.write("abandoned");
        EXPECT_TRUE(fs::exists(file.temporaryPath()));
    }
    EXPECT_TRUE(testing::entryNames(dir.path()).empty());
    EXPECT_EQ(errorOf([&] { SafeFileWrite file(dir / "NOSUCH"); }), kErrorPathNotFound);
}

TEST(SafeFileWrite, ASaveKeepsTheModeOfTheFileItReplaces) {
    TempDir dir;
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        SCOPED_TRACE(mode);
        writeBytes(dir / "A.STA", "old");
        ::chmod((dir / "A.STA").c_str(), mode);
        writeStatementFile(dir.path(), "A.STA", oneLineStatement("New"));
        EXPECT_EQ(statusOf(dir / "A.STA").st_mode & 07777, mode);
    }
}

// root saving a file of another user (mode 640) gives it back to that user and group, so that
// its owner can still read it.
TEST(SafeFileWrite, ASaveByRootKeepsTheOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to own a file for another user";
    }
    TempDir dir;
    const fs::path file = dir / "A.STA";
    writeBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const Statement statement = oneLineStatement("New");
    writeStatementFile(dir.path(), "A.STA", statement);
    const struct stat st = statusOf(file);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(file), statementFileBytes(statement));

    // The owner reads it.
    const int status =
        testing::inChild([] { return ::setgid(kOtherGroup) == 0 && ::setuid(kOtherUser) == 0; },
                         [&] { return ::access(file.c_str(), R_OK | W_OK); });
    EXPECT_EQ(status, 0);
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A save keeps the file's access control list, its mode with it (the group gains nothing),
// and its extended attributes: copied to the new file before it is renamed into place.
TEST(SafeFileWrite, ASaveKeepsTheAclAndTheExtendedAttributes) {
    TempDir dir;
    const fs::path file = dir / "A.STA";
    writeBytes(file, "old");
    ::chmod(file.c_str(), 0600);
    const std::string acl = "getfacl --omit-header --absolute-names " + quoted(file);
    const std::string attrs = "getfattr --absolute-names -d -m - " + quoted(file);
    if (!commandOutput("setfacl -m u:daemon:r,g::- " + quoted(file)) ||
        !commandOutput("setfattr -n user.note -v 'paid in full' " + quoted(file))) {
        GTEST_SKIP() << "the file system here takes no ACL or no user attribute (acl, attr)";
    }
    // root may set the trusted and security namespaces too.
    const bool privileged = commandOutput("setfattr -n trusted.note -v kept " + quoted(file)) &&
                            commandOutput("setfattr -n security.note -v kept " + quoted(file));
    const std::optional<std::string> aclBefore = commandOutput(acl);
    const std::optional<std::string> attrsBefore = commandOutput(attrs);
    const mode_t modeBefore = statusOf(file).st_mode;
    ASSERT_TRUE(aclBefore && attrsBefore);
    ASSERT_NE(aclBefore->find("user:daemon:r--"), std::string::npos) << *aclBefore;
    const ino_t inode = statusOf(file).st_ino;

    const Statement statement = oneLineStatement("New");
    writeStatementFile(dir.path(), "A.STA", statement);
    EXPECT_EQ(readBytes(file), statementFileBytes(statement));
    EXPECT_NE(statusOf(file).st_ino, inode);  // a new file, renamed into place
    EXPECT_EQ(commandOutput(acl), aclBefore);
    EXPECT_EQ(commandOutput(attrs), attrsBefore);
    EXPECT_NE(attrsBefore->find("user.note=\"paid in full\""), std::string::npos) << *attrsBefore;
    if (privileged) {
        EXPECT_NE(attrsBefore->find("trusted.note=\"kept\""), std::string::npos) << *attrsBefore;
        EXPECT_NE(attrsBefore->find("security.note=\"kept\""), std::string::npos) << *attrsBefore;
    }
    EXPECT_EQ(statusOf(file).st_mode, modeBefore);
    EXPECT_EQ(statusOf(file).st_mode & 0077, 0040u);  // the mask, as before: the group reads
}

// A user who may not read an attribute (trusted, root's) nor set it saves all the same: what
// can be copied is, the rest is left out without a word.
TEST(SafeFileWrite, WhatMayNotBeCopiedIsLeftOutAndTheSaveGoesOn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to set a trusted attribute";
    }
    TempDir dir;
    const fs::path folder = dir / "OWN";
    fs::create_directory(folder);
    const fs::path file = folder / "A.STA";
    writeBytes(file, "old");
    if (!commandOutput("setfattr -n user.note -v mine " + quoted(file)) ||
        !commandOutput("setfattr -n trusted.note -v roots " + quoted(file))) {
        GTEST_SKIP() << "the file system here takes no user or trusted attribute (attr)";
    }
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
    const Statement statement = oneLineStatement("New");
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        writeStatementFile(folder, "A.STA", statement);
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(file), statementFileBytes(statement));
    const std::optional<std::string> attrs =
        commandOutput("getfattr --absolute-names -d -m - " + quoted(file));
    ASSERT_TRUE(attrs);
    EXPECT_NE(attrs->find("user.note=\"mine\""), std::string::npos) << *attrs;
    EXPECT_EQ(attrs->find("trusted.note"), std::string::npos) << *attrs;
}

// A file with a second hard link is rewritten in place: both names show the new statement.
TEST(SafeFileWrite, AHardLinkedFileIsRewrittenInPlace) {
    TempDir dir;
    writeBytes(dir / "A.STA", "old");
    fs::create_hard_link(dir / "A.STA", dir / "COPY.STA");
    const ino_t inode = statusOf(dir / "A.STA").st_ino;
    const Statement statement = oneLineStatement("New");
    writeStatementFile(dir.path(), "A.STA", statement);
    EXPECT_EQ(readBytes(dir / "COPY.STA"), statementFileBytes(statement));
    EXPECT_EQ(statusOf(dir / "A.STA").st_ino, inode);
    EXPECT_EQ(statusOf(dir / "A.STA").st_nlink, 2u);
    EXPECT_EQ(testing::entryNames(dir.path()), (std::vector<std::string>{"A.STA", "COPY.STA"}));
}

// A writable file in a folder the user may not write is saved in place, as the old program
// saved it, with its journal in the user's state folder; a new file there is refused (75).
TEST(SafeFileWrite, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
    TempDir dir;
    const fs::path folder = dir / "SHARED";
    fs::create_directory(folder);
    fs::create_directory(dir / "state");
    ::chmod((dir / "state").c_str(), 0777);
    writeBytes(folder / "A.STA", "old");
    ::chmod((folder / "A.STA").c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    const Statement statement = oneLineStatement("New");
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        if (::access(folder.c_str(), W_OK) == 0) {
            return testing::kChildSkipped;
        }
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        writeStatementFile(folder, "A.STA", statement);
        return errorOf([&] { writeStatementFile(folder, "NEW.STA", statement); });
    });
    ::chmod(folder.c_str(), 0755);
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user";
    }
    EXPECT_EQ(status, kErrorPathFileAccess);
    EXPECT_EQ(readBytes(folder / "A.STA"), statementFileBytes(statement));
    EXPECT_EQ(testing::entryNames(folder), std::vector<std::string>{"A.STA"});
    // The state folder was made for the journal, which has gone again.
    EXPECT_EQ(testing::entryNames(dir / "state" / "quentaro"), std::vector<std::string>{});
}

// In a folder with the sticky bit (a shared folder of several users) only a file's owner may
// rename over it: another user's writable file there is rewritten in place, as the old program
// saved it, instead of failing with 75.
TEST(SafeFileWrite, AnotherUsersWritableFileInAStickyFolderIsRewrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to own a file for another user";
    }
    TempDir dir;
    const fs::path folder = dir / "SHARED";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
    writeBytes(folder / "A.STA", "old");
    ::chmod((folder / "A.STA").c_str(), 0666);
    const ino_t inode = statusOf(folder / "A.STA").st_ino;
    const Statement statement = oneLineStatement("New");
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        writeStatementFile(folder, "A.STA", statement);
        writeStatementFile(folder, "NEW.STA", statement);  // a new file: by rename as ever
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(folder / "A.STA"), statementFileBytes(statement));
    const struct stat st = statusOf(folder / "A.STA");
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(readBytes(folder / "NEW.STA"), statementFileBytes(statement));
    EXPECT_EQ(testing::entryNames(folder), (std::vector<std::string>{"A.STA", "NEW.STA"}));
}

// The temporary files of programs that no longer run go at start-up; those of a running
// program, and anything else, stay.
TEST(SafeFileWrite, LeftoverTemporaryFilesOfEndedProgramsAreRemoved) {
    TempDir dir;
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    const std::string own = std::to_string(::getpid());
    for (const std::string& name : std::vector<std::string>{
             ".QUENTARO-" + dead + "-1.TMP", ".QUENTARO-" + dead + "-22.TMP",
             ".QUENTARO-" + own + "-3.TMP", ".QUENTARO-1-4.TMP", ".QUENTARO-" + dead + ".TMP",
             ".QUENTARO-x-1.TMP", "QUENTARO-" + dead + "-1.TMP", "A.STA"}) {
        writeBytes(dir / name, "x");
    }
    fs::create_directory(dir / (".QUENTARO-" + dead + "-5.TMP"));
    removeLeftoverTemporaryFiles(dir.path());
    // Process 1 always runs; a file named with our own id is left from an earlier program.
    EXPECT_EQ(testing::entryNames(dir.path()),
              (std::vector<std::string>{".QUENTARO-1-4.TMP", ".QUENTARO-" + dead + "-5.TMP",
                                        ".QUENTARO-" + dead + ".TMP", ".QUENTARO-x-1.TMP", "A.STA",
                                        "QUENTARO-" + dead + "-1.TMP"}));
    removeLeftoverTemporaryFiles(dir / "NOSUCH");  // no folder: nothing happens
}

// Whether another program could take the folder's lock now (an open of its own, as another
// process has): 0, or the errno of the refusal.
int tryLock(const fs::path& folder, int kind = LOCK_EX) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int result = ::flock(fd, kind | LOCK_NB) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

TEST(FolderLock, HoldsTheFolderUntilReleased) {
    TempDir dir;
    {
        const FolderLock lock(dir.path());
        EXPECT_EQ(tryLock(dir.path()), EWOULDBLOCK);
        {
            // Taken again by this program (the rewrite in place inside a save): the same lock.
            const FolderLock again(dir / ".", FolderLock::Wait::No);
            EXPECT_FALSE(again.busy());
        }
        EXPECT_EQ(tryLock(dir.path()), EWOULDBLOCK);
        // Another program finds it busy.
        EXPECT_EQ(testing::inChild([] { return true; },
                                   [&] {
                                       const FolderLock other(dir.path(), FolderLock::Wait::No);
                                       return other.busy() ? 1 : 0;
                                   }),
                  1);
    }
    EXPECT_EQ(tryLock(dir.path()), 0);
    const FolderLock missing(dir / "NOSUCH");  // written unlocked
    EXPECT_FALSE(missing.busy());
}

// Two programs saving into one folder at the same moment must take turns: the check for a
// save made meanwhile and the rename run under the lock, and while one program holds it no
// other may hold it too, not even in the shared way (two shared holders would both pass the
// check and both rename).
TEST(FolderLock, IsHeldByOneProgramAtATime) {
    TempDir dir;
    const FolderLock lock(dir.path());
    EXPECT_EQ(tryLock(dir.path(), LOCK_SH), EWOULDBLOCK);
    EXPECT_EQ(tryLock(dir.path(), LOCK_EX), EWOULDBLOCK);
}

// The rename that puts a statement in place runs while the folder is locked.
struct LockProbe {
    static inline fs::path folder;
    static inline int seenAtRename = -1;
    static int rename(const char* from, const char* to) {
        seenAtRename = tryLock(folder);
        return systemFileCalls().rename(from, to);
    }
};

TEST(FolderLock, AStatementSaveRenamesUnderTheLock) {
    AppHarness f;
    LockProbe::folder = f.dir.path();
    f.app.files.statementFileName = "A.STA";
    fileCalls().rename = LockProbe::rename;
    const auto changed = saveStatement(f.app);
    fileCalls() = systemFileCalls();
    EXPECT_FALSE(changed);
    EXPECT_EQ(LockProbe::seenAtRename, EWOULDBLOCK);
    EXPECT_EQ(tryLock(f.dir.path()), 0);
}

// A statement save and a setup save each put their bytes on the medium (a sync of the new
// file) before the rename replaces the old file: a crash after the rename must not leave a
// file whose bytes never reached the disk where the old one stood.
TEST(SafeFileWrite, StatementAndSetupSavesSyncTheNewFileBeforeTheRename) {
    AppHarness f;
    writeBytes(f.dir / "A.STA", "old statement");
    writeBytes(f.dir / "STATESET", defaultSetupFileBytes());
    f.app.statement = oneLineStatement("Synced Ltd");
    f.app.files.statementFileName = "A.STA";
    CallLog::calls.clear();
    fileCalls() = CallLog::table();
    saveStatement(f.app, identityOf(statusOf(f.dir / "A.STA")));
    fileCalls() = systemFileCalls();
    EXPECT_EQ(CallLog::newFileOf(f.dir / "A.STA"), "synced");
    EXPECT_EQ(readBytes(f.dir / "A.STA"), statementFileBytes(f.app.statement));

    f.app.setup.colorScheme = "2";
    f.app.setupChanges.mark(SetupField::ColorScheme);
    CallLog::calls.clear();
    fileCalls() = CallLog::table();
    saveSetupFile(f.app);
    fileCalls() = systemFileCalls();
    EXPECT_EQ(CallLog::newFileOf(f.dir / "STATESET"), "synced");
    EXPECT_NE(readBytes(f.dir / "STATESET"), defaultSetupFileBytes());
}

// The syncs of a batch fail as a test sets them: each syncfs, and each fsync of a folder.
struct FailingSyncs {
    static inline int syncfsError = 0;
    static inline int folderError = 0;
    static inline int syncfsCalls = 0;
    static inline int folderSyncs = 0;
    static bool isFolder(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    }
    static int syncfs(int fd) {
        ++syncfsCalls;
        if (syncfsError != 0) {
            errno = syncfsError;
            return -1;
        }
        return systemFileCalls().syncfs(fd);
    }
    static int fsync(int fd) {
        if (!isFolder(fd)) {
            return systemFileCalls().fsync(fd);
        }
        ++folderSyncs;
        if (folderError != 0) {
            errno = folderError;
            return -1;
        }
        return systemFileCalls().fsync(fd);
    }
    explicit FailingSyncs(int syncfsErrno, int folderErrno) {
        syncfsError = syncfsErrno;
        folderError = folderErrno;
        syncfsCalls = 0;
        folderSyncs = 0;
        fileCalls().syncfs = syncfs;
        fileCalls().fsync = fsync;
    }
    ~FailingSyncs() { fileCalls() = systemFileCalls(); }
    FailingSyncs(const FailingSyncs&) = delete;
    FailingSyncs& operator=(const FailingSyncs&) = delete;
};

// A batch whose flush or folder sync fails places nothing after it, and tries the failed sync
// never again: a second sync could report success for what the first one lost. A folder that
// cannot be synced at all (EINVAL) counts as synced.
TEST(SafeWriteBatch, NothingIsPlacedAfterAFailedSync) {
    struct Case {
        const char* name;
        int syncfsError;
        int folderError;
        int flushNumber;   // 0: the flush goes through
        bool foldersSync;  // syncFolders() after the first file
    };
    const Case cases[] = {
        {"syncfs fails", EIO, 0, 57, true},
        {"syncfs finds the disk full", ENOSPC, 0, 61, true},
        {"the folder's sync fails", 0, EIO, 0, false},
        {"the folder's sync finds the disk full", 0, ENOSPC, 0, false},
        {"the folder cannot be synced at all", 0, EINVAL, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir / "A");
        fs::create_directories(dir / "B");
        FailingSyncs syncs(c.syncfsError, c.folderError);
        SafeWriteBatch batch;
        const SafeWriteBatch::File first = batch.addReplacing(dir / "A" / "X.STA", "x");
        const SafeWriteBatch::File second = batch.addReplacing(dir / "B" / "Y.STA", "y");
        if (c.flushNumber != 0) {
            EXPECT_EQ(errorOf([&] { batch.flush(); }), c.flushNumber);
            EXPECT_EQ(errorOf([&] { batch.flush(); }), c.flushNumber);
            EXPECT_EQ(errorOf([&] { batch.place(first); }), c.flushNumber);
            EXPECT_EQ(FailingSyncs::syncfsCalls, 1);
            EXPECT_FALSE(fs::exists(dir / "A" / "X.STA"));
            EXPECT_FALSE(fs::exists(dir / "B" / "Y.STA"));
            continue;
        }
        batch.flush();
        EXPECT_TRUE(batch.place(first));
        EXPECT_EQ(batch.syncFolders(), c.foldersSync);
        EXPECT_EQ(batch.syncFolders(), c.foldersSync);
        EXPECT_EQ(FailingSyncs::folderSyncs, 1);
        if (c.foldersSync) {
            EXPECT_FALSE(batch.folderNotSynced());
            EXPECT_TRUE(batch.place(second));
            EXPECT_EQ(readBytes(dir / "B" / "Y.STA"), "y");
        } else {
            ASSERT_TRUE(batch.folderNotSynced());
            EXPECT_EQ(batch.folderNotSynced()->number, errorNumberForErrno(c.folderError));
            EXPECT_EQ(batch.folderNotSynced()->folder, dir / "A");
            EXPECT_EQ(errorOf([&] { batch.place(second); }), errorNumberForErrno(c.folderError));
            EXPECT_FALSE(fs::exists(dir / "B" / "Y.STA"));
        }
        EXPECT_EQ(readBytes(dir / "A" / "X.STA"), "x");
    }
}

}  // namespace
}  // namespace quentaro
