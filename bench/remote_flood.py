#!/usr/bin/env python3
"""Remote clients flooding the shipped binary (a benchmark, not a test).

Runs the program in the end-to-end sandbox (tests/e2e/harness.py) with its remote server on,
100 rectangles made by one client, and SDL_RenderPresent timed by a small preloaded probe
(bench/present_probe.c, built here with cc). Rounds pair a flood (1 client, then 64 clients,
sending setProperty lines as fast as they can, then an echo) with an idle stretch of the same
length as the reference, and print min / median / max of the commands per second, of the
longest gap between two presents, and of its ratio to the idle stretch's. Then: 10 MB of short
garbage lines from one client (the lines it puts on standard error and the time it takes), and
the program's descriptors with 1,010 clients connected. The program's output goes to files, so
no reader of ours can slow it down. With --in-flight N, the clients send in batches that each
wait for an echo, at most N lines ahead over all of them (a server that drops lines past a
queue limit needs that).

Goal: at least 20,000 commands/s on one connection, no gap over 40 ms (33 ms plus one pass).

    python3 bench/remote_flood.py --binary build/normal/pinball-display --build-dir build/normal
"""

import os
import argparse
import array
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
from test_remote import Client, compact, config, free_port  # noqa: E402

OBJECTS = 100
COMMANDS = 100000
ROUNDS = 5
GOAL_RATE = 20000
GOAL_GAP_MS = 40.0
GARBAGE_BYTES = 10 * 1000 * 1000
CLIENTS_AT_ONCE = 1010


def build_probe(folder):
    path = os.path.join(folder, "present_probe.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", path,
                    os.path.join(HERE, "present_probe.c"), "-ldl"], check=True)
    return path


