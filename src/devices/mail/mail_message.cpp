#include "mail/mail_message.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>
#include <string>

namespace quentaro {

namespace {

void initialiseGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A GObject that this code holds a reference of.
template <class T>
class Owned {
  public:
    explicit Owned(T* object) : object_(object) {
        if (object_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Owned() { g_object_unref(object_); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return object_; }
    GMimeObject* object() const { return GMIME_OBJECT(object_); }

  private:
    T* object_;
};

// A string that GLib allocated.
struct GFreed {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreed>;

constexpr const char* kCharset = "utf-8";

// A mailbox whose name GMime writes in UTF-8 encoded words where it is not ASCII.
void addMailbox(GMimeMessage* message, GMimeAddressType type, const Mailbox& mailbox) {
    Owned<InternetAddress> address(internet_address_mailbox_new(
        mailbox.name.empty() ? nullptr : mailbox.name.c_str(), mailbox.address.c_str()));
    internet_address_set_charset(address.get(), kCharset);
    internet_address_list_add(g_mime_message_get_addresses(message, type), address.get());
}

// Each text with its length before it, so that no two messages give the same text.
void addField(std::string& fields, std::string_view field) {
    fields += std::to_string(field.size());
    fields += ':';
    fields += field;
}

// The boundary between the parts, made of the message's own texts, so that the same message is
// the same bytes each time it is built (GMime's own is random). A part cannot hold the digest
// of itself, so the boundary is never found inside one.
std::string boundaryOf(const MailMessage& mail) {
    std::string fields;
    for (const Mailbox& mailbox : mail.to) {
        addField(fields, mailbox.name);
        addField(fields, mailbox.address);
    }
    for (const std::string& cc : mail.cc) {
        addField(fields, cc);
    }
    for (std::string_view field :
         {std::string_view(mail.from.name), std::string_view(mail.from.address),
          std::string_view(mail.subject), std::string_view(mail.body),
          std::string_view(mail.attachmentName), std::string_view(mail.attachmentType),
          std::string_view(mail.attachmentSubtype), std::string_view(mail.attachment)}) {
        addField(fields, field);
    }
    return "=_" + sha256Hex(fields).substr(0, 32);
}

// The message as GMime writes it; without `messageId` no Date and no Message-ID header.
std::string writeMessage(const MailMessage& mail, const std::string* messageId) {
    initialiseGMime();
    Owned<GMimeMessage> message(g_mime_message_new(TRUE));
    addMailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, mail.from);
    for (const Mailbox& to : mail.to) {
        addMailbox(message.get(), GMIME_ADDRESS_TYPE_TO, to);
    }
    for (const std::string& cc : mail.cc) {
        addMailbox(message.get(), GMIME_ADDRESS_TYPE_CC, Mailbox{"", cc});
    }
    g_mime_message_set_subject(message.get(), mail.subject.c_str(), kCharset);
    if (messageId != nullptr) {
        GDateTime* date = g_date_time_new_from_unix_local(static_cast<gint64>(mail.date));
        if (date == nullptr) {
            date = g_date_time_new_now_local();
        }
        g_mime_message_set_date(message.get(), date);
        g_date_time_unref(date);
        g_mime_message_set_message_id(message.get(), messageId->c_str());
    }

    Owned<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    Owned<GMimeStream> body(g_mime_stream_mem_new_with_buffer(mail.body.data(), mail.body.size()));
    Owned<GMimeDataWrapper> bodyWrapper(
        g_mime_data_wrapper_new_with_stream(body.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(text.get()), bodyWrapper.get());
    g_mime_text_part_set_charset(text.get(), kCharset);

    Owned<GMimePart> file(
        g_mime_part_new_with_type(mail.attachmentType.c_str(), mail.attachmentSubtype.c_str()));
    g_mime_object_set_disposition(file.object(), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(file.get(), mail.attachmentName.c_str());
    Owned<GMimeStream> content(
        g_mime_stream_mem_new_with_buffer(mail.attachment.data(), mail.attachment.size()));
    Owned<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(content.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(file.get(), wrapper.get());
    g_mime_part_set_content_encoding(file.get(), GMIME_CONTENT_ENCODING_BASE64);

    Owned<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_set_boundary(mixed.get(), boundaryOf(mail).c_str());
    g_mime_multipart_add(mixed.get(), text.object());
    g_mime_multipart_add(mixed.get(), file.object());
    g_mime_message_set_mime_part(message.get(), mixed.object());
    // Every part within 7 bits: the text quoted-printable where it is not ASCII.
    g_mime_object_encode(message.object(), GMIME_ENCODING_CONSTRAINT_7BIT);

    Owned<GMimeStream> out(g_mime_stream_mem_new());
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_UNIX);
    const ssize_t written = g_mime_object_write_to_stream(message.object(), options, out.get());
    g_mime_format_options_free(options);
    if (written < 0) {
        throw std::bad_alloc();  // a stream in memory fails only for want of it
    }
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace

std::string buildMailMessage(const MailMessage& mail) {
    const std::string messageId = mail.messageId.empty() ? messageIdOf(mail) : mail.messageId;
    return writeMessage(mail, &messageId);
}

std::string messageIdOf(const MailMessage& mail, std::string_view salt) {
    std::string digested;
    if (!salt.empty()) {
        addField(digested, salt);
    }
    digested += writeMessage(mail, nullptr);
    const std::string domain(addressDomain(mail.from.address));
    return sha256Hex(digested).substr(0, 32) + "@" + (domain.empty() ? "localhost" : domain);
}

std::string newMessageId(std::string_view fromAddress) {
    initialiseGMime();
    const std::string domain(addressDomain(fromAddress));
    GText id(g_mime_utils_generate_message_id(domain.empty() ? nullptr : domain.c_str()));
    return id ? std::string(id.get()) : std::string();
}

std::string sha256Hex(std::string_view bytes) {
    GText digest(g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return std::string(digest.get());
}

}  // namespace quentaro
