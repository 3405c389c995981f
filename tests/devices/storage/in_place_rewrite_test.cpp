// The in-place rewrite behind its journal: a process that dies part-way (as a kill ends it)
// leaves the old bytes, the new ones or a mixture with its journal, and the next start or a
// load of the file puts the old bytes back; a failure part-way puts them back at once. Bad
// input: a journal of a running program, of a file deleted or replaced since, of another
// user, a broken one, a state folder that cannot be made.
#include "storage/in_place_rewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "batch/close_month.h"
#include "call_log.h"
#include "files_fixture.h"
#include "injected_faults.h"
#include "model/errors.h"
#include "storage/file_calls.h"
#include "storage/safe_write.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::readBytes;
using testing::writeBytes;

// Where a rewrite in a child process ends, as a kill would end it: after `writesLeft` bytes
// written into the file (one byte a write), at its truncate, or right after it.
struct Death {
    static inline ino_t target = 0;
    static inline int writesLeft = -1;  // -1: the writes do not end it
    static inline bool atTruncate = false;
    static inline bool afterTruncate = false;
    static inline int waitFd = -1;  // >= 0: at the truncate, wait until this pipe is closed

    static bool isTarget(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && st.st_ino == target;
    }
    static ssize_t write(int fd, const void* data, std::size_t size) {
        if (isTarget(fd) && writesLeft >= 0) {
            if (writesLeft-- == 0) {
                ::_exit(0);
            }
            size = 1;
        }
        return systemFileCalls().write(fd, data, size);
    }
    static int ftruncate(int fd, off_t length) {
        if (atTruncate) {
            ::_exit(0);
        }
        if (waitFd >= 0) {
            char c;
            while (::read(waitFd, &c, 1) > 0) {
            }
        }
        const int result = FileCalls::systemFtruncate(fd, length);
        if (afterTruncate) {
            ::_exit(0);
        }
        return result;
    }
    static void putInPlace() {
        fileCalls().write = write;
        fileCalls().ftruncate = ftruncate;
    }
};

std::string statementBytes(const std::string& customer, int lines) {
    Statement s = testing::oneLineStatement(customer);
    s.lineCount = lines;
    for (int i = 1; i <= lines; ++i) {
        s.lines[i] = {"03/01/89", std::to_string(i), "Nails", 2.5 * i, 0, 0};
    }
    return statementFileBytes(s);
}

// The old statement is longer than the new one, so that a rewrite cut short before the truncate
// leaves a mixture of both.
const std::string kOld = statementBytes("Old Customer", 9);
const std::string kNew = statementBytes("New", 2);

std::vector<std::string> journals(const fs::path& folder) {
    std::vector<std::string> found;
    if (!fs::exists(folder)) {
        return found;
    }
    for (const std::string& name : testing::entryNames(folder)) {
        if (name.ends_with(".JNL")) {
            found.push_back(name);
        }
    }
    return found;
}

class InPlaceRewrite : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        writeBytes(file, kOld);
        fs::create_hard_link(file, dir / "LINK.STA");
        Death::target = inodeOf(file);
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }
    static ino_t inodeOf(const fs::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }
    // The rewrite in a child that dies as `plan` sets the Death fields; 0 when it died, 1 when it
    // finished.
    int rewriteThatDies(
        const std::function<void()>& plan, const std::function<bool()>& as = [] { return true; }) {
        return testing::inChild(as, [&] {
            plan();
            Death::putInPlace();
            rewriteInPlace(file, kNew);
            return 1;
        });
    }

    TempDir dir;
    const fs::path file = dir / "A.STA";
};

TEST_F(InPlaceRewrite, AFinishedRewriteLeavesTheNewBytesAndNoJournal) {
    const struct stat written = rewriteInPlace(file, kNew);
    EXPECT_EQ(readBytes(file), kNew);
    EXPECT_EQ(readBytes(dir / "LINK.STA"), kNew);
    EXPECT_EQ(written.st_ino, inodeOf(file));
    EXPECT_EQ(written.st_size, off_t(kNew.size()));
    EXPECT_EQ(testing::entryNames(dir.path()), (std::vector<std::string>{"A.STA", "LINK.STA"}));
}

