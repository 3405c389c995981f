// Every command without a screen ends, on anything thrown, through one place: its message and
// status 1 (out of memory as error 7), its files as a kill at that moment would leave them.
// The throw comes through the file-call seam, at the first call of a kind.
#include "app/batch_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.h"
#include "devices/storage/files_fixture.h"
#include "devices/storage/injected_faults.h"
#include "storage/file_calls.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/temp_dir.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

// The file calls as the system makes them, but the first call of one kind throws instead.
class ThrowingCalls {
  public:
    enum class Throw { RuntimeError, OutOfMemory };
    ThrowingCalls(std::string call, Throw what) {
        state() = {std::move(call), what, false};
        FileCalls calls = systemFileCalls();
        calls.open = [](const char* path, int flags, mode_t mode) {
            throwAt("open");
            return systemFileCalls().open(path, flags, mode);
        };
        calls.write = [](int fd, const void* data, std::size_t size) {
            throwAt("write");
            return systemFileCalls().write(fd, data, size);
        };
        calls.rename = [](const char* from, const char* to) {
            throwAt("rename");
            return systemFileCalls().rename(from, to);
        };
        fileCalls() = calls;
    }
    ~ThrowingCalls() { fileCalls() = systemFileCalls(); }
    ThrowingCalls(const ThrowingCalls&) = delete;
    ThrowingCalls& operator=(const ThrowingCalls&) = delete;

    bool thrown() const { return state().thrown; }

  private:
    struct State {
        std::string call;
        Throw what = Throw::RuntimeError;
        bool thrown = false;
    };
    static State& state() {
        static State s;
        return s;
    }
    static void throwAt(const char* call) {
        State& s = state();
        if (s.thrown || s.call != call) {
            return;
        }
        s.thrown = true;
        if (s.what == Throw::OutOfMemory) {
            throw std::bad_alloc();
        }
        throw std::runtime_error("injected at the first " + s.call);
    }
};

// Every file below the folder with its bytes (a folder as "/").
std::map<std::string, std::string> folderState(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        files[name] = entry.is_directory() ? "/" : readBytes(entry.path());
    }
    return files;
}

class OnePlaceTest : public ::testing::Test {
  protected:
    OnePlaceTest() {
        writeBytes(dir / kSetupFileName, defaultSetupFileBytes());
        Statement acme;
        acme.customerName = "ACME SUPPLY CO.";
        acme.listMode = "L";
        acme.maxLines = kMaxLines;
        acme.lineCount = 1;
        acme.lines[1] = {"03/01/89", "A1", "WIDGETS", 80, 0, 0};
        writeStatementFile(dir.path(), "ACME.STA", acme);
        writeBytes(dir / "EMAIL.CSV", "File,Email\r\nACME.STA,ap@acme.example.com\r\n");
        writeBytes(dir / "LINES.CSV",
                   "File,Date,Invoice,Description,Charge,Credit\r\n"
                   "ACME.STA,03/02/89,A2,BOLTS,5,\r\n");
    }

    int run(const std::vector<std::string>& args) {
        out.str("");
        errors.str("");
        std::ostringstream usage;
        const std::optional<Options> options = parseOptions(args, usage);
        EXPECT_TRUE(options) << usage.str();
        return options ? runBatchCommand(*options, dir.path(), out, errors) : -1;
    }

    TempDir dir;
    std::ostringstream out;
    std::ostringstream errors;
};

// Each command, and whether its first file call reads a statement (where out of memory is that
// statement's error 7 and the run goes on, as a failed read of it would) or comes before any.
const struct {
    std::vector<std::string> args;
    bool firstReadsAStatement;
} kCommands[] = {
    {{"--print", "ACME.STA", "--printer", "PRINT.PRN"}, false},
    {{"--print", "ACME.STA", "--printer", "out.pdf"}, false},
    {{"--summary", "--as-of", "03/31/89"}, true},
    {{"--export"}, true},
    {{"--close-month", "--as-of", "03/31/89"}, true},
    {{"--import", "LINES.CSV"}, false},
    {{"--mail", "ACME.STA", "--from", "billing@example.com", "--outbox", "out"}, false},
    {{"--mail", "ACME.STA", "--from", "billing@example.com", "--sendmail", "cat >/dev/null"},
     false},
};

