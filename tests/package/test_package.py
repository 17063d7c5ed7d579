"""The Debian package: built with `cmake --build BUILD --target package`, its fields and
files read with dpkg-deb, checked by appstreamcli, desktop-file-validate and lintian; then
installed with apt-get, started from PATH and from its menu entry in a real X window, its
record checker run from PATH, and purged.

The install part needs root (or sudo without a password) and leaves the machine as it
found it: it purges what it installed, also when a check fails, and does not run when a
chessreplay package or any of its files is already on the machine."""
import fcntl
import glob
import gzip
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "realwindow"))
import xwin  # noqa: E402

BUILD = os.environ.get("CHESSREPLAY_BUILD_DIR", os.path.join(xwin.ROOT, "build"))
VERSION = os.environ["CHESSREPLAY_VERSION"]
# Debian's PATH for users (/etc/profile); root's lacks /usr/games, where a game's commands go.
USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
SAMPLE = "/usr/share/chessreplay/morphy-opera-1858.txt"


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=kw.pop("timeout", 300), **kw)


def build_package():
    """Builds the package as the README says and returns its path: the one .deb the build wrote."""
    arch = run("dpkg", "--print-architecture").stdout.strip()
    deb = os.path.join(BUILD, f"chessreplay_{VERSION}_{arch}.deb")
    if os.path.exists(deb):
        os.remove(deb)
    start = time.time()
    r = run("cmake", "--build", BUILD, "--target", "package", timeout=900)
    if r.returncode != 0:
        raise RuntimeError("building the package failed:\n" + r.stdout[-3000:] + r.stderr[-3000:])
    written = [f for f in glob.glob(os.path.join(BUILD, "*.deb")) if os.path.getmtime(f) >= start - 1]
    if written != [deb]:
        raise RuntimeError(f"expected the build to write {deb} only, it wrote {written}")
    return deb


def package_state():
    r = run("dpkg-query", "-W", "-f=${db:Status-Status}", "chessreplay")
    return r.stdout.strip() if r.returncode == 0 else "not-installed"


