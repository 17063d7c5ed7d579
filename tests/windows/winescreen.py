"""What the tests of the Windows program under Wine share: a virtual X server of their own,
the program's window found there by its title, its board read from the screen and compared
pixel for pixel with the Linux build's picture of a position (chessreplay-render --at K)."""
import os
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")
SIDE = 417  # the board, drawn one to one at the window's client origin


def wait_for_headless_desktop(prefix, timeout=60):
    """Waits until the prefix has no desktop process without a display: the one that
    wineboot starts (./test-windows boots without DISPLAY) serves every program started
    while it runs, which then cannot open a window; it ends a few seconds after its last
    program. True when none is left."""
    deadline = time.time() + timeout
    while True:
        headless = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if b"explorer.exe" not in f.read():
                        continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    env = f.read().split(b"\0")
            except OSError:
                continue
            if f"WINEPREFIX={prefix}".encode() in env and not any(
                    e.startswith(b"DISPLAY=") for e in env):
                headless.append(pid)
        if not headless or time.time() > deadline:
            return not headless
        time.sleep(0.5)


def restart_wine_server(env):
    """Ends every program of the prefix and starts its server again, with its services and
    desktop on the display of ENV. A desktop made without a display (by a window program of
    an earlier test) would otherwise stay, and the programs started later would see its
    1024 x 768 screen and be kept to that size."""
    subprocess.run(["wineserver", "-k"], capture_output=True)
    subprocess.run(["wineserver", "-w"], capture_output=True)
    # Output to nowhere: the server and the services stay, and would hold a pipe open.
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    subprocess.run(["wineserver", "-p"], check=True, **quiet)
    subprocess.run(["wine", "wineboot"], env=env, timeout=120, **quiet)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


def rgb(path, crop=None, scale=None):
    """A picture file's pixels as 8-bit RGB bytes, cropped to WxH+X+Y if given, then
    scaled by sampling (no smoothing) if given, e.g. "200%"."""
    cmd = ["convert", path]
    if crop:
        cmd += ["-crop", crop, "+repage"]
    if scale:
        cmd += ["-sample", scale]
    return run(cmd + ["-depth", "8", "rgb:-"]).stdout


def rendered(render, record, pictures, k, png, game=None):
    """The Linux build's board after K half-moves of RECORD (of its GAME, a PGN file's)."""
    run([render, record, "--pictures", pictures, "--at", str(k), "-o", png] +
        (["--game", str(game)] if game else []))
    return rgb(png)


class Screen:
    """An Xvfb (tools/xvfb.sh) for the Wine programs; env is the environment to start
    them in. Screenshots go to SHOT."""

    def __init__(self, shot, size="1280x1024x24"):
        out = run([os.path.join(TOOLS, "xvfb.sh"), size], text=True).stdout.split()
        self.display, self.pid = out[0], int(out[1])
        self.env = dict(os.environ, DISPLAY=self.display)
        self.shot = shot

    def close(self):
        os.kill(self.pid, 15)

    def windows(self, title="^Form1$"):
        """The shown windows with that title (a window still being made takes no keys)."""
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                              env=self.env, capture_output=True, text=True).stdout.split()

    def window(self, title="^Form1$", timeout=30):
        """The first window with that title, waiting for it; None when none came."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.windows(title)
            if found:
                return found[0]
            time.sleep(0.2)
        return None

    def process(self, wid):
        """The Linux process of the Wine program that owns the window."""
        return int(run(["xdotool", "getwindowpid", wid], env=self.env, text=True).stdout)

    def geometry(self, wid):
        """The window's client area on the screen: X, Y, WIDTH, HEIGHT."""
        out = run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env,
                  text=True).stdout
        return {k: int(v) for k, v in (line.split("=") for line in out.split()) if k != "SCREEN"}

    def board(self, wid, side=SIDE):
        pos = self.geometry(wid)
        run(["import", "-window", "root", self.shot], env=self.env)
        return rgb(self.shot, f"{side}x{side}+{pos['X']}+{pos['Y']}")

    def differing(self, wid, expected, timeout=10):
        """How many board pixels differ from EXPECTED, waiting up to TIMEOUT seconds for
        none to (the last frame may still be on its way to the screen)."""
        deadline = time.time() + timeout
        while True:
            got = self.board(wid)
            if got == expected or time.time() > deadline:
                break
            time.sleep(0.3)
        return sum(1 for i in range(0, len(got), 3) if got[i:i + 3] != expected[i:i + 3])

    def key(self, wid, name):
        run(["xdotool", "windowfocus", "--sync", wid], env=self.env)
        run(["xdotool", "key", name], env=self.env)
