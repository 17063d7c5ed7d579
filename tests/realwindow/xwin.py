"""Drives the program in a real X window (Xvfb) with xdotool, as a user would,
and computes the expected board independently from the picture files."""
import atexit
import os
import re
import signal
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "data")


_display = None


def start_xvfb(screen="1280x1024x24"):
    """Starts a virtual X server on a free display (tools/xvfb.sh, as the shell
    scripts do), ended with this process."""
    r = subprocess.run([os.path.join(ROOT, "tools", "xvfb.sh"), screen],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("Xvfb did not start: " + r.stderr.strip())
    disp, pid = r.stdout.split()
    atexit.register(os.kill, int(pid), signal.SIGTERM)
    return disp


def display():
    """The virtual X server the tests share; started here when ./test did not."""
    global _display
    if _display is None:
        _display = os.environ.get("CHESSREPLAY_TEST_DISPLAY") or start_xvfb()
    return _display


def env():
    e = dict(os.environ)
    e["DISPLAY"] = display()
    for k in ("QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY"):
        e.pop(k, None)
    return e


def run(*args):
    return subprocess.run(args, env=env(), check=True, capture_output=True, text=True).stdout


def wait_for(pred, timeout=10.0, step=0.05):
    end = time.time() + timeout
    while time.time() < end:
        v = pred()
        if v:
            return v
        time.sleep(step)
    raise TimeoutError("condition not met")


class Program:
    def __init__(self, exe, cwd=DATA, args=(), extra_env=None, timeout=10.0):
        # Standard error goes to a file, read by errors() once the program has ended.
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([exe, *args], cwd=cwd, env={**env(), **(extra_env or {})},
                                     stdout=subprocess.DEVNULL, stderr=self.err)
        try:
            self.wid = wait_for(lambda: self.windows("^Form1$"), timeout=timeout)[0]
        except TimeoutError:
            self.kill()  # e.g. stopped at an error box
            raise
        run("xdotool", "windowfocus", "--sync", self.wid)
        time.sleep(0.3)
        self.origin = self.client_origin(self.wid)

    def windows(self, name):
        r = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.proc.pid), "--name", name],
                           env=env(), capture_output=True, text=True)
        return [w for w in r.stdout.split() if self.visible(w)]

    @staticmethod
    def visible(wid):
        out = subprocess.run(["xwininfo", "-id", wid], env=env(), capture_output=True, text=True).stdout
        return "IsViewable" in out

    @staticmethod
    def client_origin(wid):
        out = run("xwininfo", "-id", wid)
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
        return x, y

    def click(self, x, y):
        ox, oy = self.origin
        run("xdotool", "mousemove", str(ox + x), str(oy + y), "click", "1")

    def key(self, *keys):
        run("xdotool", "key", *keys)

    def run_keys(self, *args):
        """xdotool's keyboard commands as they are: keydown, keyup, type..."""
        run("xdotool", *args)

    def geometry(self):
        """The client area's place and size on the screen, in the screen's pixels."""
        out = run("xwininfo", "-id", self.wid)
        return tuple(int(re.search(label + r":\s+(-?\d+)", out).group(1)) for label in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def type(self, text):
        run("xdotool", "type", "--delay", "20", text)

    def grab(self, x, y, w, h):
        ox, oy = self.origin
        ppm = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{ox + x}+{oy + y}",
                              "-depth", "8", "ppm:-"], env=env(), check=True, capture_output=True).stdout
        return parse_ppm(ppm)

    def board(self):
        return self.grab(0, 0, 417, 417)

    def wait_exit(self, timeout=10):
        return self.proc.wait(timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def errors(self):
        """What the program wrote to standard error (ended first)."""
        self.kill()
        self.err.seek(0)
        return self.err.read().decode("utf-8", "replace")


def parse_ppm(data):
    parts = []
    i = 0
    while len(parts) < 4:
        while data[i:i + 1].isspace():
            i += 1
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        parts.append(data[i:j])
        i = j
    i += 1
    w, h = int(parts[1]), int(parts[2])
    px = data[i:i + w * h * 3]
    return [[tuple(px[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def read_bmp(path):
    """24-bit uncompressed BMP as rows of (r, g, b), top row first."""
    with open(path, "rb") as f:
        b = f.read()
    off = int.from_bytes(b[10:14], "little")
    w = int.from_bytes(b[18:22], "little", signed=True)
    h = int.from_bytes(b[22:26], "little", signed=True)
    bpp = int.from_bytes(b[28:30], "little")
    assert bpp == 24, path
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = (abs(h) - 1 - y) if h > 0 else y
        r = b[off + src * stride: off + src * stride + w * 3]
        rows.append([(r[x * 3 + 2], r[x * 3 + 1], r[x * 3]) for x in range(w)])
    return rows


SPRITES = {1: "WK", 2: "WQ", 3: "WL", 4: "WE", 5: "WH", 6: "WT"}
MASKS = {1: "KM", 2: "QM", 3: "LM", 4: "EM", 5: "HM", 6: "TM"}


CHECK = os.environ.get("CHESSREPLAY_CHECK",
                       os.path.join(ROOT, "build", "tools", "check", "chessreplay-check"))


def fen_field(fen):
    """{(file, rank): code} of a FEN position, white positive."""
    field = {}
    for i, row in enumerate(fen.split()[0].split("/")):
        f = 1
        for ch in row:
            if ch.isdigit():
                f += int(ch)
                continue
            field[(f, 8 - i)] = "KQRBNP".index(ch.upper()) + 1 if ch.isupper() else \
                -("kqrbnp".index(ch) + 1)
            f += 1
    return field


def initial_field():
    return fen_field("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR")


def composite(field):
    board = read_bmp(os.path.join(DATA, "EmptyDesk.bmp"))
    cache = {}

    def pic(name):
        if name not in cache:
            cache[name] = read_bmp(os.path.join(DATA, name + ".bmp"))
        return cache[name]

    for (f, r), code in field.items():
        if not code:
            continue
        s = pic(("W" if code > 0 else "B") + SPRITES[abs(code)][1])
        m = pic(MASKS[abs(code)])
        left, top = 401 - 48 * f, 48 * r - 32
        for y in range(48):
            row = board[top + y]
            for x in range(48):
                d = row[left + x]
                mm, ss = m[y][x], s[y][x]
                row[left + x] = tuple((d[k] & mm[k]) | ss[k] for k in range(3))
    return board


def differing(a, b):
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa != pb)


def replay(lines):
    """The field after the record's lines (UTF-8 text), as the program's own reader
    and rules replay them (the record checker)."""
    with tempfile.NamedTemporaryFile(suffix=".txt") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))
        f.flush()
        r = subprocess.run([CHECK, "--position", f.name], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    return fen_field(r.stdout.rsplit("позиция: ", 1)[1])
