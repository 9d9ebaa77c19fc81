"""A private FTP server for the tests, on a free loopback port.

Run with /usr/bin/python3 (Debian's python3-pyftpdlib). Prints "port N" once it listens and
serves until it is terminated. Modes that make the faults the tests need:

  --idle-timeout S     close an idle control connection after S seconds with 421
  --fail-once CMD      answer the first CMD (e.g. RETR) with 421 and close the connection
  --cut-after N        break every data transfer after N bytes (426)
  --silent             accept connections and never say anything
  --extra-name NAME    add NAME to every folder listing (a name no file system can hold)

Users (home: the root folder): "rw" / "rw-secret" may do everything, "ro" / "ro-secret" may
only read. As root the server ignores folder permissions, so refusals come from the user's rights.
"""

import argparse
import logging
import socket
import sys


def silent_server():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print("port %d" % listener.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # kept open, never answered


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--idle-timeout", type=float, default=0)
    parser.add_argument("--fail-once", action="append", default=[])
    parser.add_argument("--cut-after", type=int, default=0)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--extra-name", action="append", default=[])
    args = parser.parse_args()

    if args.silent:
        silent_server()
        return

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import DTPHandler, FTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    authorizer.add_user("rw", "rw-secret", args.root, perm="elradfmwMT")
    authorizer.add_user("ro", "ro-secret", args.root, perm="elr")

    fail_once = set(c.upper() for c in args.fail_once)
    cut_after = args.cut_after

    class CuttingDTPHandler(DTPHandler):
        def send(self, data):
            left = cut_after - self.tot_bytes_sent
            if left <= 0:
                # Data still queued: the server answers 426.
                self.handle_close()
                return 0
            return super().send(data[:left])

        def handle_read(self):
            super().handle_read()
            if self.tot_bytes_received >= cut_after and not self._closed:
                self._resp = ("426 Connection closed; transfer aborted.", logging.info)
                self.close()

        handle_read_event = handle_read

    class Handler(FTPHandler):
        authorizer = None

        def pre_process_command(self, line, cmd, arg):
            if cmd in fail_once:
                fail_once.discard(cmd)
                self.respond("421 Service not available, closing control connection.")
                self.close_when_done()
                return
            super().pre_process_command(line, cmd, arg)

    extra_names = list(args.extra_name)

    class ListingFS(AbstractedFS):
        def listdir(self, path):
            return list(super().listdir(path)) + extra_names

    Handler.authorizer = authorizer
    if extra_names:
        Handler.abstracted_fs = ListingFS
    Handler.auth_failed_timeout = 0.1  # a refused login is answered at once
    if args.idle_timeout > 0:
        Handler.timeout = args.idle_timeout
    if cut_after > 0:
        Handler.dtp_handler = CuttingDTPHandler
        Handler.use_sendfile = False

    server = FTPServer(("127.0.0.1", 0), Handler)
    server.max_cons = 256
    print("port %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