// A kill at every moment of the rewrite: the file is the old bytes, the new ones or a mixture,
// and the next start puts the old bytes back where it is neither.
// The file's new bytes are written, cut to their length and synced, and the file closed, all
// while the journal stands: a crash before the file's sync leaves the journal that puts the old
// bytes back. Only then does the journal go.
TEST_F(InPlaceRewrite, TheFileIsWrittenCutAndSyncedBeforeTheJournalGoes) {
    const ino_t target = inodeOf(file);
    std::vector<std::string> onTheFile;  // each call on the file, with "+" while a journal stands
    testing::CallLog::calls.clear();
    testing::CallLog::onCall = [&](const testing::CallLog::Call& call) {
        struct stat st {};
        if (call.fd < 0 || ::fstat(call.fd, &st) != 0 || st.st_ino != target) {
            return;
        }
        const std::string entry = call.name + (journals(dir.path()).empty() ? "" : "+");
        // The writes of one kind in a row count once.
        if (call.name != "write" || onTheFile.empty() || onTheFile.back() != entry) {
            onTheFile.push_back(entry);
        }
    };
    fileCalls() = testing::CallLog::table();
    rewriteInPlace(file, kNew);
    fileCalls() = systemFileCalls();
    testing::CallLog::onCall = nullptr;
    EXPECT_EQ(onTheFile,
              (std::vector<std::string>{"open", "write+", "ftruncate+", "fsync+", "close+"}));
    EXPECT_TRUE(journals(dir.path()).empty());
    EXPECT_EQ(readBytes(file), kNew);
}

TEST_F(InPlaceRewrite, AKillAtAnyMomentLeavesTheOldOrTheNewFileAfterTheNextStart) {
    struct Case {
        const char* what;
        std::function<void()> plan;
        std::string after;  // the file once the start has swept
    };
    std::vector<Case> cases;
    for (int k : {0, 1, int(kNew.size()) / 2, int(kNew.size()) - 1}) {
        cases.push_back({"after some bytes of the rewrite", [k] { Death::writesLeft = k; }, kOld});
    }
    cases.push_back({"at the truncate", [] { Death::atTruncate = true; }, kOld});
    cases.push_back({"after the truncate", [] { Death::afterTruncate = true; }, kNew});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, kOld);
        ASSERT_EQ(rewriteThatDies(c.plan), 0);
        const std::string left = readBytes(file);
        EXPECT_TRUE(left == kOld || left == kNew || left.size() == kOld.size());
        EXPECT_EQ(journals(dir.path()).size(), 1u);
        recoverInterruptedRewrites(dir.path());
        EXPECT_EQ(readBytes(file), c.after);
        EXPECT_EQ(readBytes(dir / "LINK.STA"), c.after);
        EXPECT_EQ(testing::entryNames(dir.path()), (std::vector<std::string>{"A.STA", "LINK.STA"}));
    }
}

// The journal stands beside the file in a folder the start does not sweep: the load of the
// file finds it and puts the old statement back before it reads.
TEST_F(InPlaceRewrite, ALoadOfTheFileRecoversItFirst) {
    fs::create_directory(dir / "SUB");
    fs::rename(file, dir / "SUB" / "A.STA");
    fs::remove(dir / "LINK.STA");
    fs::create_hard_link(dir / "SUB" / "A.STA", dir / "SUB" / "LINK.STA");
    const fs::path moved = dir / "SUB" / "A.STA";
    ASSERT_EQ(testing::inChild([] { return true; },
                               [&] {
                                   Death::atTruncate = true;
                                   Death::putInPlace();
                                   rewriteInPlace(moved, kNew);
                                   return 1;
                               }),
              0);
    ASSERT_NE(readBytes(moved), kOld);
    ASSERT_EQ(journals(dir / "SUB").size(), 1u);

    AppHarness harness;
    harness.app.workDir = dir.path();
    harness.app.files.statementFileName = "sub/a.sta";
    loadStatement(harness.app);
    EXPECT_EQ(harness.app.statement.customerName, "Old Customer");
    EXPECT_EQ(readBytes(moved), kOld);
    EXPECT_TRUE(journals(dir / "SUB").empty());
}

// The month's close rewrites statements: it first puts back what a killed rewrite left, so
// that neither the archive nor the closed statement is made of a mixture of two statements.
TEST_F(InPlaceRewrite, TheCloseOfTheMonthRecoversTheFolderFirst) {
    ASSERT_EQ(rewriteThatDies([] { Death::atTruncate = true; }), 0);
    ASSERT_NE(readBytes(file), kOld);
    std::ostringstream out;
    std::ostringstream errors;
    FakeClock clock;
    CloseMonthOptions options;
    options.files = {"A.STA"};
    options.archive = "ARCHIVE";
    EXPECT_EQ(runCloseMonth(options, clock, dir.path(), out, errors), 0) << errors.str();
    EXPECT_EQ(readBytes(dir / "ARCHIVE" / "A.STA"), kOld);
    Statement closed;
    readStatementBytes(readBytes(file), closed);
    EXPECT_EQ(closed.customerName, "Old Customer");
    EXPECT_EQ(closed.lineCount, 0);
    EXPECT_TRUE(journals(dir.path()).empty());
}

