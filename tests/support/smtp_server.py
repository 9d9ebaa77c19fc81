#!/usr/bin/python3
"""A loopback SMTP server for the tests, on aiosmtpd.

Every accepted message is stored in the mail folder as N.eml (the DATA bytes as received, line
ends included) with N.json beside it (envelope, whether the session was encrypted and who logged
in). Chosen recipients are refused at RCPT; messages for others can be held before the reply.
Prints "READY <port>" once the server accepts connections, and stops on SIGTERM.
"""

import argparse
import asyncio
import email
import email.policy
import json
import os
import signal
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, args):
        self.folder = args.maildir
        self.refuse = {a.lower() for a in args.refuse}
        self.delay = {}
        for item in args.delay:
            address, seconds = item.rsplit("=", 1)
            self.delay[address.lower()] = float(seconds)
        self.discard = args.discard
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.1.1 <%s>: mailbox unavailable" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        delay = max([self.delay.get(a.lower(), 0.0) for a in envelope.rcpt_tos] or [0.0])
        if delay:
            await asyncio.sleep(delay)
        with self.lock:
            self.count += 1
            number = self.count
        base = os.path.join(self.folder, str(number))
        if self.discard:
            # Only the count: a benchmark measures the client, not this server's parsing.
            with open(base + ".json", "w") as f:
                json.dump({"size": len(envelope.original_content)}, f)
            return "250 2.0.0 OK queued as %d" % number
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".eml.part", base + ".eml")
        login = None
        if session.authenticated and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8", "replace")
        meta = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "login": login,
        }
        # What a mail program would show: decoded headers, text and attachments.
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        for header in ("Subject", "From", "To", "Date", "Message-ID"):
            meta["header " + header.lower()] = str(message.get(header, ""))
        body = message.get_body(preferencelist=("plain",))
        meta["text"] = body.get_content() if body is not None else None
        meta["attachments"] = []
        for index, part in enumerate(message.iter_attachments()):
            name = "%s.att%d" % (base, index)
            with open(name, "wb") as f:
                f.write(part.get_payload(decode=True) or b"")
            meta["attachments"].append({"filename": part.get_filename(), "file": name})
        with open(base + ".json.part", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".json.part", base + ".json")
        return "250 2.0.0 OK queued as %d" % number


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--delay", action="append", default=[], help="address=seconds")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--discard", action="store_true", help="keep no message, only a count")
    args = parser.parse_args()

    kwargs = {}
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        kwargs["tls_context"] = context
    if args.user:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (
                isinstance(auth_data, LoginPassword)
                and auth_data.login == args.user.encode()
                and auth_data.password == args.password.encode()
            )
            return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

        kwargs["authenticator"] = authenticator
        kwargs["auth_require_tls"] = bool(args.cert)

    port = free_port()
    controller = Controller(
        Handler(args),
        hostname="127.0.0.1",
        port=port,
        server_hostname="mail.tavolin.test",
        data_size_limit=128 * 1024 * 1024,
        **kwargs,
    )
    controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print("READY %d" % port, flush=True)
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    sys.exit(main())
