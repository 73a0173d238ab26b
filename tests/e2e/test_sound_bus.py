"""The sound bus through the real GPIO code: the bus-reading classes driven by
tests/tools/SoundBusProbe.cpp, and the shipped binary, both with the GPIO stand-in preloaded."""

import re

import harness
from harness import check

CHIP = "/dev/gpiochip0"
STROBE = 5
# wiringPi's pins 0 to 7 on the chip's lines, in pin order.
DATA_LINES = [17, 18, 27, 22, 23, 24, 25, 4]
# The rule set that start-up would run from the sound bus.
SOUND_GAME = "custom"

# Bus bytes, the line the reader prints for the command and the event the queue hands over.
FRAMING = [
    ([0x7A, 0x10], "{ 7a, 10 }", "7a 10 length 2"),
    ([0x79, 0x01, 0x02], "{ 79 }", "79 01 length 3"),
    ([0x61, 0x05], "{ 61, 5 }", "61 05 length 2"),
    ([0x6F, 0xFF], "{ 6f, ff }", "6f ff length 2"),
    ([0x60], "{ 60 }", "60 00 length 1"),
    ([0x70], "{ 70 }", "70 00 length 1"),
    ([0x00], "{ 0 }", "00 00 length 1"),
    ([0x22], "{ 22 }", "22 00 length 1"),
]
RECEIVED = r"^\[\d+\] Sound command received: "


def bus_bytes(rows):
    return [b for row in rows for b in row[0]]


def pins_line(byte):
    return "Pins " + " ".join(str((byte >> pin) & 1) for pin in range(8))


def commands(lines):
    """The command part of every "Sound command received" line."""
    return [re.sub(RECEIVED, "", line) for line in lines if re.search(RECEIVED, line)]


def received(tool, start=0):
    """The commands read from line index start on."""
    return commands(tool.stdout_lines()[start:])


def wait_received(tool, count, start=0):
    """Waits for count commands read at or after line index start; returns every one."""
    return commands(tool.wait_stdout_count(RECEIVED, count, start=start))


def pass_events(tool, expected_count):
    """Runs one consumer pass; returns the events it took, after checking their number."""
    mark = len(tool.stdout_lines())
    tool.send("pass")
    head = tool.wait_stdout(r"^Pass \d+: (\d+) events$", 10, mark)
    count = int(head.group(1))
    check(count == expected_count, "pass took %d events, %d expected" % (count, expected_count))

    def events():
        lines = tool.stdout_lines()[mark:]
        after = lines[lines.index(head.group(0)) + 1:]
        got = [line[len("Event "):] for line in after if line.startswith("Event ")]
        return got[:count] if len(got) >= count else None
    return harness.wait_until("%d event lines" % count, events)


def open_probe(tool):
    tool.send("open %s %d" % (CHIP, STROBE))
    return tool.wait_stdout(r"^(Open ok|Open failed|Watch failed)$").group(1)


def probe(ctx, script, **options):
    options.setdefault("sound_bus_strobe", STROBE)
    return ctx.tool("SoundBusProbe", sound_bus=script, **options)


# ---------------------------------------------------------------- the probe


def scenario_framing_of_one_two_and_three_byte_commands(ctx):
    with probe(ctx, bus_bytes(FRAMING)) as tool:
        check(open_probe(tool) == "Open ok", "the stand-in's chip opens")
        tool.send("start")
        got = wait_received(tool, len(FRAMING))
        check(got == [row[1] for row in FRAMING], "reader's lines: %r" % got)
        events = pass_events(tool, len(FRAMING))
        check(events == [row[2] for row in FRAMING], "queued events: %r" % events)
        tool.send("stop", "pins")
        tool.wait_stdout(r"^Pins ")
        check(pins_line(0x22) in tool.stdout_lines(), "data lines hold the last byte, 0x22")
        log = tool.gpio_log()
        requests = [line for line in log if line.startswith("request ")]
        check(requests == ["request input %d pinball-display" % n for n in DATA_LINES]
              + ["request rising %d pinball-display" % STROBE],
              "the eight data lines as inputs, then the strobe for edges: %r" % requests)
        reads = [line for line in log if line.startswith("read ")]
        check(reads == ["read %d %02x" % (i, b) for i, b in enumerate(bus_bytes(FRAMING))],
              "every byte read once, in order: %r" % reads)
        tool.end_input()
        check(tool.wait_exit() == 0, "the probe ends with code 0")


