#!/usr/bin/env python3
"""Simulated controller board (and auxiliary lamp/motor device) on pseudo-terminals.

Plays the board's side of the serial link: frames of 0xFA, LEN, CRC-8 (polynomial 0xD8,
MSB first, initial 0, no final XOR) over the LEN payload bytes, then the payload, whose first
byte is the command. Standard library only.

Command line:
  simboard.py [--aux] [--link PATH] [--aux-link PATH] [--script FILE] [--no-stdin]
              [--no-handshake-reply] [--no-heartbeat-reply] [--log FILE]

  --aux                 also open a pseudo-terminal for the auxiliary device
  --link PATH           create the symbolic link PATH to the board's terminal (removed at exit)
  --aux-link PATH       the same for the auxiliary device's terminal
  --script FILE         run the commands of FILE (one per line, '#' starts a comment) first
  --no-stdin            take no commands from standard input; keep answering after the script
                        until its "quit" or SIGTERM (with standard input, its end ends the board)
  --no-handshake-reply  acknowledge the program's handshake but never answer it
  --no-heartbeat-reply  acknowledge heartbeats but never answer them
  --log FILE            write the output lines to FILE instead of standard output

Output, one line each, flushed at once:
  BOARD <path>    the board's terminal (the path the program opens, e.g. bound over /dev/ttyAMA0)
  AUX <path>      with --aux: the auxiliary device's terminal
  READY           both terminals are raw and open; commands are taken from here on
  then one JSON object per event, all with "ev" and "t" (ms since start):
  {"ev":"rx","cmd":"0x13","payload":"13 00 00 7f 1f a1 b2 c3 d4","raw":"fa 09 ..","t":12}
                  a frame from the program with a good checksum (its ACKs and NACKs too)
  {"ev":"rxbad","raw":"..","crc":"0x12"}     a frame from the program with a bad checksum
  {"ev":"rxstall","raw":".."}                a frame from the program cut off for 200 ms
  {"ev":"reply","what":"ack|nack|handshake|heartbeat","to":"0x15"}   what the board answered
  {"ev":"aux","bytes":"02 00 ff 00 ff 00 17"}  one 7-byte command read from the auxiliary device
  {"ev":"sync","tag":"TAG"}                  the sync command ran (all earlier commands are done)
  {"ev":"waited","cmd":"0x13","count":N,"ok":true|false}   a wait command ended
  {"ev":"error","msg":".."}                  a command that could not be read

Commands (standard input and/or --script; numbers are hex with or without 0x unless noted):
  frame HEX..             send a frame with this payload and its right checksum
  badcrc HEX..            send a frame with this payload and a wrong checksum
  raw HEX..               write the bytes as they are (garbage, half frames)
  hit CHECKSUM            frame-watch hit (0x28 and the 32-bit checksum, big-endian)
  state DMD USB RF ST WC  controller state report (0x29 and the five bytes)
  handshake | heartbeat | echo | ack | nack | nop   the one-byte frame of that command
  dump [COUNT] [BYTE]     frame-data frame (0xAF), then COUNT (decimal, default 512) raw bytes:
                          BYTE each, or i & 0xFF when BYTE is not given
  split MS HEX..          a frame sent in two halves, the second MS (decimal) ms later
  oversize LEN            a frame of LEN (decimal) payload bytes: 0x16 (echo), then 1, 2, 3 ..
  garbage N               N (decimal) random bytes, none of them 0xFA
  silent on|off           stop / resume every answer (no ACK, NACK or reply)
  nack N                  answer the next N (decimal) frames with NACK instead of ACK
  sleep MS                hold the following commands for MS (decimal) ms
  wait CMD [COUNT] [MS]   hold until COUNT (decimal, default 1) frames with command CMD have come
                          from the program since start, at most MS (decimal, default 5000) ms
  sync TAG                print the sync event
  aux HEX..               write the bytes from the auxiliary device to the program
  quit                    end
"""

import argparse
import collections
import json
import os
import select
import signal
import sys
import time
import tty

START = 0xFA
ACK, HANDSHAKE, ECHO, HEARTBEAT, NACK = 0x00, 0x15, 0x16, 0x19, 0x27
WATCH_HIT, STATE, FRAME_DATA, NOP = 0x28, 0x29, 0xAF, 0xFF
AUX_COMMAND_SIZE = 7
STALL_S = 0.2


def crc_table():
    table = []
    for i in range(256):
        v = i
        for _ in range(8):
            v = ((v << 1) ^ 0xD8) & 0xFF if v & 0x80 else (v << 1) & 0xFF
        table.append(v)
    return table


TABLE = crc_table()


def crc8(data):
    c = 0
    for b in data:
        c = TABLE[c ^ b]
    return c


def frame(payload, good=True):
    c = crc8(payload)
    return bytes([START, len(payload) & 0xFF, c if good else c ^ 0xFF]) + bytes(payload)


def hexs(data):
    return " ".join("%02x" % b for b in data)


