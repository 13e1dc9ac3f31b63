#!/usr/bin/env python3
"""The screen-stream compressor against x11vnc on the same scripted 1920x1080 sequence.

Both stream the screen changes that tessel_script_driver plays on an Xvfb of their own (typing in an
editor window, scrolling a page, moving a window; the same sequence as tessel_update_bench):

- tessel: the driver compresses one batch per scripted step at speed 1 and counts the frame bytes and
  the CPU time of capture and encoding.
- x11vnc: x11vnc serves that Xvfb; xtigervncviewer on a second Xvfb connects to it through a
  byte-counting TCP proxy in this script. After each step the driver waits until the viewer has
  received the change (the first server bytes after the step, then FLAGS.quiet ms without any), so
  x11vnc, too, sends every step on its own. Bytes are those the proxy passes from server to viewer;
  CPU is x11vnc's utime+stime from /proc/<pid>/stat over the part.

Runs alternate (tessel, x11vnc, tessel, ...) and the figures are medians over the runs. The first run
also shows what the bytes went into: tessel's frame types, and x11vnc's rectangles (read from the RFB
stream: Tight fill, JPEG, two-colour, palette, gradient, full colour; copies). At the end
of each x11vnc run the viewer's picture is compared with the screen, so a stream that lost changes
shows. Needs the Debian packages xvfb, x11vnc, tigervnc-viewer, x11-apps and x11-utils, and a built
tessel_script_driver.

  bench/tessel/tessel_vs_vnc.py [--runs 5] [--updates 200] [--driver build/app/tessel_script_driver]
"""

import argparse
import os
import select
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

PARTS = ["typing", "scrolling", "moving window"]
WIDTH, HEIGHT = 1920, 1080
TICK = os.sysconf("SC_CLK_TCK")

# The x11vnc options. The viewer is view-only, so x11vnc's wireframe and scroll detection, which
# start from a viewer's mouse drags and key presses, would never engage; they are switched off so
# that no heuristic changes what is sent. The cursor goes neither as shape nor as position (tessel
# sends no cursor either), the client-side cache stays off, and x11vnc polls at its default pace
# (-wait 20, -defer 20) without naps, with the DAMAGE extension as its change hint (the default).
X11VNC_FLAGS = ["-norc", "-quiet", "-localhost", "-nopw", "-forever", "-ncache", "0", "-nocursor",
                "-nocursorshape", "-nocursorpos", "-nowf", "-noscr", "-nonap", "-nosel", "-nobell",
                "-wait", "20", "-defer", "20"]


def fail(message):
    print(f"tessel_vs_vnc: {message}", file=sys.stderr)
    sys.exit(2)


