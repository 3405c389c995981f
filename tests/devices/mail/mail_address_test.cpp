// The addresses the mail command takes: plain ones only, so that none can add a header or a
// recipient; lists of them; the sender with its name.
#include "mail/mail_address.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/errors.h"

namespace quentaro {
namespace {

TEST(MailAddress, PlainAddressesAndWhyOthersAreNot) {
    struct Case {
        std::string text;
        std::string fault;
    };
    const Case cases[] = {
        {"anna@example.com", ""},
        {"Anna.Roe+bills@mail.example.co.uk", ""},
        {"o'brien@example.ie", ""},
        {"x-1_2@a-b.example", ""},
        {"", "it is empty"},
        {"anna", "it has no @"},
        {"anna@", "it has no domain such as example.com after its @"},
        {"anna@localhost", "it has no domain such as example.com after its @"},
        {"@example.com", "it has nothing before its @"},
        {"anna@@example.com", "it holds \"@\""},
        {"an na@example.com", "it holds a blank"},
        {"anna@example.com\r\nBcc: eve@example.org", "it holds a control code"},
        {"<anna@example.com>", "it holds \"<\""},
        {"\"anna\"@example.com", "it holds \"\"\""},
        {"anna@exa_mple.com", "it holds \"_\""},
        {"jürgen@example.de", "it holds a character beyond ASCII"},
        {".anna@example.com", "its part before the @ begins or ends with a dot"},
        {"an..na@example.com", "its part before the @ has two dots in a row"},
        {"anna@example..com", "its domain has two dots in a row"},
        {"anna@.example.com", "its domain begins or ends with a dot"},
        {"anna@-example.com",
         "its domain has a part that begins or ends with a hyphen or is too long"},
        {std::string(65, 'a') + "@example.com",
         "its part before the @ is longer than 64 characters"},
        {"a@" + std::string(250, 'b') + ".com", "it is longer than 254 characters"},
        // The edges: 64 characters before the @, a label of 63, 254 in all are the most.
        {std::string(64, 'a') + "@example.com", ""},
        {"anna@" + std::string(63, 'b') + ".com", ""},
        {"anna@" + std::string(64, 'b') + ".com",
         "its domain has a part that begins or ends with a hyphen or is too long"},
        {"anna@example." + std::string(64, 'c'),
         "its domain has a part that begins or ends with a hyphen or is too long"},
        {"a@" + std::string(62, 'b') + "." + std::string(62, 'c') + "." + std::string(62, 'd') +
             "." + std::string(63, 'e'),
         ""},
        {"ab@" + std::string(62, 'b') + "." + std::string(62, 'c') + "." + std::string(62, 'd') +
             "." + std::string(63, 'e'),
         "it is longer than 254 characters"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addressFault(c.text), c.fault) << c.text;
    }
}

TEST(MailAddress, ListsSeparatedByCommasOrSemicolons) {
    AddressList list = readAddressList(" a@example.com; b@example.org ,c@example.net;");
    EXPECT_EQ(list.addresses,
              (std::vector<std::string>{"a@example.com", "b@example.org", "c@example.net"}));
    EXPECT_EQ(list.fault, "");
    EXPECT_TRUE(readAddressList("  ").addresses.empty());
    list = readAddressList("a@example.com; b@\x1b[2J");
    EXPECT_TRUE(list.addresses.empty());
    // What the message shows of outside input cannot act on the terminal: the message writer
    // shows the escape as "?".
    std::ostringstream shown;
    writeFileMessage(shown, {"EMAIL.CSV", 2, Fault::because(list.fault)});
    EXPECT_EQ(shown.str(),
              "quentaro: EMAIL.CSV:2: \"b@?[2J\" is not an e-mail address: it holds a control "
              "code\n");
    // Letters beyond ASCII are named as they are written, a long text cut after 60 of them.
    EXPECT_EQ(readAddressList("j\xc3\xb6rg@m\xc3\xbcller.example").fault,
              "\"j\xc3\xb6rg@m\xc3\xbcller.example\" is not an e-mail address: it holds a "
              "character beyond ASCII");
    std::string umlauts;
    for (int i = 0; i < 70; ++i) {
        umlauts += "\xc3\xbc";
    }
    EXPECT_EQ(readAddressList(umlauts + "@example.com").fault,
              "\"" + umlauts.substr(0, 120) +
                  "...\" is not an e-mail address: it holds a character beyond ASCII");
}

TEST(MailAddress, TheSenderWithOrWithoutAName) {
    struct Case {
        std::string text;
        Mailbox mailbox;
        std::string fault;
    };
    const Case cases[] = {
        {"billing@example.com", {"", "billing@example.com"}, ""},
        {" Acme Billing <billing@example.com> ", {"Acme Billing", "billing@example.com"}, ""},
        {"\"Müller, Söhne & Co.\" <b@example.de>", {"Müller, Söhne & Co.", "b@example.de"}, ""},
        {"<b@example.com>", {"", "b@example.com"}, ""},
        {"Acme <billing>", {}, "\"billing\" is not an e-mail address: it has no @"},
        {"Ac\nme <b@example.com>", {}, "the name before <b@example.com> holds a control code"},
        {"Ac\xffme <b@example.com>", {}, "the name before <b@example.com> is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        const SenderAddress sender = readSenderAddress(c.text);
        EXPECT_EQ(sender.fault, c.fault) << c.text;
        EXPECT_EQ(sender.mailbox, c.mailbox) << c.text;
    }
    EXPECT_EQ(addressDomain("anna@mail.example.com"), "mail.example.com");
}

}  // namespace
}  // namespace quentaro
