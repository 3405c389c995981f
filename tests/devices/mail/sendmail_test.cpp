// The sendmail interface with real commands: a message counts as handed over only when the
// command read all of it and ended with 0; a failure says what the command said; a command
// that hangs is ended with its whole process group.
#include "mail/sendmail.h"

#include <gtest/gtest.h>

#include <chrono>

#include "devices/printers/process_fixture.h"
#include "devices/storage/files_fixture.h"
#include "testing/temp_dir.h"

namespace quentaro {
namespace {

using test::groupEnded;
using test::secondsSince;
using test::waitForPids;

constexpr double kTimeout = 0.3;

// What send() threw; a number of 0 when it went through.
MailNotSent sendThrough(const std::string& command, const TempDir& dir,
                        const std::string& message) {
    Sendmail sendmail(command, dir.path(), kTimeout);
    try {
        sendmail.send(message);
    } catch (const MailNotSent& failure) {
        return failure;
    }
    return MailNotSent{};
}

TEST(Sendmail, TheCommandGetsTheWholeMessageOnItsInput) {
    TempDir dir;
    // More than a pipe holds, in the working folder.
    const std::string message = "To: a@example.com\n\n" + std::string(300000, 'x') + "\n.\n";
    Sendmail sendmail("cat > got", dir.path(), kTimeout);
    sendmail.send(message);
    EXPECT_EQ(testing::readBytes(dir / "got"), message);
    // The next message is the next run of the command.
    sendmail.send("second\n");
    EXPECT_EQ(testing::readBytes(dir / "got"), "second\n");
}

TEST(Sendmail, AFailureIsFiftySevenWithTheFirstLineTheCommandSaid) {
    struct Case {
        const char* name;
        std::string command;
        std::string said;  // "..." first: how it ends (the shell's own words vary)
    };
    const Case cases[] = {
        {"ends with 75",
         "cat >/dev/null; echo 'msmtp: cannot connect to mail.example.com' >&2; "
         "echo second line >&2; exit 75",
         "msmtp: cannot connect to mail.example.com"},
        {"says nothing", "cat >/dev/null; exit 1", ""},
        {"a blank line first, a control code",
         "cat >/dev/null; printf '\\n\\033[2Jno\\tway\\n' >&2; exit 1", "?[2Jno?way"},
        {"does not exist", "/nonexistent/sendmail -t -oi", "...: /nonexistent/sendmail: not found"},
        // It ends with 0 but never read the message: not handed over.
        {"reads nothing", "exit 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const MailNotSent failure = sendThrough(c.command, dir, "To: a@example.com\n\nHello\n");
        EXPECT_EQ(failure.number, 57);
        if (c.said.starts_with("...")) {
            EXPECT_TRUE(failure.said.ends_with(c.said.substr(3))) << failure.said;
        } else {
            EXPECT_EQ(failure.said, c.said);
        }
    }
}

TEST(Sendmail, AHungCommandIsTwentyFourAndItsWholeGroupIsEnded) {
    for (const char* command :
         {"sleep 1000 & echo $$ >> PIDS; wait",
          "cat >/dev/null; sleep 1000 & echo $$ >> PIDS; wait",
          "trap '' TERM; cat >/dev/null; sleep 1000 & echo $$ >> PIDS; wait"}) {
        SCOPED_TRACE(command);
        TempDir dir;
        const auto start = std::chrono::steady_clock::now();
        const MailNotSent failure = sendThrough(command, dir, "To: a@example.com\n\nHello\n");
        EXPECT_EQ(failure.number, 24);
        EXPECT_LT(secondsSince(start), kTimeout + kCommandGraceSeconds + 2);
        const std::vector<pid_t> pids = waitForPids(dir / "PIDS", 1);
        ASSERT_EQ(pids.size(), 1u);
        // The shell leads its group: every process of it has gone.
        EXPECT_TRUE(groupEnded(pids[0]));
    }
}

}  // namespace
}  // namespace quentaro