def parse_hex(words):
    return bytes(int(w, 16) for w in words)


class Terminal:
    """One pseudo-terminal: the master end is ours, the slave end stays open so it persists."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        tty.setraw(self.master)
        os.set_blocking(self.master, False)
        self.path = os.ttyname(self.slave)
        self.out = bytearray()

    def send(self, data):
        self.out += data

    def flush(self):
        while self.out:
            try:
                n = os.write(self.master, self.out)
            except BlockingIOError:
                return
            del self.out[:n]

    def read(self):
        try:
            return os.read(self.master, 4096)
        except (BlockingIOError, OSError):
            return b""


class FrameParser:
    """Frames from the program, as the board would assemble them."""

    def __init__(self):
        self.buf = bytearray()
        self.last = 0.0

    def feed(self, data, now):
        if self.buf and now - self.last > STALL_S:
            stalled, self.buf = bytes(self.buf), bytearray()
            yield ("stall", stalled)
        self.buf += data
        if data:
            self.last = now
        while True:
            while self.buf and self.buf[0] != START:
                del self.buf[0]
            if len(self.buf) < 3 or len(self.buf) < 3 + self.buf[1]:
                return
            n = self.buf[1]
            raw = bytes(self.buf[:3 + n])
            del self.buf[:3 + n]
            yield ("frame", raw)


class Board:
    def __init__(self, args, out):
        self.args = args
        self.out = out
        self.t0 = time.monotonic()
        self.board = Terminal()
        self.aux = Terminal() if args.aux else None
        self.parser = FrameParser()
        self.aux_buf = bytearray()
        self.commands = collections.deque()
        self.hold_until = 0.0
        self.waiting = None
        self.delayed = []
        self.silent = False
        self.nacks = 0
        self.counts = collections.Counter()
        self.running = True
        self.links = []

    def emit(self, **event):
        event["t"] = int((time.monotonic() - self.t0) * 1000)
        self.line(json.dumps(event, separators=(",", ":")))

    def line(self, text):
        self.out.write(text + "\n")
        self.out.flush()

    def link(self, path, target):
        if os.path.lexists(path):
            os.unlink(path)
        os.symlink(target, path)
        self.links.append(path)

    def announce(self):
        self.line("BOARD " + self.board.path)
        if self.aux:
            self.line("AUX " + self.aux.path)
        if self.args.link:
            self.link(self.args.link, self.board.path)
        if self.args.aux_link and self.aux:
            self.link(self.args.aux_link, self.aux.path)
        self.line("READY")

    # Frames from the program.

    def on_board_bytes(self, data, now):
        for kind, raw in self.parser.feed(data, now):
            if kind == "stall":
                self.emit(ev="rxstall", raw=hexs(raw))
                continue
            payload = raw[3:]
            if len(payload) == 0 or crc8(payload) != raw[2]:
                self.emit(ev="rxbad", raw=hexs(raw), crc="0x%02x" % raw[2])
                if not self.silent:
                    self.reply("nack", None, frame([NACK]))
                continue
            cmd = payload[0]
            self.counts[cmd] += 1
            self.emit(ev="rx", cmd="0x%02x" % cmd, payload=hexs(payload), raw=hexs(raw))
            if cmd in (ACK, NACK) or self.silent:
                continue
            if self.nacks > 0:
                self.nacks -= 1
                self.reply("nack", cmd, frame([NACK]))
                continue
            self.reply("ack", cmd, frame([ACK]))
            if cmd == HANDSHAKE and not self.args.no_handshake_reply:
                self.reply("handshake", cmd, frame([HANDSHAKE]))
            elif cmd == HEARTBEAT and not self.args.no_heartbeat_reply:
                self.reply("heartbeat", cmd, frame([HEARTBEAT]))

    def reply(self, what, to, data):
        self.board.send(data)
        self.emit(ev="reply", what=what, to=None if to is None else "0x%02x" % to)

    def on_aux_bytes(self, data):
        self.aux_buf += data
        while len(self.aux_buf) >= AUX_COMMAND_SIZE:
            self.emit(ev="aux", bytes=hexs(self.aux_buf[:AUX_COMMAND_SIZE]))
            del self.aux_buf[:AUX_COMMAND_SIZE]

    # Commands.

    def run_commands(self, now):
        while self.commands and self.running:
            if now < self.hold_until:
                return
            if self.waiting and not self.wait_over(now):
                return
            self.execute(self.commands.popleft(), now)

    def wait_over(self, now):
        cmd, count, deadline = self.waiting
        done = self.counts[cmd] >= count
        if done or now >= deadline:
            self.emit(ev="waited", cmd="0x%02x" % cmd, count=self.counts[cmd], ok=done)
            self.waiting = None
            return True
        return False

    def execute(self, text, now):
        words = text.split("#", 1)[0].split()
        if not words:
            return
        try:
            self.command(words[0], words[1:], now)
        except (ValueError, IndexError) as e:
            self.emit(ev="error", msg="%s: %s" % (text.strip(), e))

    def command(self, name, a, now):
        one_byte = {"handshake": HANDSHAKE, "heartbeat": HEARTBEAT, "echo": ECHO, "ack": ACK,
                    "nack": NACK, "nop": NOP}
        if name in one_byte and not (name == "nack" and a):
            self.board.send(frame([one_byte[name]]))
        elif name == "nack":
            self.nacks = int(a[0])
        elif name == "frame":
            self.board.send(frame(parse_hex(a)))
        elif name == "badcrc":
            self.board.send(frame(parse_hex(a), good=False))
        elif name == "raw":
            self.board.send(parse_hex(a))
        elif name == "hit":
            self.board.send(frame(bytes([WATCH_HIT]) + int(a[0], 16).to_bytes(4, "big")))
        elif name == "state":
            self.board.send(frame(bytes([STATE]) + parse_hex(a[:5])))
        elif name == "dump":
            count = int(a[0]) if a else 512
            fill = int(a[1], 16) if len(a) > 1 else None
            data = bytes(fill if fill is not None else i & 0xFF for i in range(count))
            self.board.send(frame([FRAME_DATA]) + data)
        elif name == "split":
            f = frame(parse_hex(a[1:]))
            half = len(f) // 2
            self.board.send(f[:half])
            self.delayed.append((now + int(a[0]) / 1000.0, f[half:]))
        elif name == "oversize":
            n = int(a[0])
            self.board.send(frame(bytes([ECHO]) + bytes(i & 0xFF for i in range(1, n))))
        elif name == "garbage":
            self.board.send(os.urandom(int(a[0])).replace(bytes([START]), bytes([START + 1])))
        elif name == "silent":
            self.silent = a[0] == "on"
        elif name == "sleep":
            self.hold_until = now + int(a[0]) / 1000.0
        elif name == "wait":
            count = int(a[1]) if len(a) > 1 else 1
            limit = int(a[2]) if len(a) > 2 else 5000
            self.waiting = (int(a[0], 16), count, now + limit / 1000.0)
        elif name == "sync":
            self.emit(ev="sync", tag=a[0] if a else "")
        elif name == "aux":
            if not self.aux:
                raise ValueError("no auxiliary device (start with --aux)")
            self.aux.send(parse_hex(a))
        elif name == "quit":
            self.running = False
        else:
            raise ValueError("unknown command")

    # The loop.

    def timeout(self, now):
        times = [t for t, _ in self.delayed]
        if self.commands and self.hold_until > now:
            times.append(self.hold_until)
        if self.waiting:
            times.append(self.waiting[2])
        if self.parser.buf:
            times.append(self.parser.last + STALL_S)
        return max(0.0, min(times) - now) if times else None

    def run(self, stdin):
        terminals = [t for t in (self.board, self.aux) if t]
        stdin_buf = b""
        while self.running:
            now = time.monotonic()
            for _, data in [d for d in self.delayed if d[0] <= now]:
                self.board.send(data)
            self.delayed = [d for d in self.delayed if d[0] > now]
            self.run_commands(now)
            for t in terminals:
                t.flush()
            if not self.running:
                break
            if stdin is None and not self.args.no_stdin and not self.commands and not self.delayed:
                break
            readers = [t.master for t in terminals] + ([stdin] if stdin is not None else [])
            writers = [t.master for t in terminals if t.out]
            ready, writable, _ = select.select(readers, writers, [], self.timeout(now))
            now = time.monotonic()
            if self.board.master in ready:
                self.on_board_bytes(self.board.read(), now)
            elif self.parser.buf:
                self.on_board_bytes(b"", now)
            if self.aux and self.aux.master in ready:
                self.on_aux_bytes(self.aux.read())
            if stdin is not None and stdin in ready:
                chunk = os.read(stdin, 4096)
                if not chunk:
                    stdin = None
                stdin_buf += chunk
                *lines, stdin_buf = stdin_buf.split(b"\n")
                self.commands.extend(l.decode("utf-8", "replace") for l in lines)
        for t in terminals:
            t.flush()

    def remove_links(self):
        for path in self.links:
            if os.path.lexists(path):
                os.unlink(path)
        self.links = []


def main():
    p = argparse.ArgumentParser(description="Simulated controller board on a pseudo-terminal.")
    p.add_argument("--aux", action="store_true")
    p.add_argument("--link")
    p.add_argument("--aux-link")
    p.add_argument("--script")
    p.add_argument("--no-stdin", action="store_true")
    p.add_argument("--no-handshake-reply", action="store_true")
    p.add_argument("--no-heartbeat-reply", action="store_true")
    p.add_argument("--log")
    args = p.parse_args()
    out = open(args.log, "w") if args.log else sys.stdout
    board = Board(args, out)
    if args.script:
        with open(args.script) as f:
            board.commands.extend(f.read().splitlines())
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        board.announce()
        board.run(None if args.no_stdin else sys.stdin.fileno())
    finally:
        board.remove_links()


if __name__ == "__main__":
    main()
