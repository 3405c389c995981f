// MAIL.LOG: how a file's name is written into a line of tab-separated fields.
#include "mail/mail_log.h"

#include <gtest/gtest.h>

namespace quentaro {
namespace {

TEST(MailLog, FileNamesWithControlCodesAreWrittenAsCodes) {
    EXPECT_EQ(logFieldText("A\tB%C\nD.STA"), "A%09B%25C%0AD.STA");
}

}  // namespace
}  // namespace quentaro
