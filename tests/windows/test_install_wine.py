"""The Windows downloads under Wine, used as a user would, in the Wine prefix that
./test-windows made (WINEPREFIX).

The installer, run silently (/S) on a Russian and on a German system: the files it puts into
Program Files, the Start-menu shortcut (read from the .lnk: target, working folder, and its
description in Russian or, for any other language, English), the "Open with" keys and the
uninstall entry; no other registry value changes. The installed program started from the
shortcut and, on a record in another folder, by the "Open with" command: its working folder
the install folder, its board on the screen pixel for pixel the Linux build's
(chessreplay-render --at K). Then the uninstall entry's QuietUninstallString, after which
the prefix's files and registry are as before the install.

The portable archive: one folder with the same files, unpacked into a folder with a Cyrillic
name and started there, as Explorer starts a program (in its own folder)."""
import argparse
import filecmp
import glob
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from winescreen import Screen, rendered, wait_for_headless_desktop

ARGS = None
RECORD = "morphy-opera-1858.txt"
LAST = 33  # its half-moves
PRODUCT = "Chess Replay"
INSTDIR = r"C:\Program Files\Chess Replay"
LINK = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Chess Replay.lnk"
OPEN_COMMAND = f'"{INSTDIR}\\chessreplay-open.exe" "%1"'
ICON = INSTDIR + r"\chessreplay.exe,0"
UNINSTALL_KEY = r"Microsoft\Windows\CurrentVersion\Uninstall\ChessReplay"
# The installer's texts in each language: the shortcut's description, the record type's name.
RUSSIAN = ("Воспроизведение записанных шахматных партий", "Запись шахматной партии",
           "Шахматные партии PGN")
ENGLISH = ("Replays recorded chess games", "Chess game record", "PGN chess games")
SOFTWARE = ["HKEY_LOCAL_MACHINE\\Software", "HKEY_CURRENT_USER\\Software"]
SESSION_MANAGER = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager"
# What Wine and the system keep there and change when they like: after the first window,
# and (the network cards) some seconds after the prefix is made.
SYSTEM_KEPT = [
    "HKEY_LOCAL_MACHINE\\Software\\Wine", "HKEY_CURRENT_USER\\Software\\Wine",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
    "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards"]


def unix(path):
    """A Windows path of the prefix's C: or of Z: (the Linux root) as a Linux path."""
    drive, rest = path[0].upper(), path[2:].replace("\\", "/")
    if drive == "Z":
        return rest
    return os.path.join(os.environ["WINEPREFIX"], "drive_c") + rest


