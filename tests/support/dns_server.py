#!/usr/bin/python3
"""A loopback DNS server for the tests that answers MX queries from its arguments.

--mx DOMAIN=PREF:HOST,PREF:HOST   MX records of a domain ("." as HOST is a null MX)
--empty DOMAIN                    a domain that exists but has no MX records
Any other name is answered "no such domain". Prints "READY <port>" once it listens on UDP, and
stops on SIGTERM.
"""

import argparse
import signal
import socket
import struct
import sys


def encode_name(name):
    out = b""
    for label in name.strip(".").split("."):
        if label:
            out += bytes([len(label)]) + label.encode("ascii")
    return out + b"\0"


def question_name(packet):
    labels, pos = [], 12
    while packet[pos]:
        length = packet[pos]
        labels.append(packet[pos + 1:pos + 1 + length].decode("ascii", "replace"))
        pos += 1 + length
    return ".".join(labels).lower(), pos + 5  # the zero byte, type and class


def answer(packet, records, empty):
    ident = packet[:2]
    name, end = question_name(packet)
    qtype = struct.unpack("!H", packet[end - 4:end - 2])[0]
    question = packet[12:end]
    if name in records and qtype == 15:
        body = b""
        for preference, host in records[name]:
            rdata = struct.pack("!H", preference) + encode_name(host)
            body += b"\xc0\x0c" + struct.pack("!HHIH", 15, 1, 60, len(rdata)) + rdata
        header = ident + struct.pack("!HHHHH", 0x8180, 1, len(records[name]), 0, 0)
        return header + question + body
    if name in records or name in empty:
        return ident + struct.pack("!HHHHH", 0x8180, 1, 0, 0, 0) + question
    return ident + struct.pack("!HHHHH", 0x8183, 1, 0, 0, 0) + question


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mx", action="append", default=[])
    parser.add_argument("--empty", action="append", default=[])
    args = parser.parse_args()
    records = {}
    for item in args.mx:
        domain, hosts = item.split("=", 1)
        records[domain.lower()] = [(int(p), h) for p, h in (x.split(":", 1) for x in hosts.split(","))]
    empty = {d.lower() for d in args.empty}

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("READY %d" % sock.getsockname()[1], flush=True)
    while True:
        packet, peer = sock.recvfrom(4096)
        if len(packet) > 12:
            sock.sendto(answer(packet, records, empty), peer)


if __name__ == "__main__":
    sys.exit(main())