// A journal of a program that still runs is its rewrite under way: the start leaves it and the
// file alone, and a load waits for the rewrite to end before it reads.
TEST_F(InPlaceRewrite, AJournalOfARunningProgramIsLeftAlone) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[1]);
        Death::waitFd = pipeFds[0];
        Death::putInPlace();
        const FolderLock lock(dir.path());  // as the save holds it
        rewriteInPlace(file, kNew);
        ::_exit(1);
    }
    ::close(pipeFds[0]);
    // The child is at its truncate once its journal stands and the file holds the new bytes.
    for (int i = 0; i < 20000 && (journals(dir.path()).empty() ||
                                  readBytes(file).substr(0, kNew.size()) != kNew);
         ++i) {
        ::usleep(1000);
    }
    ASSERT_EQ(journals(dir.path()).size(), 1u);
    const std::string midway = readBytes(file);
    recoverInterruptedRewrites(dir.path());
    EXPECT_EQ(readBytes(file), midway);
    EXPECT_EQ(journals(dir.path()).size(), 1u);

    AppHarness harness;
    harness.app.workDir = dir.path();
    harness.app.files.statementFileName = "A.STA";
    ::close(pipeFds[1]);  // the child goes on: the load waits for its lock
    loadStatement(harness.app);
    EXPECT_EQ(harness.app.statement.customerName, "New");
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(journals(dir.path()).empty());
}

// A journal whose file has been deleted, replaced by another file or a link, or written whole
// by someone else since: the file that stands there now is left as it is, and the journal goes.
TEST_F(InPlaceRewrite, AJournalOfAFileDeletedOrReplacedSinceOnlyGoes) {
    struct Case {
        const char* what;
        std::function<void()> since;
        std::string expected;  // empty: no file
    };
    const std::string other = statementBytes("Someone Else", 4);
    const Case cases[] = {
        {"deleted",
         [&] {
             fs::remove(file);
             fs::remove(dir / "LINK.STA");
         },
         ""},
        {"replaced by another file",
         [&] {
             writeBytes(dir / "NEW.TMP", other);
             fs::rename(dir / "NEW.TMP", file);
         },
         other},
        {"replaced by a link",
         [&] {
             writeBytes(dir / "ELSE.STA", other);
             fs::remove(file);
             fs::create_symlink("ELSE.STA", file);
         },
         other},
        {"written since", [&] { writeBytes(file, other); }, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : testing::entryNames(dir.path())) {
            fs::remove_all(dir / name);
        }
        writeBytes(file, kOld);
        fs::create_hard_link(file, dir / "LINK.STA");
        Death::target = inodeOf(file);
        ASSERT_EQ(rewriteThatDies([] { Death::atTruncate = true; }), 0);
        c.since();
        recoverInterruptedRewrites(dir.path());
        EXPECT_TRUE(journals(dir.path()).empty());
        if (c.expected.empty()) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(readBytes(file), c.expected);
        }
    }
}

// A broken journal of a program that ended (it cannot come from a rewrite: a journal is put in
// place whole) goes; one of another user is never acted on, since it could make this program
// write what that user chose into a file this one may write.
TEST_F(InPlaceRewrite, BrokenJournalsGoAndOtherUsersJournalsStay) {
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const std::string broken = ".QUENTARO-" + std::to_string(ended) + "-1.JNL";
    writeBytes(dir / broken, "QUENTARO JOURNAL 1 1 2 3\n");
    recoverInterruptedRewrites(dir.path());
    EXPECT_FALSE(fs::exists(dir / broken));
    EXPECT_EQ(readBytes(file), kOld);

    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to be another user";
    }
    const fs::path shared = dir / "SHARED";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 0777);
    writeBytes(shared / "B.STA", kOld);
    ASSERT_EQ(::chown((shared / "B.STA").c_str(), 65534, 65534), 0);
    fs::create_hard_link(shared / "B.STA", shared / "LINK.STA");
    Death::target = inodeOf(shared / "B.STA");
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        Death::atTruncate = true;
        Death::putInPlace();
        rewriteInPlace(shared / "B.STA", kNew);
        return 1;
    });
    ASSERT_EQ(status, 0);
    const std::string mixed = readBytes(shared / "B.STA");
    ASSERT_NE(mixed, kOld);
    recoverInterruptedRewrites(shared);  // as root: not root's journal
    EXPECT_EQ(readBytes(shared / "B.STA"), mixed);
    EXPECT_EQ(journals(shared).size(), 1u);
    // Its own user's next start puts the old bytes back.
    EXPECT_EQ(testing::inChild(testing::becomeUnprivileged,
                               [&] {
                                   recoverInterruptedRewrites(shared);
                                   return 0;
                               }),
              0);
    EXPECT_EQ(readBytes(shared / "B.STA"), kOld);
    EXPECT_TRUE(journals(shared).empty());
}

