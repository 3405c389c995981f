// A statement's e-mail message, built by GMime: headers, a plain-text body and the
// statement as an attachment.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_address.h"

namespace quentaro {

// Every text is UTF-8; names and the subject may hold any character (GMime writes them as
// the encoded words that mail requires), addresses are plain ones (addressFault).
struct MailMessage {
    Mailbox from;
    std::vector<Mailbox> to;
    std::vector<std::string> cc;
    std::string subject;
    std::time_t date = 0;
    // Without its angle brackets ("...@example.com"); empty: messageIdOf(message).
    std::string messageId;
    // Lines ended by "\n".
    std::string body;
    std::string attachmentName;
    std::string attachmentType = "application";
    std::string attachmentSubtype = "pdf";
    std::string attachment;
};

// The whole message in the Internet message format, lines ended by "\n" as the sendmail
// interface and mail files take them: From, To, Cc, Subject, Date (in the local time zone),
// Message-ID, MIME-Version, then a multipart/mixed body of the text (quoted-printable where it
// is not ASCII) and the attachment (base64). Headers are folded where they are long. The same
// message is the same bytes each time it is built (its parts' boundary is made of its texts).
std::string buildMailMessage(const MailMessage& message);

// The Message-ID (without angle brackets) that the message has as built: 32 hexadecimal digits
// of the SHA-256 digest of the message buildMailMessage makes, without its Date and Message-ID
// headers, in the sender's domain. The same message built again, also by another run after a
// crash, has the same Message-ID, so that a mail reader shows one message where it gets it
// twice; a changed one (another sender, subject, letterhead, paper or statement: any byte of
// it) has another. A salt (e.g. the moment of a run that sends the message again on purpose)
// gives the same message a Message-ID of its own; the digest is then taken of the salt, after
// its length, and the message.
std::string messageIdOf(const MailMessage& message, std::string_view salt = {});

// A new, unique Message-ID (without angle brackets) in the sender's domain.
std::string newMessageId(std::string_view fromAddress);

// The SHA-256 digest of the bytes in lower-case hexadecimal.
std::string sha256Hex(std::string_view bytes);

}  // namespace quentaro
