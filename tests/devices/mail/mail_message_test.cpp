// The message GMime builds for a statement, read back with GMime's own parser: every header,
// the encoded words of names and subjects beyond ASCII, the text, and the attachment's name and
// bytes; the message itself is 7-bit, its lines short enough for any mail transport.
#include "mail/mail_message.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quentaro {
namespace {

// Every byte value, as a PDF holds them.
std::string allBytes() {
    std::string bytes;
    for (int round = 0; round < 40; ++round) {
        for (int c = 0; c < 256; ++c) {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

MailMessage statementMail() {
    MailMessage mail;
    mail.from = {"Bäckerei Müller GmbH", "billing@example.com"};
    mail.to = {{"COLE, MÜLLER & CO.", "cole@example.org"}};
    mail.cc = {"boss@example.org", "books@example.net"};
    mail.subject =
        "Kontoauszug 03-31-2026 von Bäckerei Müller GmbH, Hauptstraße 1, für alle "
        "offenen Posten";
    mail.date = 1774963502;  // 2026-03-31 13:25:02 UTC
    mail.messageId = "abc.123@example.com";
    mail.body = "COLE, MÜLLER & CO.\n\nClosing balance: $60.00\n.\nFrom the start\n";
    mail.attachmentName = "COLE-MULLER-CO-2026-03-31.pdf";
    mail.attachment = allBytes();
    return mail;
}

struct Parsed {
    GMimeMessage* message = nullptr;
    ~Parsed() {
        if (message != nullptr) {
            g_object_unref(message);
        }
    }
};

void parse(const std::string& bytes, Parsed& parsed) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    parsed.message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    ASSERT_NE(parsed.message, nullptr);
}

Mailbox mailboxAt(InternetAddressList* list, int index) {
    InternetAddress* address = internet_address_list_get_address(list, index);
    const char* name = internet_address_get_name(address);
    return Mailbox{name != nullptr ? name : "",
                   internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))};
}

std::string decodedContent(GMimePart* part) {
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), out);
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    std::string content(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(out);
    return content;
}

TEST(MailMessage, ReadsBackWithEveryHeaderTextAndAttachment) {
    const MailMessage mail = statementMail();
    const std::string bytes = buildMailMessage(mail);
    Parsed parsed;
    parse(bytes, parsed);
    GMimeMessage* message = parsed.message;

    InternetAddressList* from = g_mime_message_get_from(message);
    ASSERT_EQ(internet_address_list_length(from), 1);
    EXPECT_EQ(mailboxAt(from, 0), mail.from);
    InternetAddressList* to = g_mime_message_get_to(message);
    ASSERT_EQ(internet_address_list_length(to), 1);
    EXPECT_EQ(mailboxAt(to, 0), mail.to[0]);
    InternetAddressList* cc = g_mime_message_get_cc(message);
    ASSERT_EQ(internet_address_list_length(cc), 2);
    EXPECT_EQ(mailboxAt(cc, 0).address, "boss@example.org");
    EXPECT_EQ(mailboxAt(cc, 1).address, "books@example.net");
    EXPECT_EQ(std::string(g_mime_message_get_subject(message)), mail.subject);
    EXPECT_EQ(std::string(g_mime_message_get_message_id(message)), mail.messageId);
    EXPECT_EQ(g_date_time_to_unix(g_mime_message_get_date(message)), mail.date);

    GMimeObject* top = g_mime_message_get_mime_part(message);
    ASSERT_TRUE(GMIME_IS_MULTIPART(top));
    EXPECT_TRUE(
        g_mime_content_type_is_type(g_mime_object_get_content_type(top), "multipart", "mixed"));
    GMimeMultipart* parts = GMIME_MULTIPART(top);
    ASSERT_EQ(g_mime_multipart_get_count(parts), 2);
    GMimeObject* text = g_mime_multipart_get_part(parts, 0);
    ASSERT_TRUE(GMIME_IS_TEXT_PART(text));
    EXPECT_STREQ(g_mime_text_part_get_charset(GMIME_TEXT_PART(text)), "utf-8");
    gchar* body = g_mime_text_part_get_text(GMIME_TEXT_PART(text));
    EXPECT_EQ(std::string(body), mail.body);
    g_free(body);

    GMimeObject* file = g_mime_multipart_get_part(parts, 1);
    ASSERT_TRUE(GMIME_IS_PART(file));
    EXPECT_STREQ(g_mime_object_get_disposition(file), "attachment");
    EXPECT_STREQ(g_mime_part_get_filename(GMIME_PART(file)), mail.attachmentName.c_str());
    EXPECT_TRUE(
        g_mime_content_type_is_type(g_mime_object_get_content_type(file), "application", "pdf"));
    EXPECT_EQ(g_mime_part_get_content_encoding(GMIME_PART(file)), GMIME_CONTENT_ENCODING_BASE64);
    EXPECT_EQ(decodedContent(GMIME_PART(file)), mail.attachment);
}

