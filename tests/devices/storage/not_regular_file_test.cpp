// Names that stand for a FIFO, a socket or a device: never waited on, never read as data,
// refused like a folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

#include "files_fixture.h"
#include "model/errors.h"
#include "storage/directory.h"
#include "storage/statement_file.h"

namespace quentaro::testing {
namespace {

class NotARegularFile : public ::testing::Test {
  protected:
    NotARegularFile() {
        EXPECT_EQ(::mkfifo((dir / "PIPE.STA").c_str(), 0600), 0);
        EXPECT_EQ(::mkdir((dir / "FOLDER.STA").c_str(), 0700), 0);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir / "SOCKET.STA").string();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~NotARegularFile() override { ::close(socket_); }

    TempDir dir;
    int socket_ = -1;
};

TEST_F(NotARegularFile, ALoadIsRefusedWithoutWaiting) {
    const char* names[] = {"pipe.sta", "PIPE.STA",  "socket.sta", "folder.sta",
                           "/dev/tty", "/dev/null", "/dev/zero"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Statement statement;
        statement.customerName = "UNCHANGED";
        EXPECT_EQ(errorOf([&] { readStatementFile(dir.path(), name, statement); }),
                  kErrorPathFileAccess);
        EXPECT_EQ(statement.customerName, "UNCHANGED");
    }
}

TEST_F(NotARegularFile, ASaveIsRefusedAndTheNameKeepsWhatItIs) {
    Statement statement;
    statement.customerName = "JOHN Q. PUBLIC";
    for (const char* name : {"pipe.sta", "socket.sta", "folder.sta"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf([&] { writeStatementFile(dir.path(), name, statement); }),
                  kErrorPathFileAccess);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "PIPE.STA").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat((dir / "SOCKET.STA").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST_F(NotARegularFile, TheDeleteScreenLeavesThemAsItLeavesAFolder) {
    for (const char* name : {"PIPE.STA", "socket.sta", "FOLDER.STA"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf([&] { deleteAsTheScreenDoes(dir.path(), name); }), kErrorFileNotFound);
    }
    EXPECT_TRUE(fs::exists(dir / "PIPE.STA"));
    EXPECT_TRUE(fs::exists(dir / "SOCKET.STA"));
}

}  // namespace
}  // namespace quentaro::testing