def privileged():
    """The command prefix that runs apt-get as root, or None when none does."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and run("sudo", "-n", "true").returncode == 0:
        return ["sudo", "-n"]
    return None


def desktop_entry(path):
    with open(path, encoding="utf-8") as f:
        return dict(l.split("=", 1) for l in f.read().splitlines()[1:] if "=" in l)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = build_package()
        cls.tmp = tempfile.mkdtemp()
        cls.tree = os.path.join(cls.tmp, "tree")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.tree], check=True)
        listing = run("dpkg-deb", "-c", cls.deb).stdout.splitlines()
        # "drwxr-xr-x root/root 0 2026-12-15 10:33 ./usr/bin/" -> ("d", "/usr/bin")
        entries = [(l[0], l.split(None, 5)[5].split(" -> ")[0][1:].rstrip("/")) for l in listing]
        cls.files = sorted(p for kind, p in entries if kind != "d")
        cls.dirs = sorted(p for kind, p in entries if kind == "d")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.rstrip("\n")

    def test_fields(self):
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual([self.field(f) for f in ("Package", "Version", "Architecture", "Section")],
                         ["chessreplay", VERSION, arch, "games"])
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        synopsis, *long = self.field("Description").splitlines()
        self.assertTrue(synopsis and len(long) >= 2, long)
        depends = [d.strip() for d in self.field("Depends").split(",")]
        # Computed from the binaries by dpkg-shlibdeps, with the versions the build needs.
        for lib in ("libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libstdc++6"):
            self.assertTrue(any(re.fullmatch(re.escape(lib) + r" \(>= [^)]+\)", d) for d in depends), (lib, depends))
        self.assertIn("fonts-liberation | fonts-liberation2", depends)

    def test_holds_what_cmake_install_installs(self):
        stage = os.path.join(self.tmp, "stage")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, DESTDIR=stage))
        installed = sorted("/" + os.path.relpath(os.path.join(d, f), stage)
                           for d, _, fs in os.walk(stage) for f in fs)
        # A game's commands go to /usr/games in Debian.
        self.assertEqual(self.files, sorted(re.sub(r"^/usr/bin/", "/usr/games/", f) for f in installed))
        self.assertTrue(all(p == "/usr" or p.startswith("/usr/") for p in self.files + self.dirs), self.dirs)
        self.assertIn("/usr/games/chessreplay", self.files)
        self.assertIn("/usr/libexec/chessreplay/chessreplay", self.files)

    def test_menu_and_software_centre_entries_name_packaged_files(self):
        entry = desktop_entry(os.path.join(self.tree, "usr/share/applications/chessreplay.desktop"))
        self.assertEqual((entry["Exec"], entry["Path"]), ("/usr/games/chessreplay %f", "/usr/share/chessreplay"))
        (metainfo,) = glob.glob(os.path.join(self.tree, "usr/share/metainfo/*"))
        root = ET.parse(metainfo).getroot()
        self.assertEqual(sorted(b.text for b in root.iter("binary")),
                         sorted(os.path.basename(f) for f in self.files if f.startswith("/usr/games/")))
        self.assertEqual([r.get("version") for r in root.iter("release")], [VERSION])

    def test_copyright_licence_changelog_and_readme(self):
        doc = os.path.join(self.tree, "usr/share/doc/chessreplay")
        self.assertEqual(sorted(os.listdir(doc)), ["README.md", "changelog.gz", "copyright"])
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
            paragraphs = f.read().split("\n\n")
        self.assertEqual(paragraphs[0].splitlines()[0],
                         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertRegex(paragraphs[1], r"^Files: \*\nCopyright: .+\nLicense: GPL-3\+$")
        self.assertTrue(paragraphs[2].startswith("License: GPL-3+\n"), paragraphs[2])
        self.assertIn("either version 3 of the License, or\n (at your option) any later version.", paragraphs[2])
        self.assertIn('"/usr/share/common-licenses/GPL-3"', paragraphs[2])
        # The repository's LICENSE is that text, which the package does not carry again.
        with open(os.path.join(xwin.ROOT, "LICENSE"), "rb") as f, \
                open("/usr/share/common-licenses/GPL-3", "rb") as gpl:
            self.assertEqual(f.read(), gpl.read())
        (metainfo,) = glob.glob(os.path.join(self.tree, "usr/share/metainfo/*.metainfo.xml"))
        self.assertEqual(ET.parse(metainfo).getroot().findtext("project_license"), "GPL-3.0-or-later")
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith(f"chessreplay ({VERSION}) "))
        # The user's README, as in the repository.
        with open(os.path.join(doc, "README.md"), "rb") as f, \
                open(os.path.join(xwin.ROOT, "README.md"), "rb") as readme:
            self.assertEqual(f.read(), readme.read())

    def test_manual_pages(self):
        """One page in section 6 for each command, compressed, rendering without a warning, its
        NAME line the command's, and naming every option that the command's --help names."""
        commands = sorted(os.path.basename(f) for f in self.files if f.startswith("/usr/games/"))
        self.assertEqual(commands, ["chessreplay", "chessreplay-check", "chessreplay-render"])
        pages = sorted(f for f in self.files if f.startswith("/usr/share/man/"))
        self.assertEqual(pages, sorted(f"/usr/share/man/man6/{c}.6.gz" for c in commands))
        programs = {"chessreplay": os.path.join(BUILD, "app", "chessreplay"),
                    "chessreplay-check": os.path.join(BUILD, "tools", "check", "chessreplay-check"),
                    "chessreplay-render": os.path.join(BUILD, "tools", "render", "chessreplay-render")}
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        for c in commands:
            page = os.path.join(self.tree, f"usr/share/man/man6/{c}.6.gz")
            r = run("man", "--warnings", "-E", "UTF-8", "-l", page, env=env)
            self.assertEqual((r.returncode, r.stderr), (0, ""), c)
            text = re.sub(r".\x08", "", r.stdout)  # no overstriking
            r = run("lexgrog", page, env=env)
            self.assertRegex(r.stdout, rf'^{re.escape(page)}: "{re.escape(c)} - \S', c)
            with gzip.open(page, "rt", encoding="utf-8") as f:
                self.assertIn(f'"chessreplay {VERSION}"', f.read().splitlines()[1], c)
            r = run(programs[c], "--help", env=dict(env, DISPLAY=""))
            self.assertEqual(r.returncode, 0, c)
            options = set(re.findall(r"(?<![\w-])--?[a-z][a-z-]*", r.stdout))
            self.assertIn("--help", options)
            for option in options | {"--version"}:
                self.assertRegex(text, rf"(?<![\w-]){re.escape(option)}(?![\w-])", (c, option))

    def test_validators(self):
        (metainfo,) = glob.glob(os.path.join(self.tree, "usr/share/metainfo/*.metainfo.xml"))
        r = run("appstreamcli", "validate", "--no-net", metainfo)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"(?m)^\s*[EW]:")
        r = run("desktop-file-validate", os.path.join(self.tree, "usr/share/applications/chessreplay.desktop"))
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        r = run("lintian", self.deb)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        tags = re.findall(r"(?m)^([EW]): chessreplay: (\S+)", r.stdout)
        self.assertEqual(tags, [], r.stdout)

    def test_install_start_and_purge(self):
        sudo = privileged()
        if sudo is None:
            self.skipTest("installing the package needs root or sudo without a password; "
                          "the package was built and checked, not installed")
        # One run at a time on this machine; a lock on a folder that always exists leaves no file behind.
        lock = os.open("/var/lib/dpkg", os.O_RDONLY)
        self.addCleanup(os.close, lock)
        fcntl.flock(lock, fcntl.LOCK_EX)
        state = package_state()
        if state != "not-installed":
            self.skipTest(f"a chessreplay package is already on this machine ({state}); not touching it "
                          "(apt-get purge chessreplay lets this test run)")
        present = [f for f in self.files if os.path.lexists(f)]
        if present:
            self.skipTest(f"files of the package are already on this machine, not from a package: {present[:5]}")
        new_dirs = [d for d in self.dirs if not os.path.isdir(d)]

        apt = sudo + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q",
                      "-o", "DPkg::Lock::Timeout=120"]
        plan = run(*apt, "install", "-s", "--no-install-recommends", self.deb)
        self.assertEqual(re.findall(r"(?m)^Inst (\S+)", plan.stdout), ["chessreplay"],
                         "apt-get would install more than the package (tools/deps.sh installs its "
                         "dependencies):\n" + plan.stdout + plan.stderr)
        try:
            r = run(*apt, "install", "--no-install-recommends", self.deb)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(package_state(), "installed")
            self.check_installed()
        finally:
            if package_state() != "not-installed":
                r = run(*apt, "purge", "chessreplay")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(package_state(), "not-installed")
        self.assertEqual([f for f in self.files + new_dirs if os.path.lexists(f)], [])
        self.assertNotEqual(run("appstreamcli", "get", self.app_id()).returncode, 0)

    def app_id(self):
        (metainfo,) = glob.glob(os.path.join(self.tree, "usr/share/metainfo/*.metainfo.xml"))
        return ET.parse(metainfo).getroot().findtext("id")

    def check_installed(self):
        self.addCleanup(os.environ.__setitem__, "PATH", os.environ["PATH"])
        os.environ["PATH"] = USER_PATH  # the programs below are found through it
        self.assertEqual(shutil.which("chessreplay"), "/usr/games/chessreplay")
        empty = tempfile.mkdtemp(dir=self.tmp)
        self.expect_start_position(xwin.Program("chessreplay", cwd=empty))

        # As the menu starts it: the entry's command without a file, in the entry's folder.
        entry = desktop_entry("/usr/share/applications/chessreplay.desktop")
        command = [a for a in shlex.split(entry["Exec"]) if a != "%f"]
        self.expect_start_position(xwin.Program(command[0], cwd=entry["Path"], args=command[1:]))

        r = run("man", "chessreplay-render", env=dict(os.environ, LC_ALL="C.UTF-8", MANPAGER="cat"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("chessreplay-render", r.stdout)

        r = run("chessreplay-check", SAMPLE, cwd=empty)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("загружается: да, воспроизводится до конца; ошибок: 0", r.stdout)

        # What software centres read: libappstream's pool of installed metadata.
        r = run("appstreamcli", "get", self.app_id())
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("Name: Chess Replay", r.stdout)
        self.assertEqual(os.listdir(empty), [])

    def expect_start_position(self, p):
        try:
            want = xwin.composite(xwin.initial_field())
            try:  # the first frame may come a little after the window is mapped
                xwin.wait_for(lambda: xwin.differing(p.board(), want) == 0, timeout=10, step=0.2)
            except TimeoutError:
                pass
            self.assertEqual(xwin.differing(p.board(), want), 0)
        finally:
            p.kill()


if __name__ == "__main__":
    # A termination from outside still runs the clean-up (the purge).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    os.environ["CHESSREPLAY_TEST_DISPLAY"] = xwin.start_xvfb()
    unittest.main()