def windows(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read_link(path):
    """A shell link's target, working folder, arguments and description (the .lnk format,
    MS-SHLLINK: header, item list, link info with the local path, then counted strings)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"L\0\0\0", f"{path} is no shell link"
    flags, = struct.unpack_from("<I", data, 0x14)
    pos, target = 0x4C, None
    if flags & 0x1:  # the target as an item list, skipped: the link info names it too
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    if flags & 0x2:
        size, _, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, pos)
        if info_flags & 0x1:
            def string(at):
                return data[at:data.index(b"\0", at)].decode("latin-1")
            target = string(pos + base) + string(pos + suffix)
        pos += size
    strings = {}
    for bit, name in [(0x4, "description"), (0x8, "relative"), (0x10, "folder"),
                      (0x20, "arguments"), (0x40, "icon")]:
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            width = 2 if flags & 0x80 else 1
            raw = data[pos + 2:pos + 2 + count * width]
            # Wine counts a closing NUL, Windows does not.
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            pos += 2 + count * width
    return dict(strings, target=target)


def split_command(line):
    """A Windows command line's words, for the simple quoting the installer writes."""
    return [a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', line)]


def parse_reg(text):
    """A regedit export as {key: {value name ("@" the default): value}}: strings as str,
    dwords as int, other types as their text."""
    keys, key, pending = {}, None, ""
    for line in text.splitlines():
        if pending or line.endswith("\\"):  # a hex value continued on the next line
            pending += line.strip()
            if line.endswith("\\"):
                pending = pending[:-1]
                continue
            line, pending = pending, ""
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            keys[key] = {}
        elif key and "=" in line and not line.startswith(";"):
            m = re.match(r'(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
            if not m:
                continue
            name = "@" if m[1] == "@" else re.sub(r"\\(.)", r"\1", m[1][1:-1])
            value = m[2]
            if value.startswith('"'):
                value = re.sub(r"\\(.)", lambda e: "\n" if e[1] == "n" else e[1], value[1:-1])
            elif value.startswith("dword:"):
                value = int(value[6:], 16)
            keys[key][name] = value
    return keys


class Downloads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if "WINEPREFIX" not in os.environ:
            raise RuntimeError("WINEPREFIX is not set: ./test-windows makes the Wine prefix")
        cls.prefix = os.environ["WINEPREFIX"]
        if not wait_for_headless_desktop(cls.prefix):
            raise RuntimeError("Wine's desktop without a display did not end")
        cls.tmp = tempfile.mkdtemp(prefix="chessreplay-wine-install.")
        cls.screen = Screen(os.path.join(cls.tmp, "screen.png"))
        record = os.path.join(ARGS.data, RECORD)
        cls.expected = {k: rendered(ARGS.render, record, ARGS.data, k,
                                    os.path.join(cls.tmp, f"at{k}.png")) for k in [0, LAST]}
        # What both downloads hold, and where each file comes from.
        cls.sources = {"chessreplay.exe": ARGS.exe, "README.md": ARGS.readme,
                       "LICENSE.txt": ARGS.license}
        for path in glob.glob(os.path.join(ARGS.data, "*.bmp")) + glob.glob(
                os.path.join(ARGS.data, "*.txt")):
            cls.sources[os.path.basename(path)] = path

    @classmethod
    def tearDownClass(cls):
        cls.screen.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def tearDown(self):
        # Whatever the test left running on this X server of ours.
        for wid in self.screen.windows():
            self.stop(self.screen.process(wid))

    def wine(self, *args, locale="C.UTF-8"):
        """Runs a Wine program to its end; its output is not kept (a program it starts
        would hold the pipes open)."""
        return subprocess.run(["wine", *args], env=dict(self.screen.env, LC_ALL=locale),
                              cwd=self.tmp, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=120)

    def files(self):
        files = set()
        for folder, dirs, names in os.walk(os.path.join(self.prefix, "drive_c")):
            files.update(os.path.join(folder, n) for n in dirs + names)
        return files

    def export(self, tree):
        """A registry tree as parse_reg gives it, without the keys the system keeps."""
        out = os.path.join(self.tmp, "export.reg")
        self.wine("regedit", "/E", windows(out), tree)
        with open(out, encoding="utf-16") as f:
            keys = parse_reg(f.read())
        return {k: v for k, v in keys.items()
                if not any((k + "\\").startswith(w + "\\") for w in SYSTEM_KEPT)}

    def state(self):
        """The prefix's files and the two Software trees of its registry."""
        return self.files(), {tree: self.export(tree) for tree in SOFTWARE}

    def deleted_at_restart(self):
        """What Windows is to delete at the next restart (MoveFileEx with
        MOVEFILE_DELAY_UNTIL_REBOOT: pairs of a path and an empty target), as Linux paths."""
        manager = self.export(SESSION_MANAGER).get(SESSION_MANAGER, {})
        value = manager.get("PendingFileRenameOperations", "")
        if not value.startswith("hex(7):"):
            return set()
        words = bytes.fromhex(value[7:].replace(",", "")).decode("utf-16-le").split("\0")
        return {unix(source.removeprefix("\\??\\")) for source, target in zip(words[::2], words[1::2])
                if source and not target}

    def assert_state(self, before, what):
        """The prefix's files and registry as BEFORE. The uninstaller runs from a copy in
        the temporary folder, which cannot delete itself and has Windows delete it at the
        next restart: that copy alone may be left, so marked. Waits for it to finish."""
        deadline = time.time() + 30
        while True:
            files = self.files()
            left = files - before[0]
            if left:
                left -= self.deleted_at_restart()
            if (not left and before[0] <= files) or time.time() > deadline:
                break
            time.sleep(0.5)
        self.assertEqual(sorted(left), [], f"files left {what}")
        self.assertEqual(sorted(before[0] - files), [], f"files removed {what}")
        for tree in SOFTWARE:
            old, new = before[1][tree], self.export(tree)
            self.assertEqual(sorted(set(new) - set(old)), [], f"keys left {what}")
            self.assertEqual(sorted(set(old) - set(new)), [], f"keys removed {what}")
            self.assertEqual({k: v for k, v in new.items() if old[k] != v}, {},
                             f"values changed {what}")

    def assert_files(self, folder, sources):
        """FOLDER holds exactly the files named in SOURCES, each the same as its source
        (None: made by the installer, not compared)."""
        self.assertEqual(sorted(os.listdir(folder)), sorted(sources), folder)
        for name, source in sources.items():
            if source:
                self.assertTrue(filecmp.cmp(os.path.join(folder, name), source, shallow=False),
                                f"{name} in {folder} differs from {source}")

    def started(self, folder):
        """The window of the program just started, after checking that its working folder
        is FOLDER; the program is ended after the test."""
        wid = self.screen.window(timeout=60)  # the prefix's first window takes longest
        self.assertIsNotNone(wid, "no window Form1 appeared")
        pid = self.screen.process(wid)
        self.addCleanup(self.stop, pid)
        self.assertEqual(os.path.realpath(f"/proc/{pid}/cwd"), os.path.realpath(folder),
                         "the program's working folder")
        return wid

    def stop(self, pid):
        """Ends the program and waits until its window is gone."""
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        deadline = time.time() + 10
        while (os.path.exists(f"/proc/{pid}") or self.screen.window(timeout=0.5)) \
                and time.time() < deadline:
            time.sleep(0.1)

    def assert_board(self, wid, k):
        self.assertEqual(self.screen.differing(wid, self.expected[k]), 0,
                         f"pixels differing from the position after {k} half-moves")

    def uninstall_if_left(self):
        if os.path.exists(unix(INSTDIR)):
            self.wine(unix(INSTDIR) + "/uninstall.exe", "/S")
            deadline = time.time() + 30
            while os.path.exists(unix(INSTDIR)) and time.time() < deadline:
                time.sleep(0.5)

    def cycle(self, locale, texts, use_program):
        """Installs on a system in LOCALE, checks what the installer made (TEXTS: the
        language it should have spoken), with USE_PROGRAM starts the program as the
        shortcut and "Open with" do, uninstalls and checks that the prefix is as before.
        Only the installer and the uninstaller see LOCALE: Wine reads a Linux command line
        in the locale's character set, and this Debian need not have a Russian locale."""
        self.assertFalse(os.path.exists(unix(INSTDIR)), "installed before the test")
        before = self.state()
        self.addCleanup(self.uninstall_if_left)
        self.assertEqual(self.wine(ARGS.setup, "/S", locale=locale).returncode, 0, "setup /S")
        after = self.state()
        self.assert_files(unix(INSTDIR), dict(self.sources, **{
            "chessreplay-open.exe": ARGS.open, "uninstall.exe": None}))
        link = read_link(unix(LINK))
        self.assertEqual(link, dict(link, target=INSTDIR + r"\chessreplay.exe", folder=INSTDIR,
                                    arguments="", description=texts[0]))
        entry = self.assert_registered(before[1], after[1], texts[1], texts[2])
        if use_program:
            self.start_installed()
        quiet = split_command(entry["QuietUninstallString"])
        self.assertEqual(self.wine(*quiet, locale=locale).returncode, 0, "uninstall /S")
        self.assert_state(before, "after the uninstall")

    def assert_registered(self, before, after, record_type, pgn_type):
        """Only keys of ours were added (with the parents they needed), with the values
        expected; nothing else changed. Returns the uninstall entry's values."""
        base = SOFTWARE[0] + "\\"
        ours = {r"Classes\ChessReplay.Record": {"@": record_type},
                r"Classes\ChessReplay.Record\DefaultIcon": {"@": ICON},
                r"Classes\ChessReplay.Record\shell\open\command": {"@": OPEN_COMMAND},
                r"Classes\.txt\OpenWithProgids": {"ChessReplay.Record": ""},
                r"Classes\Applications\chessreplay.exe": {"FriendlyAppName": PRODUCT},
                r"Classes\Applications\chessreplay.exe\DefaultIcon": {"@": ICON},
                r"Classes\Applications\chessreplay.exe\shell\open\command": {"@": OPEN_COMMAND},
                r"Classes\ChessReplay.Pgn": {"@": pgn_type},
                r"Classes\ChessReplay.Pgn\DefaultIcon": {"@": ICON},
                r"Classes\ChessReplay.Pgn\shell\open\command": {"@": OPEN_COMMAND},
                r"Classes\.pgn\OpenWithProgids": {"ChessReplay.Pgn": ""},
                r"Classes\Applications\chessreplay.exe\SupportedTypes": {".txt": "", ".pgn": ""}}
        folder = unix(INSTDIR)
        size = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))
        ours[UNINSTALL_KEY] = {
            "DisplayName": PRODUCT, "DisplayVersion": ARGS.version,
            "Publisher": "chessreplay maintainers", "DisplayIcon": ICON,
            "InstallLocation": INSTDIR, "EstimatedSize": size // 1024,
            "UninstallString": f'"{INSTDIR}\\uninstall.exe"',
            "QuietUninstallString": f'"{INSTDIR}\\uninstall.exe" /S',
            "NoModify": 1, "NoRepair": 1}
        ours = {base + key: values for key, values in ours.items()}
        old, new = before[SOFTWARE[0]], after[SOFTWARE[0]]
        for key, values in old.items():
            self.assertEqual(new.get(key, {}) | values, new.get(key), f"{key} was changed")
        for key in set(new) - set(old):
            self.assertTrue(any((k + "\\").lower().startswith(key.lower() + "\\") for k in ours),
                            f"{key} is none of ours")
        for key, values in ours.items():
            added = {n: v for n, v in new.get(key, {}).items() if n not in old.get(key, {})}
            self.assertEqual(added, values, key)
        self.assertEqual(after[SOFTWARE[1]], before[SOFTWARE[1]], "per-user keys changed")
        return new[base + UNINSTALL_KEY]

    def start_installed(self):
        """The installed program as the Start menu starts it (the shortcut, no argument),
        then as "Open with" starts it on a record (in the record's folder)."""
        self.wine("start", "/unix", unix(LINK))
        wid = self.started(unix(INSTDIR))
        self.assert_board(wid, 0)
        self.stop(self.screen.process(wid))

        folder = os.path.join(self.tmp, "Партии")
        os.makedirs(folder, exist_ok=True)
        record = os.path.join(folder, "опера Морфи.txt")
        shutil.copy(os.path.join(ARGS.data, RECORD), record)
        command = [windows(record) if a == "%1" else a for a in split_command(OPEN_COMMAND)]
        launcher = subprocess.Popen(["wine", *command], env=self.screen.env, cwd=folder,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = self.started(unix(INSTDIR))
        self.assertEqual(launcher.wait(timeout=30), 0, "chessreplay-open.exe")
        # End, once the record is read (a key before that finds nothing to go to).
        deadline = time.time() + 20
        while time.time() < deadline:
            self.screen.key(wid, "End")
            if self.screen.differing(wid, self.expected[LAST], timeout=1) == 0:
                break
        self.assert_board(wid, LAST)
        self.stop(self.screen.process(wid))

    def test_installer_on_a_russian_system(self):
        self.cycle("ru_RU.UTF-8", RUSSIAN, use_program=True)

    def test_installer_on_another_system_speaks_english(self):
        self.cycle("de_DE.UTF-8", ENGLISH, use_program=False)

    def test_portable_archive_runs_from_a_cyrillic_folder(self):
        top = f"chessreplay-{ARGS.version}"
        with zipfile.ZipFile(ARGS.zip) as z:
            self.assertEqual(sorted(n for n in z.namelist() if not n.endswith("/")),
                             sorted(f"{top}/{n}" for n in self.sources))
            unpacked = os.path.join(self.tmp, "Шахматы на флешке")
            z.extractall(unpacked)
        folder = os.path.join(unpacked, top)
        self.assert_files(folder, self.sources)
        # Explorer starts a program in its own folder.
        program = subprocess.Popen(["wine", "chessreplay.exe"], env=self.screen.env, cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(program.wait)
        self.addCleanup(program.kill)
        wid = self.started(folder)
        self.assert_board(wid, 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ["setup", "zip", "exe", "open", "readme", "license", "render", "data", "version"]:
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    for name in ["setup", "zip", "exe", "open", "readme", "license", "render", "data"]:
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    unittest.main(argv=[sys.argv[0]] + rest)