def scenario_idle_bus_and_bytes_fed_while_running(ctx):
    with probe(ctx, []) as tool:
        check(open_probe(tool) == "Open ok", "the stand-in's chip opens")
        tool.send("pins", "wait 50")
        tool.wait_stdout(r"^Wait ")
        check(pins_line(0) in tool.stdout_lines(), "idle data lines read 0")
        check("Wait timeout" in tool.stdout_lines(), "a wait on a quiet strobe times out")
        tool.send("start")
        tool.wait_stdout("^Reader started$")
        mark = len(tool.stdout_lines())
        tool.bus(0x7A)
        tool.wait_gpio_log(r"^read 0 7a$")
        tool.bus(0x10)
        check(wait_received(tool, 1, mark) == ["{ 7a, 10 }"], "a fed command is framed")
        # A command whose second byte has not come stays open, and the next byte completes it.
        tool.bus(0x62)
        tool.wait_gpio_log(r"^read 2 62$")
        tool.bus("+30", 0x07, 0x33)
        got = wait_received(tool, 3, mark)
        check(got == ["{ 7a, 10 }", "{ 62, 7 }", "{ 33 }"], "fed commands: %r" % got)
        check(pass_events(tool, 3) == ["7a 10 length 2", "62 07 length 2", "33 00 length 1"],
              "the queue hands over the fed commands")
        tool.end_input()
        tool.wait_stdout("^Done$")
        check(tool.wait_exit() == 0, "the probe ends with code 0")


def scenario_burst_faster_than_a_pass(ctx):
    rows = ([([0x7A, i], "{ 7a, %x }" % i, "7a %02x length 2" % i) for i in range(12)]
            + [([0x79, i, 0xEE], "{ 79 }", "79 %02x length 3" % i) for i in range(6)]
            + [([0x20 + i], "{ %x }" % (0x20 + i), "%02x 00 length 1" % (0x20 + i))
               for i in range(12)])
    with probe(ctx, [], sound_bus_pace=0) as tool:
        check(open_probe(tool) == "Open ok", "the stand-in's chip opens")
        tool.send("start")
        tool.wait_stdout("^Reader started$")
        tool.bus(*bus_bytes(rows))
        got = wait_received(tool, len(rows))
        check(got == [row[1] for row in rows], "the whole burst is framed: %r" % got)
        # The consumer's pass comes only after the burst: one pass takes every command.
        events = pass_events(tool, len(rows))
        check(events == [row[2] for row in rows], "queued in bus order: %r" % events)
        pass_events(tool, 0)
        tool.end_input()
        check(tool.wait_exit() == 0, "the probe ends with code 0")


def scenario_reader_stops_cleanly(ctx):
    with probe(ctx, [0x22]) as tool:
        check(open_probe(tool) == "Open ok", "the stand-in's chip opens")
        tool.send("start")
        wait_received(tool, 1)
        tool.bus(0x79, 0x01)  # a three-byte command left open
        tool.wait_gpio_log(r"^read 2 01$")
        tool.send("stop")
        m = tool.wait_stdout(r"^Reader stopped after (\d+) ms(.*)$")
        check(m.group(2) == "", "the thread was joined: %r" % m.group(0))
        print("reader stopped in %s ms" % m.group(1))
        # Nothing takes the bus now: the next edge waits for whoever reads it.
        tool.bus(0x44)
        tool.send("wait 5000", "pins")
        tool.wait_stdout(r"^Pins ")
        check("Wait edge" in tool.stdout_lines(), "the stopped reader left the edge unread")
        check(pins_line(0x44) in tool.stdout_lines(), "the byte is on the data lines")
        # Started again, the reader finishes the open command with the next byte.
        mark = len(tool.stdout_lines())
        tool.send("start")
        tool.bus(0x02)
        check(wait_received(tool, 1, mark) == ["{ 79 }"], "the open command completes")
        check(pass_events(tool, 2) == ["22 00 length 1", "79 01 length 3"],
              "the 0x44 taken outside the reader is not queued")
        tool.send("close")
        tool.wait_stdout("^Closed$")
        log = tool.gpio_log()
        check(log[-1] == "close", "the chip is closed last: %r" % log[-3:])
        released = sorted(int(line.split()[1]) for line in log if line.startswith("release "))
        check(released == sorted(DATA_LINES + [STROBE]), "every line released: %r" % released)
        tool.end_input()
        check(tool.wait_exit() == 0, "the probe ends with code 0")
        check(tool.stderr_lines() == [], "nothing on stderr: %r" % tool.stderr_lines())


# (chip, strobe, the line GpioInput prints, the probe's answer)
FAILURES = [
    ("/dev/gpiochip9", STROBE,
     "Could not open GPIO chip /dev/gpiochip9 (No such file or directory); "
     "the sound bus stays idle", "Open failed"),
    (CHIP, 54, "Could not watch GPIO line 54 of /dev/gpiochip0 for the sound bus strobe "
     "(Invalid argument)", "Watch failed"),
    (CHIP, 17, "Could not watch GPIO line 17 of /dev/gpiochip0 for the sound bus strobe "
     "(Device or resource busy)", "Watch failed"),
]