TEST(MailMessage, SevenBitWithEncodedWordsAndFoldedHeaders) {
    const std::string bytes = buildMailMessage(statementMail());
    std::istringstream lines(bytes);
    bool inHeaders = true;
    std::set<std::string> headers;
    std::string subject;
    int subjectLines = 0;
    bool inSubject = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 78u) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos);
        for (char c : line) {
            EXPECT_TRUE(c >= ' ' && c < 127) << "a byte beyond 7-bit text in: " << line;
        }
        if (line.empty()) {
            inHeaders = false;
        }
        if (!inHeaders) {
            continue;
        }
        const bool continued = line.front() == ' ' || line.front() == '\t';
        if (!continued) {
            headers.insert(line.substr(0, line.find(':')));
            inSubject = line.starts_with("Subject:");
        }
        if (inSubject) {
            ++subjectLines;
            subject += line;
        }
        if (line.starts_with("To:")) {
            // The name beyond ASCII in an encoded word; its comma cannot split the address.
            EXPECT_NE(line.find("=?UTF-8?"), std::string::npos) << line;
            EXPECT_TRUE(line.ends_with("<cole@example.org>")) << line;
        }
        if (line.starts_with("From:")) {
            EXPECT_NE(line.find("=?UTF-8?"), std::string::npos) << line;
        }
    }
    EXPECT_NE(subject.find("=?UTF-8?"), std::string::npos) << subject;
    EXPECT_GE(subjectLines, 2) << "a long subject is folded: " << subject;
    for (const char* name :
         {"From", "To", "Cc", "Subject", "Date", "Message-Id", "MIME-Version", "Content-Type"}) {
        EXPECT_EQ(headers.count(name), 1u) << name;
    }
    EXPECT_NE(bytes.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
    EXPECT_NE(bytes.find("Content-Transfer-Encoding: base64"), std::string::npos);
    EXPECT_NE(bytes.find("Message-Id: <abc.123@example.com>"), std::string::npos);
}

