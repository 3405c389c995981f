#include "mail/mail_address.h"

#include <glib.h>

#include <algorithm>
#include <optional>

#include "console/cp437.h"

namespace quentaro {

namespace {

constexpr std::size_t kLongestAddress = 254;
constexpr std::size_t kLongestLocalPart = 64;
constexpr std::size_t kLongestLabel = 63;
constexpr std::string_view kAtomSigns = "!#$%&'*+/=?^_`{|}~-";

bool isLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAtomCharacter(char c) {
    return isLetterOrDigit(c) || kAtomSigns.find(c) != std::string_view::npos;
}

// How a character that does not belong in an address is named in a message.
std::string characterName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t') {
        return "a blank";
    }
    if (byte < 32 || byte == 127) {
        return "a control code";
    }
    if (byte >= 128) {
        return "a character beyond ASCII";
    }
    return std::string("\"") + c + "\"";
}

std::string dotFault(std::string_view part, const char* what) {
    if (part.front() == '.' || part.back() == '.') {
        return std::string("its ") + what + " begins or ends with a dot";
    }
    if (part.find("..") != std::string_view::npos) {
        return std::string("its ") + what + " has two dots in a row";
    }
    return "";
}

// A text of outside input as a message names it, cut short after 60 characters (never inside
// one); the message writer shows its control codes and stray bytes as "?".
std::string shownText(std::string_view text) {
    constexpr std::size_t kLongestShown = 60;
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < kLongestShown;
         ++characters) {
        const std::optional<Utf8Char> next = utf8First(text.substr(end));
        end += next ? next->length : 1;
    }
    end = std::min(end, text.size());
    return end < text.size() ? std::string(text.substr(0, end)) + "..." : std::string(text);
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string addressFault(std::string_view text) {
    if (text.empty()) {
        return "it is empty";
    }
    if (text.size() > kLongestAddress) {
        return "it is longer than " + std::to_string(kLongestAddress) + " characters";
    }
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return "it has no @";
    }
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    for (char c : local) {
        if (c != '.' && !isAtomCharacter(c)) {
            return "it holds " + characterName(c);
        }
    }
    for (char c : domain) {
        if (c != '.' && c != '-' && !isLetterOrDigit(c)) {
            return "it holds " + characterName(c);
        }
    }
    if (local.empty()) {
        return "it has nothing before its @";
    }
    if (local.size() > kLongestLocalPart) {
        return "its part before the @ is longer than " + std::to_string(kLongestLocalPart) +
               " characters";
    }
    std::string fault = dotFault(local, "part before the @");
    if (!fault.empty()) {
        return fault;
    }
    if (domain.empty() || domain.find('.') == std::string_view::npos) {
        return "it has no domain such as example.com after its @";
    }
    fault = dotFault(domain, "domain");
    if (!fault.empty()) {
        return fault;
    }
    std::size_t start = 0;
    while (start <= domain.size()) {
        std::size_t end = domain.find('.', start);
        if (end == std::string_view::npos) {
            end = domain.size();
        }
        const std::string_view label = domain.substr(start, end - start);
        if (label.size() > kLongestLabel || label.front() == '-' || label.back() == '-') {
            return "its domain has a part that begins or ends with a hyphen or is too long";
        }
        start = end + 1;
    }
    return "";
}

AddressList readAddressList(std::string_view text) {
    AddressList list;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view address = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (address.empty()) {
            continue;  // "a@example.com;" as a spreadsheet may leave it
        }
        std::string fault = addressFault(address);
        if (!fault.empty()) {
            list.addresses.clear();
            list.fault = "\"" + shownText(address) + "\" is not an e-mail address: " + fault;
            return list;
        }
        list.addresses.emplace_back(address);
    }
    return list;
}

SenderAddress readSenderAddress(std::string_view text) {
    SenderAddress sender;
    std::string_view address = trimmed(text);
    std::string_view name;
    if (address.ends_with('>') && address.find('<') != std::string_view::npos) {
        const std::size_t open = address.rfind('<');
        name = trimmed(address.substr(0, open));
        address = address.substr(open + 1, address.size() - open - 2);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
        }
    }
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            sender.fault = "the name before <" + shownText(address) + "> holds a control code";
            return sender;
        }
    }
    if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) == 0) {
        sender.fault = "the name before <" + shownText(address) + "> is not UTF-8 text";
        return sender;
    }
    const std::string fault = addressFault(address);
    if (!fault.empty()) {
        sender.fault = "\"" + shownText(address) + "\" is not an e-mail address: " + fault;
        return sender;
    }
    sender.mailbox = Mailbox{std::string(name), std::string(address)};
    return sender;
}

std::string_view addressDomain(std::string_view address) {
    const std::size_t at = address.rfind('@');
    return at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
}

}  // namespace quentaro