def scenario_unusable_lines_leave_the_bus_idle(ctx):
    for chip, strobe, line, answer in FAILURES:
        with probe(ctx, [0x7A, 0x10], sound_bus_strobe=strobe) as tool:
            tool.send("open %s %d" % (chip, strobe), "wait 10", "pins", "start")
            tool.wait_stdout("^Reader started$")
            tool.wait_stderr("^Sound bus strobe could not be read; the sound bus reader stops$")
            lines = tool.stdout_lines()
            check(lines[:3] == [answer, "Wait failed", pins_line(0)],
                  "%s line %d: %r" % (chip, strobe, lines[:3]))
            check(tool.stderr_lines()[0] == line, "%s line %d: %r"
                  % (chip, strobe, tool.stderr_lines()))
            tool.end_input()
            check(tool.wait_exit() == 0, "the probe ends with code 0")
            check(received(tool) == [], "no command from an idle bus")
            check(not any(l.startswith("read ") for l in tool.gpio_log()), "no edge read")


def scenario_without_a_script_every_call_reaches_the_library(ctx):
    outputs = []
    for preload in (False, True):
        with ctx.tool("SoundBusProbe", preload_stand_in=preload) as tool:
            tool.send("open %s %d" % (CHIP, STROBE), "pins", "wait 10")
            tool.end_input()
            check(tool.wait_exit() == 0, "the probe ends with code 0")
            outputs.append((tool.stdout_lines(), tool.stderr_lines()))
    check(outputs[0] == outputs[1], "same output with and without the stand-in: %r" % outputs)


# ---------------------------------------------------------------- the shipped binary


def scenario_no_reader_for_a_board_driven_rule_set(ctx):
    for game in ("tron", None):
        with ctx.sandbox(game=game, sound_bus_strobe=STROBE, sound_bus=[0x7A, 0x10]) as box:
            box.start_to_loop()
            box.key("Escape")
            check(box.wait_exit() == 0, "Escape ends with exit code 0")
            log = box.gpio_log()
            check("load pinball-display" in log, "the stand-in was preloaded: %r" % log)
            touched = [l for l in log if not l.startswith("load ")]
            check(touched == [], "game %s: the GPIO chip is never opened: %r" % (game, touched))
            lines = box.stdout_lines()
            check(not any("Sound bus reader started" in l for l in lines), "no reader started")
            check(not any(re.search(RECEIVED, l) for l in lines), "no command read")


def handed_over(box):
    """Sound events queued at the start of the run loop's passes, summed."""
    return sum(int(m.group(1)) for m in (re.match(r"^Got (\d+) sound events to process\.\.\.$", l)
                                         for l in box.stdout_lines()) if m)


def scenario_sound_driven_rule_set_reads_the_bus(ctx):
    burst = [([0x20 + i], "{ %x }" % (0x20 + i)) for i in range(20)]
    with ctx.sandbox(game=SOUND_GAME, sound_bus_strobe=STROBE,
                     sound_bus=bus_bytes(FRAMING)) as box:
        box.start_to_loop()
        check(not any(l.startswith("No rule set") for l in box.stderr_lines()),
              "the factory makes the %s rule set: %r" % (SOUND_GAME, box.stderr_lines()))
        box.wait_stdout("^Sound bus reader started on GPIO line %d$" % STROBE)
        box.wait_stdout_count(RECEIVED, len(FRAMING))
        box.bus(*bus_bytes(burst))
        expected = [row[1] for row in FRAMING + burst]
        got = box.wait_stdout_count(RECEIVED, len(expected))
        check([re.sub(RECEIVED, "", l) for l in got] == expected, "commands read: %r" % got)
        box.wait_stdout(r"^Got \d+ sound events to process\.\.\.$")
        # The rule set gets every command, in bus order, by the number its first two bytes make.
        numbers = [row[0][0] * 256 + row[0][1] if len(row[0]) >= 2 else row[0][0]
                   for row in FRAMING + burst]
        playing = box.wait_stdout_count(r"^Sound \d+ playing $", len(numbers))
        check(playing == ["Sound %d playing " % n for n in numbers],
              "the rule set's lines: %r" % playing)
        mark = len(box.stdout_lines())
        box.key("Escape")
        check(box.wait_exit() == 0, "Escape ends with exit code 0 after the reader is joined")
        box.stdout_index("^Sound bus reader stopped$", mark)
        # A pass counts what is queued when it begins and also takes what comes while it runs.
        check(0 < handed_over(box) <= len(expected), "%d commands counted by the passes"
              % handed_over(box))
        reads = [l for l in box.gpio_log() if l.startswith("read ")]
        check(len(reads) == len(bus_bytes(FRAMING + burst)), "every byte read once")


if __name__ == "__main__":
    harness.main([
        scenario_framing_of_one_two_and_three_byte_commands,
        scenario_idle_bus_and_bytes_fed_while_running,
        scenario_burst_faster_than_a_pass,
        scenario_reader_stops_cleanly,
        scenario_unusable_lines_leave_the_bus_idle,
        scenario_without_a_script_every_call_reaches_the_library,
        scenario_no_reader_for_a_board_driven_rule_set,
        scenario_sound_driven_rule_set_reads_the_bus,
    ])