TEST(MailMessage, AsciiStaysPlain) {
    MailMessage mail = statementMail();
    mail.from = {"", "billing@example.com"};
    mail.to = {{"ACME SUPPLY", "ap@example.com"}};
    mail.cc.clear();
    mail.subject = "Statement 03-31-2026 from ACME";
    const std::string bytes = buildMailMessage(mail);
    EXPECT_NE(bytes.find("From: billing@example.com\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("To: ACME SUPPLY <ap@example.com>\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Subject: Statement 03-31-2026 from ACME\n"), std::string::npos);
    EXPECT_EQ(bytes.find("Cc:"), std::string::npos);
}

// The message's bytes without the header lines (and their folded continuations) of the names.
std::string withoutHeaders(const std::string& bytes, const std::set<std::string>& names) {
    std::istringstream lines(bytes);
    std::string kept;
    bool inHeaders = true;
    bool dropping = false;
    for (std::string line; std::getline(lines, line);) {
        if (inHeaders && line.empty()) {
            inHeaders = false;
        }
        if (inHeaders && !line.empty() && line.front() != ' ' && line.front() != '\t') {
            dropping = names.count(line.substr(0, line.find(':'))) > 0;
        }
        if (!(inHeaders && dropping)) {
            kept += line + "\n";
        }
    }
    return kept;
}

// A message sent again (after a crash between its hand-over and its log line) is the same
// message with the same Message-ID; any byte changed in it, a new one.
TEST(MailMessage, TheMessageIdIsTheDigestOfTheMessageAsBuilt) {
    MailMessage mail = statementMail();
    mail.messageId.clear();
    const std::string id = messageIdOf(mail);
    EXPECT_EQ(messageIdOf(mail), id);
    EXPECT_EQ(id.size(), 32 + std::string("@example.com").size()) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), 32u) << id;
    EXPECT_TRUE(id.ends_with("@example.com")) << id;
    // Built again, the same bytes, which carry that Message-ID; the digest is of the message
    // without its Date and Message-ID.
    const std::string bytes = buildMailMessage(mail);
    EXPECT_EQ(buildMailMessage(mail), bytes);
    EXPECT_NE(bytes.find("Message-Id: <" + id + ">\n"), std::string::npos) << bytes;
    EXPECT_EQ(sha256Hex(withoutHeaders(bytes, {"Date", "Message-Id"})).substr(0, 32),
              id.substr(0, 32));

    // Another day, or a Message-ID given, changes nothing.
    MailMessage later = mail;
    later.date += 86400;
    later.messageId = "other@example.com";
    EXPECT_EQ(messageIdOf(later), id);

    // One byte of anything else in the message: a Message-ID of its own.
    const std::vector<std::pair<const char*, std::function<void(MailMessage&)>>> changes = {
        {"the sender's name", [](MailMessage& m) { m.from.name.back() = 'X'; }},
        {"the sender's address", [](MailMessage& m) { m.from.address[0] = 'c'; }},
        {"the subject", [](MailMessage& m) { m.subject.back() = 'X'; }},
        {"the customer's name", [](MailMessage& m) { m.to[0].name[0] = 'K'; }},
        {"the address", [](MailMessage& m) { m.to[0].address[0] = 'k'; }},
        {"a copy's address", [](MailMessage& m) { m.cc[1][0] = 'c'; }},
        {"the text (a letterhead)", [](MailMessage& m) { m.body[0] = 'K'; }},
        {"the document (a paper, a statement)", [](MailMessage& m) { m.attachment[5000] ^= 1; }},
        {"the document's name", [](MailMessage& m) { m.attachmentName[0] = 'K'; }},
    };
    std::set<std::string> ids{id};
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        MailMessage changed = mail;
        change(changed);
        const std::string changedId = messageIdOf(changed);
        EXPECT_NE(changedId, id);
        EXPECT_TRUE(ids.insert(changedId).second);
        EXPECT_NE(buildMailMessage(changed), bytes);
    }

    // Sent again on purpose: a salt gives the same message a Message-ID of its own.
    const std::string again = messageIdOf(mail, "2026-04-01 09:30:00");
    EXPECT_NE(again, id);
    EXPECT_EQ(messageIdOf(mail, "2026-04-01 09:30:00"), again);
    EXPECT_NE(messageIdOf(mail, "2026-04-01 09:30:01"), again);
    EXPECT_TRUE(again.ends_with("@example.com")) << again;
}

TEST(MailMessage, MessageIdsAreNewInTheSendersDomainAndDigestsAreSha256) {
    const std::string first = newMessageId("billing@mail.example.com");
    const std::string second = newMessageId("billing@mail.example.com");
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.ends_with("@mail.example.com")) << first;
    EXPECT_EQ(first.find_first_of("<> \n"), std::string::npos) << first;
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace quentaro
