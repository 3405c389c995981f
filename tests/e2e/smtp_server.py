#!/usr/bin/env python3
"""A local SMTP server for the mail tests, on 127.0.0.1 only.

    smtp_server.py INBOX PORTFILE [SECONDS]

Listens on a free port and writes its number into PORTFILE once it accepts connections; keeps
each message it receives as INBOX/N.eml, with its envelope (the sender, then each recipient,
one a line) in INBOX/N.env, both whole before they have their names. Ends on SIGTERM or SIGINT,
or by itself after SECONDS (600 by default), so that a test that dies leaves no server behind.
"""
import os
import signal
import socket
import sys
import threading

from aiosmtpd.controller import Controller


class Inbox:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".env.tmp", "w") as out:
            out.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        with open(base + ".eml.tmp", "wb") as out:
            out.write(envelope.original_content or envelope.content)
        os.rename(base + ".env.tmp", base + ".env")
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    inbox, port_file = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 600.0
    os.makedirs(inbox, exist_ok=True)
    controller = Controller(Inbox(inbox), hostname="127.0.0.1", port=free_port())
    controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    with open(port_file + ".tmp", "w") as out:
        out.write(str(controller.port))
    os.rename(port_file + ".tmp", port_file)
    stop.wait(seconds)
    controller.stop()


if __name__ == "__main__":
    main()
