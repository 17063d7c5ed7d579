"""The installed program: `cmake --install` into a temporary prefix, then started
through bin/chessreplay from other folders, at scale 1 and 2, in a real X window;
and the installed commands beside it.

Uses its own virtual X server (large enough for the 2x window) so that no other
real-window test's window can cover the board being grabbed."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "realwindow"))
import xwin  # noqa: E402

BUILD = os.environ.get("CHESSREPLAY_BUILD_DIR", os.path.join(xwin.ROOT, "build"))
ICON_SIZES = (16, 32, 48, 64, 128, 256)
SCALING = ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
           "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI")


def install(parent):
    # A blank in the prefix checks the launcher's and the desktop entry's quoting.
    prefix = os.path.join(parent, "inst dir")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    return prefix


def ppm(*convert_args):
    return subprocess.run(["convert", *convert_args, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout


def client_size(wid):
    out = xwin.run("xwininfo", "-id", wid)
    return (int(re.search(r"Width:\s+(\d+)", out).group(1)), int(re.search(r"Height:\s+(\d+)", out).group(1)))


class InstalledTest(unittest.TestCase):
    def setUp(self):
        for k in SCALING:
            os.environ.pop(k, None)
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.prefix = install(self.tmp)
        self.data = os.path.join(self.prefix, "share", "chessreplay")

    def start(self, exe, cwd, scale=None, args=()):
        if scale:
            os.environ["QT_SCALE_FACTOR"] = str(scale)
        try:
            p = xwin.Program(exe, cwd=cwd, args=args)
        finally:
            os.environ.pop("QT_SCALE_FACTOR", None)
        self.addCleanup(p.kill)
        return p

    def assert_board(self, p, scale=1):
        """The start position, each board pixel a scale x scale block of one colour."""
        want = xwin.composite(xwin.initial_field())
        n = 417 * scale

        differing = []

        def matches():
            b = p.grab(0, 0, n, n)
            differing[:] = [sum(1 for y in range(n) for x in range(n) if b[y][x] != want[y // scale][x // scale])]
            return differing[0] == 0
        try:  # the first frame may come a little after the window is mapped
            xwin.wait_for(matches, timeout=10, step=0.2)
        except TimeoutError:
            pass
        self.assertEqual(differing, [0])

    def test_desktop_entry_icons_and_data(self):
        path = os.path.join(self.prefix, "share", "applications", "chessreplay.desktop")
        with open(path, encoding="utf-8") as f:
            entry = dict(l.split("=", 1) for l in f.read().splitlines()[1:] if "=" in l)
        self.assertEqual(entry["Path"], self.data)
        self.assertEqual(entry["Exec"], '"' + os.path.join(self.prefix, "bin", "chessreplay") + '" %f')
        self.assertEqual((entry["Icon"], entry["Terminal"], entry["Categories"], entry["MimeType"]),
                         ("chessreplay", "false", "Game;BoardGame;",
                          "text/plain;application/x-chess-pgn;application/vnd.chess-pgn;"))
        validate = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((validate.returncode, validate.stdout + validate.stderr), (0, ""))
        src = os.path.join(xwin.ROOT, "app", "res", "icon.bmp")
        for size in ICON_SIZES:
            png = os.path.join(self.prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                               "chessreplay.png")
            self.assertEqual(ppm(png), ppm(src, "-sample", f"{size}x{size}!"), png)
        wanted = {f for f in os.listdir(xwin.DATA) if f.endswith((".bmp", ".txt")) or f == "README.md"}
        self.assertEqual(set(os.listdir(self.data)), wanted)

    def test_software_centre_entry(self):
        """Named by its id, it lists the commands this install put into bin, launches the
        installed menu entry and carries the project's version."""
        folder = os.path.join(self.prefix, "share", "metainfo")
        (name,) = os.listdir(folder)
        root = ET.parse(os.path.join(folder, name)).getroot()
        self.assertEqual(name, root.findtext("id") + ".metainfo.xml")
        self.assertEqual(sorted(b.text for b in root.iter("binary")),
                         sorted(os.listdir(os.path.join(self.prefix, "bin"))))
        self.assertEqual([l.text for l in root.iter("launchable")], ["chessreplay.desktop"])
        self.assertEqual([r.get("version") for r in root.iter("release")], [os.environ["CHESSREPLAY_VERSION"]])

    def test_record_checker(self):
        check = os.path.join(self.prefix, "bin", "chessreplay-check")
        ok = subprocess.run([check, os.path.join(self.data, "morphy-opera-1858.txt")], capture_output=True)
        bad = subprocess.run([check, os.path.join(self.data, "wrong-piece.txt")], capture_output=True)
        self.assertEqual((ok.returncode, bad.returncode), (0, 1))

    def test_gif_maker_uses_the_installed_pictures(self):
        """From a folder without pictures, with no display, also through a link to it."""
        os.mkdir(os.path.join(self.tmp, "links"))
        link = os.path.join(self.tmp, "links", "chessreplay-render")
        os.symlink(os.path.join(self.prefix, "bin", "chessreplay-render"), link)
        record = os.path.join(self.data, "morphy-opera-1858.txt")
        gif, png = os.path.join(self.tmp, "opera.gif"), os.path.join(self.tmp, "start.png")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        for args in ([record, "-o", gif], [record, "--at", "0", "-o", png]):
            r = subprocess.run([link, *args], cwd="/", env=env, capture_output=True)
            self.assertEqual((r.returncode, r.stderr), (0, b""), args)
        want = xwin.composite(xwin.initial_field())
        for picture in (gif + "[0]", png):
            got = xwin.parse_ppm(ppm(picture))
            self.assertEqual((len(got), len(got[0])), (417, 417), picture)
            self.assertEqual(xwin.differing(got, want), 0, picture)

    def test_record_relative_to_the_callers_folder(self):
        # The launcher enters the data folder; the record is still found where the user is.
        work = os.path.join(self.tmp, "my games")
        os.mkdir(work)
        with open(os.path.join(work, "bad.txt"), "wb") as f:
            f.write(b"e2-e4;e7-e5\r\n")
        p = self.start(os.path.join(self.prefix, "bin", "chessreplay"), cwd=work, args=["bad.txt"])
        xwin.wait_for(lambda: p.windows("^ОШИБКА: не удается расшифровать файл$"))
        self.assertEqual(os.readlink(f"/proc/{p.proc.pid}/cwd"), self.data)

    def test_launcher_passes_arguments_on(self):
        # In place of the program, a script that writes down its folder and arguments.
        exe = os.path.join(self.prefix, "libexec", "chessreplay", "chessreplay")
        os.remove(exe)
        with open(exe, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\0" "$PWD" "$@"\n')
        os.chmod(exe, 0o755)
        work = os.path.join(self.tmp, "my games")
        os.mkdir(work)
        cases = [
            (["a.txt"], [f"{work}/a.txt"]),
            (["/abs/b.txt", ""], ["/abs/b.txt", ""]),
            (["sub/c.txt", "d.txt"], [f"{work}/sub/c.txt", f"{work}/d.txt"]),
            # Qt's own options: their values pass as given, or made absolute where they name a file.
            (["-platform", "offscreen", "e.txt"], ["-platform", "offscreen", f"{work}/e.txt"]),
            (["--style", "fusion", "-display", ":1", "-qwindowtitle", "t"],
             ["--style", "fusion", "-display", ":1", "-qwindowtitle", "t"]),
            (["-stylesheet", "my.qss", "-qwindowicon", "/i.png", "-reverse", "f.txt"],
             ["-stylesheet", f"{work}/my.qss", "-qwindowicon", "/i.png", "-reverse", f"{work}/f.txt"]),
            (["--", "-platform", "a:/g.txt"], ["--", f"{work}/-platform", f"{work}/a:/g.txt"]),
            (["--help"], ["--help"]),
            # The number of a PGN file's game is no file.
            (["--game", "3", "g.pgn", "--game=4"], ["--game", "3", f"{work}/g.pgn", "--game=4"]),
            # Each option that names a file, with a dash-leading value (which only an option
            # that takes a value makes absolute), an empty one, or none.
            (["-qwindowicon", "-i.png", "--qwindowicon", "-j.png"],
             ["-qwindowicon", f"{work}/-i.png", "--qwindowicon", f"{work}/-j.png"]),
            (["--stylesheet", "-s.qss", "-platformpluginpath", "-p", "--platformpluginpath", "-q"],
             ["--stylesheet", f"{work}/-s.qss", "-platformpluginpath", f"{work}/-p",
              "--platformpluginpath", f"{work}/-q"]),
            (["-stylesheet", "", "h.txt"], ["-stylesheet", "", f"{work}/h.txt"]),
            (["-stylesheet", "-x.qss", "-platform", "-y"], ["-stylesheet", f"{work}/-x.qss", "-platform", "-y"]),
            (["-session", "s.txt", "-geometry", "1x1", "-style", "k.txt"],
             ["-session", "s.txt", "-geometry", "1x1", "-style", "k.txt"]),
            (["-stylesheet"], ["-stylesheet"]),  # no value at all
            # Written with "=": the file made absolute, as the spaced form's, where Qt reads that
            # form (-stylesheet only); an empty or absolute one and the others as given.
            (["-stylesheet=my.qss", "--stylesheet=sub/a=b.qss", "g.txt"],
             [f"-stylesheet={work}/my.qss", f"--stylesheet={work}/sub/a=b.qss", f"{work}/g.txt"]),
            (["-stylesheet=", "--stylesheet=/s.qss", "-qwindowicon=i.png", "--platformpluginpath=p"],
             ["-stylesheet=", "--stylesheet=/s.qss", "-qwindowicon=i.png", "--platformpluginpath=p"]),
            (["--", "-stylesheet=my.qss"], ["--", f"{work}/-stylesheet=my.qss"]),
            # After "--" options are files, a second "--" too; before it a lone dash is one.
            (["a.txt", "--", "--", "-stylesheet", "s"],
             [f"{work}/a.txt", "--", f"{work}/--", f"{work}/-stylesheet", f"{work}/s"]),
            (["-", "--", ""], [f"{work}/-", "--", ""]),
        ]
        for args, want in cases:
            r = subprocess.run([os.path.join(self.prefix, "bin", "chessreplay"), *args], cwd=work,
                               capture_output=True, check=True)
            self.assertEqual(r.stdout.decode().split("\0")[:-1], [self.data, *want], args)

        # Called through links to the command, relative and chained, or by a relative path:
        # the data folder is still found, and a record is the caller's.
        links = os.path.join(self.tmp, "links")
        os.makedirs(os.path.join(links, "deeper"))
        command = os.path.join(self.prefix, "bin", "chessreplay")
        os.symlink(os.path.relpath(command, links), os.path.join(links, "relative"))
        os.symlink("relative", os.path.join(links, "chained"))
        os.symlink(os.path.join("..", "chained"), os.path.join(links, "deeper", "chained-again"))
        os.symlink(command, os.path.join(links, "absolute"))
        calls = [(os.path.join(links, name), work)
                 for name in ("relative", "chained", os.path.join("deeper", "chained-again"), "absolute")]
        calls.append((os.path.join(".", "chessreplay"), os.path.join(self.prefix, "bin")))
        calls.append((os.path.join("deeper", "chained-again"), links))
        for call, cwd in calls:
            r = subprocess.run([call, "a.txt"], cwd=cwd, capture_output=True)
            self.assertEqual((r.returncode, r.stderr), (0, b""), call)
            self.assertEqual(r.stdout.decode().split("\0")[:-1], [self.data, f"{cwd}/a.txt"], call)

    def test_help_and_version(self):
        exe = os.path.join(self.prefix, "bin", "chessreplay")
        for option, start in (("--help", "Использование: chessreplay"), ("--version", "chessreplay 1.")):
            r = subprocess.run([exe, option], capture_output=True, env={**os.environ, "DISPLAY": ""})
            self.assertEqual((r.returncode, r.stderr), (0, b""), option)
            self.assertTrue(r.stdout.decode().startswith(start), r.stdout)
            # An answer that cannot be written is no success.
            with open("/dev/full", "wb") as full:
                r = subprocess.run([exe, option], stdout=full, stderr=subprocess.PIPE)
            self.assertEqual(r.returncode, 2, option)
            self.assertIn("не удается записать в стандартный вывод", r.stderr.decode())

    def test_starts_from_another_folder(self):
        p = self.start(os.path.join(self.prefix, "bin", "chessreplay"), cwd="/")
        self.assertEqual(os.readlink(f"/proc/{p.proc.pid}/cwd"), self.data)
        self.assert_board(p)

    def test_moved_tree_started_through_a_link(self):
        moved = os.path.join(self.tmp, "moved")
        os.rename(self.prefix, moved)
        os.mkdir(os.path.join(self.tmp, "links"))
        link = os.path.join(self.tmp, "links", "chessreplay")
        os.symlink(os.path.join(moved, "bin", "chessreplay"), link)
        p = self.start(link, cwd=self.tmp)
        self.assert_board(p)

    def test_double_scale_keeps_layout_and_sharp_board(self):
        exe = os.path.join(self.prefix, "bin", "chessreplay")
        one = self.start(exe, cwd="/")
        origin1, size1 = one.origin, client_size(one.wid)
        one.kill()
        two = self.start(exe, cwd="/", scale=2)
        self.assertEqual(two.origin, (2 * origin1[0], 2 * origin1[1]))
        self.assertEqual(client_size(two.wid), (2 * size1[0], 2 * size1[1]))
        self.assert_board(two, scale=2)


if __name__ == "__main__":
    os.environ["CHESSREPLAY_TEST_DISPLAY"] = xwin.start_xvfb("2560x2048x24")
    unittest.main()