class Program:
    """The shipped binary in its sandbox, with standard output and error going to files."""

    def __init__(self, box, probe, folder):
        self.box = box
        self.presents = os.path.join(folder, "presents.bin")
        self.out_path = os.path.join(folder, "stdout.txt")
        self.err_path = os.path.join(folder, "stderr.txt")
        env = box.ctx.display.env()
        env.update(PD_PLAYER_LOG=box.player_log, PD_PLAYER_CONTROL=box.player_control,
                   LD_PRELOAD=probe, PD_PRESENT_LOG=self.presents)
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            box.proc = subprocess.Popen(
                ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                 box._runner(), box.ctx.binary],
                stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env,
                start_new_session=True)
        self.wait_for(lambda: b"Entering run loop" in self.read(self.out_path), "the run loop")

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    @staticmethod
    def wait_for(test, what, timeout=30):
        deadline = time.monotonic() + timeout
        while not test():
            if time.monotonic() > deadline:
                raise harness.ScenarioFailure("no %s within %d s" % (what, timeout))
            time.sleep(0.02)

    def stop(self):
        try:
            os.killpg(self.box.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.box.proc.wait(10)
        # The sandbox's own streams were never opened.
        self.box.proc = None

    def present_times(self):
        blob = self.read(self.presents) if os.path.exists(self.presents) else b""
        times = array.array("d")
        times.frombytes(blob[:len(blob) // 8 * 8])
        return list(times)

    def stderr_lines(self):
        return self.read(self.err_path).decode("utf-8", "replace").splitlines()

    def descriptors(self):
        return len(os.listdir("/proc/%d/fd" % self.box.proc.pid))


def connect(port):
    """A remote client whose lines go out at once (no Nagle delay)."""
    client = Client(port, timeout=120)
    client.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return client


def wait_echo(client, tag):
    """Reads until the echo of that tag is back."""
    client.read_until(compact({"cmd": "echo", "tag": tag}), timeout=120)


def echo(tag):
    return ('{"cmd":"echo","tag":"%s"}\r\n' % tag).encode()


def set_property(n):
    return ('{"cmd":"setProperty","layer":"bootscene","name":"r%d","property":"x","value":%d}\r\n'
            % (n % OBJECTS, n % 1000)).encode()


def longest_gap_ms(times, start, end):
    inside = [t for t in times if start <= t <= end]
    gaps = [b - a for a, b in zip(inside, inside[1:])]
    return 1000 * max(gaps) if gaps else float("nan")


def flood_round(program, port, clients, tag, in_flight):
    links = [connect(port) for _ in range(clients)]
    share = COMMANDS // clients
    batch = max(1, in_flight // clients - 1) if in_flight else share

    def run(i):
        for b, first in enumerate(range(0, share, batch)):
            lines = b"".join(set_property(n) for n in range(first, min(share, first + batch)))
            name = "%s.%d.%d" % (tag, i, b)
            links[i].send_raw(lines + echo(name))
            wait_echo(links[i], name)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(clients)]
    began = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ended = time.monotonic()
    for link in links:
        link.close()
    time.sleep(ended - began)
    rested = time.monotonic()
    times = program.present_times()
    return (share * clients / (ended - began), longest_gap_ms(times, began, ended),
            longest_gap_ms(times, ended + 0.1, rested))


def spread(values, form="%.1f"):
    return " / ".join(form % v for v in (min(values), statistics.median(values), max(values)))


def measure_floods(program, port, in_flight):
    setup = connect(port)
    for i in range(OBJECTS):
        setup.send_raw(
            ('{"cmd":"createRectangle","layer":"bootscene","name":"r%d","x":%d,"y":%d,"w":40,'
             '"h":30,"renderOrder":0,"active":true,"color":[200,50,50,255],"border":2,'
             '"borderColor":[255,255,255,255]}\r\n' % (i, i * 13 % 1366, i * 7 % 768)).encode())
    setup.send_raw(echo("setup"))
    wait_echo(setup, "setup")
    setup.close()
    for clients in (1, 64):
        rounds = [flood_round(program, port, clients, "r%d.%d" % (clients, r), in_flight)
                  for r in range(ROUNDS)]
        rates = [r[0] for r in rounds]
        gaps = [r[1] for r in rounds]
        idle = [r[2] for r in rounds]
        ratios = [r[1] / r[2] for r in rounds]
        how = "%d lines in flight" % in_flight if in_flight else "flat out"
        print("%2d client(s), %s, %d rounds (min / median / max):" % (clients, how, ROUNDS))
        print("  commands/s %s%s" % (spread(rates, "%.0f"), "" if min(rates) >= GOAL_RATE else
                                     "  BELOW GOAL"))
        print("  longest gap between presents %s ms%s; idle reference %s ms; ratio %s"
              % (spread(gaps), "" if max(gaps) <= GOAL_GAP_MS else "  OVER GOAL", spread(idle),
                 spread(ratios, "%.2f")))
        sys.stdout.flush()


def measure_garbage(program, port):
    before = len(program.stderr_lines())
    line = b"garbage line that is no JSON\r\n"
    flood = connect(port)
    began = time.monotonic()
    flood.send_raw(line * (GARBAGE_BYTES // len(line)) + echo("garbage"))
    wait_echo(flood, "garbage")
    took = time.monotonic() - began
    flood.close()
    time.sleep(0.5)
    lines = len(program.stderr_lines()) - before
    print("%.0f MB of short garbage lines (%d lines): %.2f s to the echo behind them; %d lines "
          "on standard error (the count at the end included)"
          % (GARBAGE_BYTES / 1e6, GARBAGE_BYTES // len(line), took, lines))


def measure_descriptors(program, port):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
    before = program.descriptors()
    accepted = program.read(program.out_path).count(b"Connected!\n")
    clients = []
    for _ in range(CLIENTS_AT_ONCE):
        try:
            clients.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        except OSError:
            break
    time.sleep(1.0)
    during = program.descriptors()
    connected = program.read(program.out_path).count(b"Connected!\n") - accepted
    for c in clients:
        c.close()
    time.sleep(1.0)
    print("%d clients connecting: the program holds %d descriptors (%d before); %d sessions "
          "accepted" % (len(clients), during, before, connected))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--in-flight", type=int, default=0,
                        help="lines sent ahead of their echo over all clients (default: all)")
    args = parser.parse_args()
    reason = harness.skip_reason()
    if reason:
        print("SKIPPED: " + reason)
        return harness.SKIP
    ctx = harness.Context(args.binary, args.build_dir)
    folder = tempfile.mkdtemp(prefix="pd-flood-")
    try:
        probe = build_probe(folder)
        port = free_port()
        # No gameplay video, so the scene stays drawn.
        with ctx.sandbox(config=config(port), empty_folders=["Modes/Gameplay"]) as box:
            program = Program(box, probe, folder)
            try:
                run_all(program, port, args.in_flight)
            finally:
                program.stop()
    finally:
        ctx.close()
        shutil.rmtree(folder, ignore_errors=True)
    return 0


def run_all(program, port, in_flight):
    print("Goal: %d commands/s on one connection, no gap between presents over %.0f ms"
          % (GOAL_RATE, GOAL_GAP_MS))
    measure_floods(program, port, in_flight)
    measure_garbage(program, port)
    measure_descriptors(program, port)


if __name__ == "__main__":
    sys.exit(main())
