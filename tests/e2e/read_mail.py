#!/usr/bin/env python3
"""Reads a received message with Python's standard mail parser, for the mail tests.

    read_mail.py MESSAGE ATTACHMENT

Prints the headers as the parser decodes them (From, To, Cc, Subject, Date, Message-ID), one
"NAME: VALUE" a line, then "Attachment: FILENAME TYPE", then "Body:" and the text part; writes
the attachment's bytes into ATTACHMENT.
"""
import email
import email.policy
import sys


def main():
    with open(sys.argv[1], "rb") as message_file:
        message = email.message_from_binary_file(message_file, policy=email.policy.default)
    for name in ("From", "To", "Cc", "Subject", "Date", "Message-ID"):
        header = message[name]
        if header is None:
            continue
        if name in ("From", "To", "Cc"):
            value = ", ".join(
                '"%s" <%s>' % (address.display_name, address.addr_spec)
                for address in header.addresses
            )
        else:
            value = str(header)
        print("%s: %s" % (name, value))
    if message.defects:
        print("Defects: %s" % message.defects)
    for part in message.iter_attachments():
        print("Attachment: %s %s" % (part.get_filename(), part.get_content_type()))
        with open(sys.argv[2], "wb") as out:
            out.write(part.get_content())
    body = message.get_body(preferencelist=("plain",))
    print("Body:")
    sys.stdout.write(body.get_content())


if __name__ == "__main__":
    main()