// In a folder the user may not write the journal goes to the state folder, which the start
// sweeps; a state folder that cannot be made refuses the save before the file is touched.
TEST_F(InPlaceRewrite, InAFolderTheUserMayNotWriteTheJournalIsInTheStateFolder) {
    const fs::path locked = dir / "LOCKED";
    fs::create_directory(locked);
    writeBytes(locked / "A.STA", kOld);
    ::chmod((locked / "A.STA").c_str(), 0666);
    ::chmod(locked.c_str(), 0555);
    fs::create_directory(dir / "state");
    // As root the child runs as user 65534, who makes its journal folder there.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir / "state").c_str(), 65534, 65534), 0);
    }
    Death::target = inodeOf(locked / "A.STA");
    auto unprivileged = [&] {
        return testing::becomeUnprivileged() && ::access(locked.c_str(), W_OK) != 0;
    };
    const int status = testing::inChild(unprivileged, [&] {
        Death::atTruncate = true;
        Death::putInPlace();
        rewriteInPlace(locked / "A.STA", kNew);
        return 1;
    });
    if (status == testing::kChildSkipped) {
        ::chmod(locked.c_str(), 0755);
        GTEST_SKIP() << "no unprivileged user";
    }
    ASSERT_EQ(status, 0);
    EXPECT_NE(readBytes(locked / "A.STA"), kOld);
    EXPECT_EQ(journals(dir / "state" / "quentaro").size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "state" / "quentaro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(testing::inChild(unprivileged,
                               [&] {
                                   recoverInterruptedRewrites(dir / "ELSEWHERE");
                                   return 0;
                               }),
              0);
    EXPECT_EQ(readBytes(locked / "A.STA"), kOld);
    EXPECT_TRUE(journals(dir / "state" / "quentaro").empty());

    // A plain file where the state folder would be: error 76, the file untouched.
    writeBytes(dir / "NOT-A-FOLDER", "x");
    const int refused = testing::inChild(unprivileged, [&] {
        ::setenv("XDG_STATE_HOME", (dir / "NOT-A-FOLDER").c_str(), 1);
        return errorOf([&] { rewriteInPlace(locked / "A.STA", kNew); });
    });
    EXPECT_EQ(refused, kErrorPathNotFound);
    EXPECT_EQ(readBytes(locked / "A.STA"), kOld);
    ::chmod(locked.c_str(), 0755);
}

// A failure at any call of the rewrite, with each errno of a failing medium: the error number,
// the old bytes put back at once, no journal left; a journal whose name could not be synced in
// its folder is no guard, and the file is not touched.
TEST_F(InPlaceRewrite, AFailureAtAnyCallPutsTheOldBytesBack) {
    std::vector<const char*> cleanCalls;
    {
        testing::InjectedFaults clean({0, 0, 64});
        rewriteInPlace(file, kNew);
        cleanCalls = clean.calls();
    }
    ASSERT_EQ(readBytes(file), kNew);
    int failures = 0;
    for (int n = 1; n <= int(cleanCalls.size()); ++n) {
        for (const int error : {ENOSPC, EIO}) {
            SCOPED_TRACE(std::string("call ") + std::to_string(n) + " (" + cleanCalls[n - 1] + ")");
            writeBytes(file, kOld);
            int number = 0;
            {
                testing::InjectedFaults faults({n, error, 64});
                number = errorOf([&] { rewriteInPlace(file, kNew); });
            }
            const std::string left = readBytes(file);
            if (number != 0) {
                EXPECT_EQ(number, errorNumberForErrno(error));
                EXPECT_EQ(left, kOld);
                ++failures;
            } else {
                // Only the close of the journal folder's descriptor, once it is synced, is no
                // failure: every sync, of the journal, its folder and the file, is told.
                EXPECT_EQ(left, kNew);
                EXPECT_TRUE(n >= 3 && std::string(cleanCalls[n - 1]) == "close" &&
                            std::string(cleanCalls[n - 2]) == "fsync" &&
                            std::string(cleanCalls[n - 3]) == "open")
                    << "a failure reported as success";
            }
            EXPECT_EQ(readBytes(dir / "LINK.STA"), left);
            EXPECT_EQ(testing::entryNames(dir.path()),
                      (std::vector<std::string>{"A.STA", "LINK.STA"}));
        }
    }
    EXPECT_GT(failures, int(cleanCalls.size()));
    RecordProperty("rounds", 2 * int(cleanCalls.size()));
    std::printf("in-place rewrite: %d injected faults over %d calls\n", 2 * int(cleanCalls.size()),
                int(cleanCalls.size()));
}

}  // namespace
}  // namespace quentaro
