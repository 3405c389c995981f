// What the summary and the export read, and that they write nothing: every file call is seen.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "batch/summary_fixture.h"
#include "storage/file_calls.h"
#include "storage/file_reads.h"

namespace quentaro::testing {
namespace {

// Puts recording calls in place for its lifetime: the names opened, the calls that write, and
// a hook after every read.
class RecordedCalls {
  public:
    RecordedCalls() {
        state() = State{};
        fileCalls() = FileCalls{
            open,  read, write, fsync, systemFileCalls().close, rename, systemFileCalls().ftruncate,
            syncfs};
    }
    ~RecordedCalls() { fileCalls() = systemFileCalls(); }
    RecordedCalls(const RecordedCalls&) = delete;
    RecordedCalls& operator=(const RecordedCalls&) = delete;

    const std::vector<std::string>& opened() const { return state().opened; }
    int writingCalls() const { return state().writingCalls; }
    // Called after each read of the named file with the bytes it gave.
    void afterRead(const std::string& name, std::function<void(ssize_t)> hook) {
        state().hookName = name;
        state().hook = std::move(hook);
    }
    // The n-th read of any file fails with the errno.
    void failRead(int n, int error) {
        state().failReadAt = n;
        state().readError = error;
    }

  private:
    struct State {
        std::vector<std::string> opened;
        std::map<int, std::string> names;
        int writingCalls = 0;
        int reads = 0;
        int failReadAt = 0;
        int readError = 0;
        std::string hookName;
        std::function<void(ssize_t)> hook;
    };
    static State& state() {
        static State s;
        return s;
    }
    static int open(const char* path, int flags, mode_t mode) {
        const std::string name = fs::path(path).filename();
        state().opened.push_back(name);
        if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0) {
            ++state().writingCalls;
        }
        const int fd = systemFileCalls().open(path, flags, mode);
        state().names[fd] = name;
        return fd;
    }
    static ssize_t read(int fd, void* data, std::size_t size) {
        if (++state().reads == state().failReadAt) {
            errno = state().readError;
            return -1;
        }
        const ssize_t got = systemFileCalls().read(fd, data, size);
        if (state().hook && state().names[fd] == state().hookName) {
            state().hook(got);
        }
        return got;
    }
    static ssize_t write(int fd, const void* data, std::size_t size) {
        ++state().writingCalls;
        return systemFileCalls().write(fd, data, size);
    }
    static int fsync(int fd) {
        ++state().writingCalls;
        return systemFileCalls().fsync(fd);
    }
    static int rename(const char* from, const char* to) {
        ++state().writingCalls;
        return systemFileCalls().rename(from, to);
    }
    static int syncfs(int fd) {
        ++state().writingCalls;
        return systemFileCalls().syncfs(fd);
    }
};

// Sets a file's modification time to a day long past, as for a statement saved last month.
void makeOld(const fs::path& path) {
    const struct timespec times[2] = {{604800000, 0}, {604800000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(SummaryFolder, ReadsEachStatementOnceAndNeverTheHiddenProtectedOrTemporaryFiles) {
    // Every plain file is read once to see whether it is a statement file.
    const std::vector<std::string> statements{
        "ACME.STA",  "BAD.STA",  "BAKER.STA", "BIG.STA",  "COLE.STA",  "CUT.STA", "DELTA.STA",
        "EMPTY.STA", "FULL.STA", "HUGE.STA",  "LOGO.PNG", "MARCH.CSV", "OUT.PRN", "notes.txt"};
    SummaryOptions csv;
    csv.csv = true;
    const std::vector<std::function<int()>> runs{
        [&] { return summary({}); }, [&] { return summary(csv); }, [&] { return exportLines({}); }};
    for (const auto& run : runs) {
        RecordedCalls calls;
        EXPECT_EQ(run(), 2);
        EXPECT_EQ(calls.opened(), statements);
        EXPECT_EQ(calls.writingCalls(), 0);
    }
}

TEST_F(SummaryFolder, WritesNothing) {
    fs::permissions(dir / "DELTA.STA", fs::perms::owner_read | fs::perms::group_read);
    ::mkfifo((dir / "PIPE.STA").c_str(), 0644);
    fs::create_symlink("NOWHERE.STA", dir / "LOST.STA");
    const auto before = folderState(dir.path());
    SummaryOptions typed;
    typed.files = {"ACME.STA", "MISSING.STA", "OLD", "new.sta"};
    {
        RecordedCalls calls;
        summary({});
        summary(typed);
        typed.csv = true;
        summary(typed);
        exportLines({});
        exportLines(typed.files);
        EXPECT_EQ(calls.writingCalls(), 0);
        // A pipe and a link that leads nowhere are no plain files: the folder has them unread.
        for (const std::string& name : calls.opened()) {
            EXPECT_NE(name, "PIPE.STA");
            EXPECT_NE(name, "LOST.STA");
        }
    }
    EXPECT_EQ(folderState(dir.path()), before);
}

// A file of the folder far larger than any statement (a backup of 64 MiB) is looked at by its
// first bytes alone and passed over; a statement with megabytes of printed bytes after it is
// still read whole and summed.
TEST_F(SummaryFolder, AFileFarLargerThanAStatementIsLookedAtByItsFirstBytesAlone) {
    {
        const int fd = ::open((dir / "BACKUP.ZIP").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 20), 0);
        ::close(fd);
    }
    writeBytes(dir / "PRINTED.STA",
               statementFileBytes(statementOf("PRINTED", 5, {{"03/30/89", 1}})) +
                   std::string(2 * kStatementFileStart, 'x'));
    ssize_t backupRead = 0;
    {
        RecordedCalls calls;
        calls.afterRead("BACKUP.ZIP",
                        [&](ssize_t got) { backupRead += std::max<ssize_t>(got, 0); });
        EXPECT_EQ(summary({}), 2);  // BIG.STA does not load
    }
    EXPECT_LE(backupRead, ssize_t(kStatementFileStart));
    const std::string table = out.str();
    EXPECT_NE(table.find("\n7 files of the folder are not statements and were passed over.\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("PRINTED.STA   PRINTED"), std::string::npos) << table;
}

// A save of this program renames a new file into place, so the open file is whole; another
// program may write the file in place while it is read.
TEST_F(SummaryFolder, FileWrittenWhileItIsReadIsReadAgainWhole) {
    const std::string newer =
        statementFileBytes(statementOf("NEWER SUPPLY CO", 1000, {{"03/30/89", 1}}));
    const std::string older =
        statementFileBytes(statementOf("OLDER SUPPLY CO", 1000, {{"03/30/89", 2}}));
    ASSERT_EQ(newer.size(), older.size());
    writeBytes(dir / "ACME.STA", older);
    makeOld(dir / "ACME.STA");
    RecordedCalls calls;
    int reads = 0;
    calls.afterRead("ACME.STA", [&](ssize_t got) {
        if (++reads == 1 && got > 0) {
            // The other program rewrites the file after the first block was read.
            const int fd = ::open((dir / "ACME.STA").c_str(), O_WRONLY);
            ASSERT_EQ(::pwrite(fd, newer.data(), newer.size(), 0), ssize_t(newer.size()));
            ::close(fd);
        }
    });
    SummaryOptions options;
    options.csv = true;
    options.files = {"ACME.STA"};
    EXPECT_EQ(summary(options), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_NE(out.str().find("\"ACME.STA\",\"NEWER SUPPLY CO\",1,\"03/30/89\",1001.00"),
              std::string::npos)
        << out.str();
    EXPECT_GT(reads, 2);
}

// A save that renames a new file into place while the old one is read: the old one is read
// whole, the new one is there for the next run.
TEST_F(SummaryFolder, FileReplacedWhileItIsReadIsReadWholeAsItWas) {
    RecordedCalls calls;
    bool saved = false;
    calls.afterRead("ACME.STA", [&](ssize_t) {
        if (!saved) {
            saved = true;
            save("ACME.STA", statementOf("ACME UNDER NEW OWNERS", 1, {}));
        }
    });
    SummaryOptions options;
    options.csv = true;
    options.files = {"ACME.STA"};
    EXPECT_EQ(summary(options), 0);
    EXPECT_NE(out.str().find("\"ACME.STA\",\"ACME SUPPLY CO.\",5,\"03/20/89\",580.00"),
              std::string::npos);
    EXPECT_EQ(summary(options), 0);
    EXPECT_NE(out.str().find("\"ACME.STA\",\"ACME UNDER NEW OWNERS\",0,\"\",1.00"),
              std::string::npos);
}

TEST_F(SummaryFolder, FileThatKeepsChangingIsNamedAndSkipped) {
    RecordedCalls calls;
    // One byte more after the first block of every attempt (the byte itself comes as a block
    // of one).
    calls.afterRead("ACME.STA", [&](ssize_t got) {
        if (got > 1) {
            const int fd = ::open((dir / "ACME.STA").c_str(), O_WRONLY | O_APPEND);
            ASSERT_EQ(::write(fd, " ", 1), 1);
            ::close(fd);
        }
    });
    SummaryOptions options;
    options.csv = true;
    options.files = {"ACME.STA", "DELTA.STA"};
    EXPECT_EQ(summary(options), 2);
    EXPECT_EQ(errors.str(), "quentaro: ACME.STA: changed while it was read\n");
    EXPECT_EQ(out.str().find("ACME"), std::string::npos);
    EXPECT_NE(out.str().find("\"DELTA.STA\""), std::string::npos);
    EXPECT_EQ(exportLines({"ACME.STA"}), 2);
    EXPECT_EQ(errors.str(), "quentaro: ACME.STA: changed while it was read\n");
}

TEST_F(SummaryFolder, ReadFailureGivesItsNumber) {
    struct Case {
        int error;
        const char* message;
    };
    const Case cases[] = {{EIO, "quentaro: ACME.STA: input/output error (error 57)\n"},
                          {EACCES, "quentaro: ACME.STA: permission denied (error 75)\n"}};
    for (const Case& c : cases) {
        RecordedCalls calls;
        calls.failRead(1, c.error);
        SummaryOptions options;
        options.files = {"ACME.STA", "DELTA.STA"};
        options.csv = true;
        EXPECT_EQ(summary(options), 2);
        EXPECT_EQ(errors.str(), c.message);
        EXPECT_NE(out.str().find("\"DELTA.STA\""), std::string::npos);
    }
}

// A pipe named on the command line is read as it comes; one without a writer is empty.
// A pipe (with or without a writer) or a terminal is refused with 75 as the load refuses it,
// never waited on.
TEST_F(SummaryFolder, NamesThatAreNotPlainFilesAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir / "PIPE.STA").c_str(), 0644), 0);
    const int writer = ::open((dir / "PIPE.STA").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    SummaryOptions options;
    options.files = {"PIPE.STA", "/dev/null"};
    EXPECT_EQ(summary(options), 2);
    EXPECT_EQ(errors.str(),
              "quentaro: PIPE.STA: not a plain file (error 75)\n"
              "quentaro: /dev/null: not a plain file (error 75)\n");
    ::close(writer);
}

// `quentaro --summary --csv > MARCH.CSV` in the working folder: the shell makes the file
// before the program lists the folder; the program never reads its own output.
TEST_F(SummaryFolder, TheFileOfStandardOutputIsNeverRead) {
    std::cout.flush();
    const int saved = ::dup(STDOUT_FILENO);
    const int output = ::open((dir / "APRIL.CSV").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(output, 0);
    ::dup2(output, STDOUT_FILENO);
    ::close(output);
    std::vector<std::string> opened;
    std::string table;
    std::string typedErrors;
    {
        RecordedCalls calls;
        summary({});
        table = out.str();
        SummaryOptions typed;
        typed.files = {"april.csv", "DELTA.STA"};
        summary(typed);
        typedErrors = errors.str();
        opened = calls.opened();
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "APRIL.CSV"), 0);
    EXPECT_NE(table.find("\n6 files of the folder are not statements and were passed over.\n"),
              std::string::npos)
        << table;
    EXPECT_EQ(typedErrors, "quentaro: april.csv: this run's own output; not read\n");
}

}  // namespace
}  // namespace quentaro::testing