// Thrown at a command's first file call, before it has changed anything: its message, status 1,
// and the folder as it was.
TEST_F(OnePlaceTest, AnythingThrownEndsEachCommandWithItsMessageAndStatusOne) {
    const auto before = folderState(dir.path());
    for (const auto& command : kCommands) {
        SCOPED_TRACE(::testing::PrintToString(command.args));
        for (const auto what :
             {ThrowingCalls::Throw::RuntimeError, ThrowingCalls::Throw::OutOfMemory}) {
            int status = 0;
            {
                const ThrowingCalls throwing("open", what);
                status = run(command.args);
                EXPECT_TRUE(throwing.thrown());
            }
            if (what == ThrowingCalls::Throw::RuntimeError) {
                EXPECT_EQ(status, 1);
                EXPECT_EQ(errors.str(), "quentaro: internal error: injected at the first open\n");
            } else if (command.firstReadsAStatement) {
                EXPECT_EQ(status, 2);
                EXPECT_EQ(errors.str(), "quentaro: ACME.STA: out of memory (error 7)\n");
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_EQ(errors.str(), "quentaro: out of memory (error 7)\n");
            }
            EXPECT_EQ(folderState(dir.path()), before);
        }
    }
}

// Thrown part-way, after the command has written new files: what stands stays, what was to
// come stays as it was, and no temporary file is left; the command run again does its work.
TEST_F(OnePlaceTest, AThrowPartWayLeavesTheFilesAsAKillWouldWithoutItsTemporaryFiles) {
    const struct {
        std::vector<std::string> command;
        const char* call;
    } cases[] = {
        {{"--close-month", "--as-of", "03/31/89"}, "rename"},
        {{"--import", "LINES.CSV"}, "rename"},
        {{"--mail", "ACME.STA", "--from", "billing@example.com", "--outbox", "out"}, "write"},
        {{"--print", "ACME.STA", "--printer", "out.pdf"}, "write"},
    };
    const std::string acme = readBytes(dir / "ACME.STA");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.command));
        int status = 0;
        {
            const ThrowingCalls throwing(c.call, ThrowingCalls::Throw::RuntimeError);
            status = run(c.command);
            EXPECT_TRUE(throwing.thrown());
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors.str(),
                  std::string("quentaro: internal error: injected at the first ") + c.call + "\n");
        EXPECT_EQ(readBytes(dir / "ACME.STA"), acme);
        for (const auto& [name, bytes] : folderState(dir.path())) {
            EXPECT_EQ(fs::path(name).filename().string().find(".QUENTARO-"), std::string::npos)
                << name;
        }
        EXPECT_EQ(run(c.command), 0) << errors.str();
        writeBytes(dir / "ACME.STA", acme);
    }
}

// The documents' folder synced once at the end of --print: a failure says that the documents
// made may not survive a power cut, with status 1.
TEST_F(OnePlaceTest, APdfFolderThatCannotBeSyncedEndsThePrintWithStatusOne) {
    fs::create_directory(dir / "pdf");
    int status = 0;
    {
        const testing::FailedSync failing(dir / "pdf", 1, EIO);
        status = run({"--print", "ACME.STA", "--printer", (dir / "pdf" / "A.pdf").string()});
        EXPECT_TRUE(failing.injected());
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.str(),
              "quentaro: pdf: input/output error (error 57)\n"
              "quentaro: the documents made in pdf may not survive a power cut\n");
    EXPECT_EQ(out.str(), "pdf/A-0001.pdf\n");
    EXPECT_TRUE(fs::exists(dir / "pdf" / "A-0001.pdf"));
}

}  // namespace
}  // namespace quentaro
