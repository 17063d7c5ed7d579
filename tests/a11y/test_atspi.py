"""A screen reader's view of the window over AT-SPI, on a private accessibility bus:
each half-move is announced while the focus stays on a button, the board is an
object "Доска" whose description is the position in words, and the list of a PGN file's
games is a table whose cells the focus walks.

Runs with the system's Python, which has the AT-SPI bindings (python3-gi,
gir1.2-atspi-2.0)."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "realwindow"))
import xwin  # noqa: E402

EXE = os.environ.get("CHESSREPLAY_EXE", os.path.join(xwin.ROOT, "build", "app", "chessreplay"))
RECORD = os.path.join(xwin.DATA, "morphy-opera-1858.txt")


def start_bus():
    """A session bus of our own, with the accessibility bus and its registry on it; their
    sockets in a runtime folder of our own, so that no other run's bus is met."""
    os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="chessreplay-atspi-")
    os.chmod(os.environ["XDG_RUNTIME_DIR"], 0o700)
    out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         check=True, capture_output=True, text=True).stdout.split()
    address, pid = out[0], int(out[1])
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ["GSETTINGS_BACKEND"] = "memory"  # nothing written to the user's settings
    # In a process group of its own: the bus it starts goes with it.
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
    a11y = xwin.wait_for(lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True, text=True).stdout.strip())
    registry = subprocess.Popen(["/usr/libexec/at-spi2-registryd", "--use-gnome-session=false"],
                                env={**os.environ, "AT_SPI_BUS_ADDRESS": a11y},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
    time.sleep(0.5)
    return [registry, launcher], pid


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.procs, cls.bus_pid = start_bus()
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        cls.Atspi, cls.GLib = Atspi, GLib
        cls.said = []
        cls.listener = Atspi.EventListener.new(cls.on_showing)
        cls.listener.register("object:state-changed:showing")
        cls.focused = []
        cls.focus_listener = Atspi.EventListener.new(cls.on_focused)
        cls.focus_listener.register("object:state-changed:focused")

    @classmethod
    def tearDownClass(cls):
        for p in cls.procs:
            os.killpg(p.pid, signal.SIGTERM)
            p.wait()
        os.kill(cls.bus_pid, signal.SIGTERM)
        shutil.rmtree(os.environ["XDG_RUNTIME_DIR"], ignore_errors=True)

    @classmethod
    def on_showing(cls, event):
        try:
            if event.detail1 and event.source.get_role() == cls.Atspi.Role.NOTIFICATION:
                cls.said.append(event.source.get_name())
        except cls.GLib.GError:
            pass  # an object already gone, such as one of the closed file dialog

    @classmethod
    def on_focused(cls, event):
        try:
            if event.detail1:
                cls.focused.append(event.source)
        except cls.GLib.GError:
            pass

    def pump(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            while self.GLib.MainContext.default().iteration(False):
                pass
            time.sleep(0.02)

    def wait_said(self, n, timeout=10):
        end = time.time() + timeout
        while len(self.said) < n and time.time() < end:
            self.pump(0.1)
        return self.said

    def application(self, p):
        """The program's object on the accessibility bus, once it is there."""
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            try:
                a = desktop.get_child_at_index(i)
                if a and a.get_process_id() == p.proc.pid and a.get_child_count() > 0:
                    return a
            except self.GLib.GError:
                pass
        return None

    def find(self, obj, name, depth=0, role=None):
        if obj is None or depth > 12:
            return None
        if obj.get_name() == name and (role is None or obj.get_role_name() == role):
            return obj
        for i in range(obj.get_child_count()):
            found = self.find(obj.get_child_at_index(i), name, depth + 1, role)
            if found:
                return found
        return None

    def start(self, args=()):
        env = {"DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "GSETTINGS_BACKEND": "memory"}
        p = xwin.Program(EXE, args=args, extra_env=env)
        self.addCleanup(p.kill)
        # Events reach listeners once the program's bridge has registered on the bus.
        end = time.time() + 20
        while self.application(p) is None and time.time() < end:
            self.pump(0.2)
        self.pump(0.5)
        return p

    def test_a_keyboard_walk_is_read_out(self):
        p = self.start()
        # Open a sample record with the keyboard: the focus starts on "Открыть".
        p.key("Return")
        dlg = xwin.wait_for(lambda: [w for w in p.windows(".*") if w != p.wid])[0]
        xwin.run("xdotool", "windowfocus", "--sync", dlg)
        time.sleep(0.3)
        p.type(RECORD)
        p.key("Return")
        xwin.wait_for(lambda: not [w for w in p.windows(".*") if w == dlg])
        xwin.run("xdotool", "windowfocus", "--sync", p.wid)
        del self.said[:]
        # As a listener would: each key once the half-move before it has been heard.
        for n, key in enumerate(["Right", "Right", "Right", "Left"], 1):
            p.key(key)
            self.wait_said(n)
        self.assertEqual(self.said, [
            "Ход №1 : черные. Последний ход: e2-e4",
            "Ход №2 : белые. Последний ход: e7-e5",
            "Ход №2 : черные. Последний ход: Кg1-f3",
            "Ход №2 : белые. Последний ход: e7-e5",
        ])
        # The board, in words, where the replay stands; the keyboard focus never moved.
        app = self.application(p)
        board = self.find(app, "Доска")
        self.assertIsNotNone(board)
        self.assertEqual(board.get_description(),
                         "Белые: Крe1, Фd1, Лa1, Лh1, Сc1, Сf1, Кb1, Кg1, a2, b2, c2, d2, e4, f2, "
                         "g2, h2. Черные: Крe8, Фd8, Лa8, Лh8, Сc8, Сf8, Кb8, Кg8, a7, b7, c7, d7, "
                         "e5, f7, g7, h7. Последний ход: e7-e5")
        opened = self.find(app, "Открыть")
        self.assertTrue(opened.get_state_set().contains(self.Atspi.StateType.FOCUSED))

    def test_each_half_move_is_said_once(self):
        """A wrong piece's box, then the start: said once, as Stop says it; Left from the
        first half-move goes back to the start."""
        p = self.start([os.path.join(xwin.DATA, "wrong-piece.txt")])
        xwin.run("xdotool", "windowfocus", "--sync", p.wid)
        del self.said[:]
        p.key("End")
        self.wait_said(1)
        p.key("Right")
        box = xwin.wait_for(lambda: p.windows("^ОШИБКА: не верно указана фигура$"))[0]
        xwin.run("xdotool", "windowfocus", "--sync", box)
        p.key("Return")
        xwin.wait_for(lambda: not p.windows("^ОШИБКА: не верно указана фигура$"))
        xwin.run("xdotool", "windowfocus", "--sync", p.wid)
        for n, key in enumerate(["Right", "Left"], 3):
            self.wait_said(n - 1)
            self.pump(0.5)  # time for a further announcement to come
            p.key(key)
        self.wait_said(4)
        self.pump(1)
        self.assertEqual(self.said, [
            "Ход №3 : белые. Последний ход: Кb8-c6",
            "Ход №1 : белые.",
            "Ход №1 : черные. Последний ход: e2-e4",
            "Ход №1 : белые.",
        ])

    def test_the_list_of_a_files_games_is_a_table_the_focus_walks(self):
        """A PGN file of several games given on the command line: the list is a table named
        "Партии" whose column headers and cells read the games; the focus starts on the first
        game and Down moves it to the next; Return opens that game."""
        folder = tempfile.mkdtemp(prefix="chessreplay-atspi-pgn-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        games = os.path.join(folder, "games.pgn")
        with open(games, "w", encoding="utf-8") as f:
            f.write('[White "Tal, Mihail"]\n[Black "Петросян, Тигран"]\n[Result "1/2-1/2"]\n\n'
                    '1. e4 c5 1/2-1/2\n\n[White "Nguyễn, Ngọc Trường Sơn"]\n[Black "Carlsen, Magnus"]\n'
                    '[Result "0-1"]\n\n1. d4 Nf6 2. c4 0-1\n')
        p = self.start([games])
        dialog = xwin.wait_for(lambda: p.windows("^Партии$"))[0]
        xwin.run("xdotool", "windowfocus", "--sync", dialog)
        self.pump(1)
        table = xwin.wait_for(lambda: self.find(self.application(p), "Партии", role="table"))
        t = table.get_table_iface()
        self.assertEqual((t.get_n_rows(), t.get_n_columns()), (2, 7))
        self.assertEqual([t.get_column_header(c).get_name() for c in range(7)],
                         ["№", "Белые", "Чёрные", "Результат", "Дата", "Событие", "Ходы"])
        self.assertEqual([t.get_accessible_at(1, c).get_name() for c in range(3)],
                         ["2", "Nguyễn, Ngọc Trường Sơn", "Carlsen, Magnus"])
        self.assertIn("Enter открывает", table.get_description())
        del self.focused[:]
        p.key("Down")
        end = time.time() + 10
        while not self.focused and time.time() < end:
            self.pump(0.1)
        cell = self.focused[-1]
        self.assertEqual(cell.get_role(), self.Atspi.Role.TABLE_CELL)
        self.assertEqual((cell.get_name(), cell.get_parent().get_name()), ("2", "Партии"))
        p.key("Return")
        xwin.wait_for(lambda: not p.windows("^Партии$"))
        self.assertEqual(self.find(self.application(p), "d2-d4").get_role(),
                         self.Atspi.Role.TABLE_CELL)


if __name__ == "__main__":
    unittest.main()