class Xvfb:
    """An Xvfb of its own, gone with stop()."""

    def __init__(self, width, height):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-br",
             "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while select.select([read_end], [], [], 20)[0]:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
            if number.endswith(b"\n"):
                break
        os.close(read_end)
        if not number.strip():
            self.stop()
            fail("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def stop(self):
        stop(self.process)


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def screen_rows(display, left, top, step):
    """Every `step`th row of the WIDTH x HEIGHT area at (left, top) of the display, 32-bit pixels."""
    data = subprocess.run(["xwd", "-root", "-silent", "-display", display], capture_output=True,
                          check=True).stdout
    header = struct.unpack(">25I", data[:100])
    size, width, height, bits, line, colours = header[0], header[4], header[5], header[11], header[12], header[19]
    if bits != 32 or left + WIDTH > width or top + HEIGHT > height:
        return []
    start = size + 12 * colours + 4 * left
    return [data[start + y * line:start + y * line + 4 * WIDTH] for y in range(top, top + HEIGHT, step)]


def picture_difference(screen, view):
    """How far the viewer's picture is from the screen: the share of pixels with a channel off by more
    than 64 (JPEG does not move a channel that far on this sequence's pictures)."""
    # The viewer places its window itself; its geometry is "WxH+X+Y" in the window tree.
    tree = subprocess.run(["xwininfo", "-display", view, "-root", "-tree"], capture_output=True, text=True).stdout
    place = next((word for line in tree.splitlines() if "TigerVNC" in line for word in line.split()
                  if word.startswith(f"{WIDTH}x{HEIGHT}+")), None)
    if place is None:
        return 1.0
    left, top = (int(number) for number in place.split("+")[1:3])
    wanted = screen_rows(screen, 0, 0, 4)
    shown = screen_rows(view, left, top, 4)
    if not shown or len(shown) != len(wanted):
        return 1.0
    wrong = 0
    for a, b in zip(wanted, shown):
        for x in range(0, 4 * WIDTH, 4):
            if a[x:x + 3] != b[x:x + 3] and max(abs(a[x + i] - b[x + i]) for i in range(3)) > 64:
                wrong += 1
    return wrong / (len(wanted) * WIDTH)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime are the 14th and 15th fields; the split starts at the 3rd.
    return (int(fields[11]) + int(fields[12])) / TICK


class CountingProxy:
    """Passes one viewer connection on to the server and counts the server's bytes."""

    def __init__(self, server_port, keep_stream):
        self.server_port = server_port
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.changed = threading.Condition()
        self.bytes = 0
        self.last = time.monotonic()
        self.stream = bytearray() if keep_stream else None
        self.sockets = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        viewer, _ = self.listener.accept()
        server = socket.create_connection(("127.0.0.1", self.server_port))
        for connection in (viewer, server):
            connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sockets = [viewer, server]
        threading.Thread(target=self.pump, args=(viewer, server, False), daemon=True).start()
        threading.Thread(target=self.pump, args=(server, viewer, True), daemon=True).start()

    def pump(self, source, target, count):
        try:
            while data := source.recv(1 << 16):
                if count:
                    with self.changed:
                        self.bytes += len(data)
                        self.last = time.monotonic()
                        if self.stream is not None and len(self.stream) < (256 << 20):
                            self.stream += data
                        self.changed.notify_all()
                target.sendall(data)
        except OSError:
            pass

    def count(self):
        with self.changed:
            return self.bytes

    def wait_update(self, expect_bytes, quiet, first_timeout):
        """Waits for the server's answer to a change: its first bytes (when some are expected), then
        `quiet` seconds without any. Returns False when the first bytes did not come in time."""
        asked = time.monotonic()
        with self.changed:
            start = self.bytes
            arrived = True
            if expect_bytes:
                arrived = self.changed.wait_for(lambda: self.bytes > start, first_timeout)
            while True:
                idle = time.monotonic() - max(self.last, asked)
                if idle >= quiet:
                    return arrived
                self.changed.wait(quiet - idle)

    def close(self):
        for connection in self.sockets + [self.listener]:
            connection.close()


def run_tessel(driver, updates):
    screen = Xvfb(WIDTH, HEIGHT)
    try:
        result = subprocess.run([driver, "tessel", str(updates)], env=dict(os.environ, DISPLAY=screen.name),
                                capture_output=True, text=True, timeout=600)
    finally:
        screen.stop()
    if result.returncode != 0:
        fail(f"the driver failed: {result.stderr.strip()}")
    parts, still = {}, None
    for line in result.stdout.splitlines():
        fields = line.split("\t")
        if fields[0] == "part":
            parts[fields[1]] = {"updates": int(fields[2]), "bytes": int(fields[3]), "cpu": float(fields[4]),
                                "kinds": {"jpeg": int(fields[5]), "one colour": int(fields[6]),
                                          "raw": int(fields[7]), "palette": int(fields[8]),
                                          "other": int(fields[9])}}
        elif fields[0] == "still":
            still = float(fields[1])
    return parts, still


def run_x11vnc(driver, updates, flags, keep_stream):
    screen = Xvfb(WIDTH, HEIGHT)
    # Room for the viewer's window at the full picture size, without scroll bars.
    view = Xvfb(WIDTH + 80, HEIGHT + 120)
    server = viewer = steps = proxy = None
    try:
        port = free_port()
        server = subprocess.Popen(["x11vnc", "-display", screen.name, "-rfbport", str(port)] + X11VNC_FLAGS,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", port)).close()
                break
            except OSError:
                if server.poll() is not None or time.monotonic() > deadline:
                    fail("x11vnc did not start listening")
                time.sleep(0.1)
        proxy = CountingProxy(port, keep_stream)
        viewer = subprocess.Popen(
            ["xtigervncviewer", "-display", view.name, "-SecurityTypes", "None", "-ViewOnly",
             "-AutoSelect=0", "-PreferredEncoding", "Tight", "-FullColor", "-NoJPEG=0",
             "-QualityLevel", str(flags.quality_level), "-CompressLevel", str(flags.compress_level),
             "-RemoteResize=0", "-AcceptClipboard=0", "-SendClipboard=0", "-SendPrimary=0",
             "-SetPrimary=0", f"127.0.0.1::{proxy.port}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        steps = subprocess.Popen([driver, "steps", str(updates)], env=dict(os.environ, DISPLAY=screen.name),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        quiet = flags.quiet / 1000.0
        parts, begin, missed, step = {}, None, [], 0
        for line in steps.stdout:
            word, _, rest = line.strip().partition(" ")
            if word == "settle":
                # The whole first picture, or the setup of a part, goes before the part starts.
                if not proxy.wait_update(True, max(quiet, 0.5), 30):
                    fail("the viewer received nothing from x11vnc")
            elif word == "begin":
                begin = (proxy.count(), cpu_seconds(server.pid), time.monotonic())
                missed, step = [], 0
            elif word == "step":
                if not proxy.wait_update(rest == "1", quiet, 1.0):
                    missed.append(step)
                step += 1
            elif word == "end":
                size, cpu, wall = proxy.count(), cpu_seconds(server.pid), time.monotonic()
                parts[rest] = {"updates": updates, "bytes": size - begin[0], "cpu": cpu - begin[1],
                               "wall": wall - begin[2], "missed": missed, "range": (begin[0], size)}
            steps.stdin.write("go\n")
            steps.stdin.flush()
            if word == "done":
                break
        steps.wait(30)
        proxy.wait_update(False, 1.0, 0)
        wrong = picture_difference(screen.name, view.name)
        # x11vnc's CPU while nothing changes, over as long as the parts took on average.
        still = statistics.mean(part["wall"] for part in parts.values())
        cpu = cpu_seconds(server.pid)
        time.sleep(still)
        idle = cpu_seconds(server.pid) - cpu
        stream = bytes(proxy.stream) if keep_stream else b""
        return parts, idle, still, stream, wrong
    finally:
        for process in (steps, viewer, server):
            stop(process)
        if proxy:
            proxy.close()
        view.stop()
        screen.stop()


# The IJG base luminance table; libjpeg scales it by the quality setting.
IJG_LUMINANCE = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57,
                 69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55,
                 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100,
                 103, 99]


def ijg_quality(table):
    """The libjpeg quality whose scaled luminance table is nearest to `table` (order ignored)."""
    def scaled(quality):
        scale = 5000 // quality if quality < 50 else 200 - 2 * quality
        return sorted(min(255, max(1, (value * scale + 50) // 100)) for value in IJG_LUMINANCE)
    wanted = sorted(table)
    return min(range(1, 101), key=lambda q: sum(abs(a - b) for a, b in zip(scaled(q), wanted)))


def jpeg_settings(stream):
    """(quality, subsampling) -> count over the JPEG pictures found in a server's byte stream."""
    found = {}
    at = stream.find(b"\xff\xd8\xff")
    while at >= 0:
        quality = sampling = None
        pos = at + 2
        while pos + 4 <= len(stream) and stream[pos] == 0xFF and (quality is None or sampling is None):
            marker, length = stream[pos + 1], int.from_bytes(stream[pos + 2:pos + 4], "big")
            body = stream[pos + 4:pos + 2 + length]
            if marker == 0xDB and body and body[0] == 0 and len(body) >= 65:
                quality = ijg_quality(list(body[1:65]))
            elif marker in (0xC0, 0xC1, 0xC2) and len(body) >= 9:
                factors = body[7]
                sampling = {0x22: "4:2:0", 0x21: "4:2:2", 0x11: "4:4:4"}.get(factors, hex(factors))
            elif marker == 0xDA:
                break
            pos += 2 + length
        if quality is not None and sampling is not None:
            found[(quality, sampling)] = found.get((quality, sampling), 0) + 1
        at = stream.find(b"\xff\xd8\xff", at + 3)
    return found


def compact_length(stream, at):
    """A Tight compact length (7 bits a byte, low first, at most 3 bytes): (value, next offset)."""
    value = 0
    for i in range(3):
        byte = stream[at + i]
        value |= (byte & (0x7F if i < 2 else 0xFF)) << (7 * i)
        if i == 2 or not byte & 0x80:
            return value, at + i + 1


def tight_rectangle(stream, at, width, height, pixel):
    """One Tight rectangle's data at `at`: (kind, next offset). `pixel` is the TPIXEL size."""
    control = stream[at]
    at += 1
    kind = control >> 4
    if kind == 0x8:
        return "fill", at + pixel
    if kind == 0x9:
        size, at = compact_length(stream, at)
        return "jpeg", at + size
    if kind > 0x9:
        raise ValueError(f"Tight control byte {control:#x}")
    name, size = "full colour", width * height * pixel
    if control & 0x40:
        kind = stream[at]
        at += 1
        if kind == 1:
            colours = stream[at] + 1
            at += 1 + colours * pixel
            name = "two colours" if colours == 2 else "palette"
            size = (width + 7) // 8 * height if colours == 2 else width * height
        elif kind == 2:
            name = "gradient"
        elif kind != 0:
            raise ValueError(f"Tight filter {kind}")
    if size < 12:
        return name, at + size
    size, at = compact_length(stream, at)
    return name, at + size


def rfb_breakdown(stream, ranges):
    """The server's bytes by kind of rectangle in each of `ranges` (name -> (start, end) offsets in
    the stream): Tight fill, JPEG, two-colour, palette, gradient and full-colour (zlib) rectangles,
    copies; rectangle headers count with their rectangle, the rest as "other". Parsing stops at
    anything it does not know, and the rest counts as "other"."""
    version = stream[:12]
    at = 12
    if version >= b"RFB 003.007":
        at += 1 + stream[at] + (4 if version >= b"RFB 003.008" else 0)
    else:
        at += 4
    pixel_format = stream[at + 4:at + 20]
    at += 24 + int.from_bytes(stream[at + 20:at + 24], "big")
    bits, depth, true_colour = pixel_format[0], pixel_format[1], pixel_format[3]
    # The viewer asks for 32-bit true colour; Tight then sends 3-byte pixels.
    pixel = 3 if bits == 32 and depth == 24 and true_colour else bits // 8
    pieces = []  # (offset, end, kind)
    try:
        while at < len(stream):
            kind = stream[at]
            if kind == 2:  # bell
                at += 1
                continue
            if kind == 3:  # clipboard text; a negative length is the extended clipboard's
                length = int.from_bytes(stream[at + 4:at + 8], "big", signed=True)
                pieces.append((at, at + 8 + abs(length), "other"))
                at += 8 + abs(length)
                continue
            if kind != 0:
                break
            count = int.from_bytes(stream[at + 2:at + 4], "big")
            pieces.append((at, at + 4, "other"))
            at += 4
            for _ in range(count):
                x, y, width, height, encoding = struct.unpack(">HHHHi", stream[at:at + 12])
                start = at
                at += 12
                if encoding == 7:
                    name, at = tight_rectangle(stream, at, width, height, pixel)
                elif encoding == 1:
                    name, at = "copy", at + 4
                elif encoding == 0:
                    name, at = "raw", at + width * height * bits // 8
                elif encoding in (-223, -224):
                    name = "other"
                elif encoding == -308:  # extended desktop size: screens of 16 bytes
                    name, at = "other", at + 4 + 16 * stream[at]
                else:
                    raise ValueError(f"encoding {encoding}")
                pieces.append((start, at, name))
                if encoding == -224:
                    break
    except (ValueError, IndexError, struct.error, TypeError):
        pass
    result = {}
    for part, (first, last) in ranges.items():
        kinds = {}
        for start, end, name in pieces:
            if start >= first and end <= last:
                kinds[name] = kinds.get(name, 0) + end - start
        kinds["other"] = kinds.get("other", 0) + (last - first) - sum(kinds.values())
        result[part] = kinds
    return result


def describe(kinds, updates):
    return ", ".join(f"{name} {size / updates:.0f}" for name, size in sorted(kinds.items(), key=lambda k: -k[1])
                     if size)


def ratio(a, b):
    return f"{a / b:6.2f}" if b else "   n/a"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--updates", type=int, default=200, help="steps per part")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--driver", default=os.path.join(root, "build", "app", "tessel_script_driver"))
    # Speed 1 gives JPEG quality 80 with 4:2:0 chroma; see the README for how the level was matched.
    parser.add_argument("--quality-level", type=int, default=5)
    parser.add_argument("--compress-level", type=int, default=2)
    parser.add_argument("--quiet", type=float, default=60, help="ms without server bytes that end an update")
    flags = parser.parse_args()

    tools = {"Xvfb": "xvfb", "x11vnc": "x11vnc", "xtigervncviewer": "tigervnc-viewer", "xwd": "x11-apps",
             "xwininfo": "x11-utils"}
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        packages = " ".join(sorted({tools[tool] for tool in missing}))
        fail(f"{', '.join(missing)} not found: this benchmark needs the Debian packages "
             f"{' '.join(tools.values())} (apt-get install {packages})")
    if not os.access(flags.driver, os.X_OK):
        fail(f"{flags.driver} is missing: build the target tessel_script_driver (or give --driver)")

    tessel_runs, tessel_still, vnc_runs, vnc_idle = [], [], [], []
    for run in range(flags.runs):
        parts, still = run_tessel(flags.driver, flags.updates)
        tessel_runs.append(parts)
        tessel_still.append(still)
        parts, idle, still, stream, wrong = run_x11vnc(flags.driver, flags.updates, flags, keep_stream=run == 0)
        vnc_runs.append(parts)
        vnc_idle.append(idle / still)
        if run == 0:
            settings = jpeg_settings(stream)
            described = ", ".join(f"{count} at quality {q} {s}" for (q, s), count in sorted(settings.items()))
            print(f"x11vnc JPEG pictures (QualityLevel {flags.quality_level}, CompressLevel "
                  f"{flags.compress_level}): {described or 'none'}; tessel: quality 80 4:2:0")
            breakdown = rfb_breakdown(stream, {name: part["range"] for name, part in parts.items()})
            for name in PARTS:
                print(f"  {name}, bytes per update by kind (this run): tessel "
                      f"{describe(tessel_runs[0][name]['kinds'], flags.updates)}; x11vnc "
                      f"{describe(breakdown[name], flags.updates)}")
        missed = "; ".join(f"{name} {part['missed']}" for name, part in parts.items() if part["missed"]) or "none"
        print(f"run {run + 1}/{flags.runs}: x11vnc steps without an update within 1 s: {missed}; viewer pixels "
              f"unlike the screen at the end: {wrong:.2%}", flush=True)

    idle = statistics.median(vnc_idle)
    print(f"\nmedians over {flags.runs} runs, {flags.updates} steps per part")
    print(f"{'part':<14} {'bytes tessel':>13} {'x11vnc':>10} {'ratio':>6}   {'CPU ms tessel':>13} "
          f"{'x11vnc':>7} {'ratio':>6}   {'x11vnc busy':>11} {'ratio':>6}")
    for name in PARTS:
        tb = statistics.median(run[name]["bytes"] for run in tessel_runs)
        vb = statistics.median(run[name]["bytes"] for run in vnc_runs)
        tc = statistics.median(run[name]["cpu"] for run in tessel_runs) * 1000
        vc = statistics.median(run[name]["cpu"] for run in vnc_runs) * 1000
        busy = statistics.median(run[name]["cpu"] - idle * run[name]["wall"] for run in vnc_runs) * 1000
        print(f"{name:<14} {tb:13.0f} {vb:10.0f} {ratio(tb, vb)}   {tc:13.1f} {vc:7.1f} {ratio(tc, vc)}   "
              f"{busy:11.1f} {ratio(tc, busy)}")
    walls = {name: statistics.median(run[name]["wall"] for run in vnc_runs) for name in PARTS}
    print("ratio = tessel / x11vnc. x11vnc's CPU counts its whole process over each part, which lasted "
          + ", ".join(f"{walls[name]:.1f} s" for name in PARTS) + " (it waits for every update); on a still "
          f"screen it spends {idle * 1000:.1f} ms per second polling, and 'x11vnc busy' is its CPU less "
          f"that. tessel spends {statistics.median(tessel_still) * 1000:.2f} ms on a batch of a still screen.")


if __name__ == "__main__":
    main()
