// E-mail addresses as the mail command takes them: from EMAIL.CSV and from --from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quentaro {

// A display name (UTF-8; may be empty) and an address.
struct Mailbox {
    std::string name;
    std::string address;
    bool operator==(const Mailbox&) const = default;
};

// Why the text is not one plain address "local@domain.example", in a few words for a
// message; empty when it is one. The local part is letters, digits and the signs of an
// atom (!#$%&'*+/=?^_`{|}~-) with single dots between; the domain is two or more labels of
// letters, digits and inner hyphens. No blank, quote, angle bracket, control code or
// character beyond ASCII gets through, so an address can never add a header or a recipient.
std::string addressFault(std::string_view text);

// One or more addresses separated by "," or ";" (blanks around them are dropped). The
// addresses, or nothing and the fault of the first that is not one.
struct AddressList {
    std::vector<std::string> addresses;
    std::string fault;
};
AddressList readAddressList(std::string_view text);

// "Name <local@domain>" or a plain address: the sender of --from. The name is taken as it
// stands (a pair of double quotes around it dropped) and may not hold control codes; the
// fault is empty when all is well.
struct SenderAddress {
    Mailbox mailbox;
    std::string fault;
};
SenderAddress readSenderAddress(std::string_view text);

// The domain of an address (after its "@").
std::string_view addressDomain(std::string_view address);

}  // namespace quentaro
