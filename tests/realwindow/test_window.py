"""Real-window tests under Xvfb: what only a real window shows."""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwin  # noqa: E402

EXE = os.environ.get("CHESSREPLAY_EXE", os.path.join(xwin.ROOT, "build", "app", "chessreplay"))
CLIENT = {"open": (469, 404), "exit": (597, 404), "play": (473, 305), "pause": (513, 305),
          "step": (553, 305), "stop": (593, 305), "speed": (580, 371)}


def write_record(lines):
    fd, path = tempfile.mkstemp(suffix=".txt")
    with os.fdopen(fd, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1251"))
    return path


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.p = xwin.Program(EXE)

    def tearDown(self):
        self.p.kill()

    def open_record(self, path):
        self.addCleanup(os.remove, path)
        self.p.key("Escape")  # nothing: Esc does not close the window
        self.p.click(*CLIENT["open"])
        dlg = xwin.wait_for(lambda: [w for w in self.p.windows(".*") if w != self.p.wid])[0]
        xwin.run("xdotool", "windowfocus", "--sync", dlg)
        time.sleep(0.3)
        self.p.type(path)
        self.p.key("Return")
        xwin.wait_for(lambda: not [w for w in self.p.windows(".*") if w == dlg])

    def set_speed(self, value):
        self.p.click(*CLIENT["speed"])
        self.p.key("ctrl+a")
        self.p.type(str(value))

    def expect_board(self, field, timeout=10):
        want = xwin.composite(field)
        got = xwin.wait_for(lambda: (lambda b: b if xwin.differing(b, want) == 0 else None)(self.p.board()),
                            timeout=timeout, step=0.2)
        self.assertEqual(xwin.differing(got, want), 0)

    def test_start_position_and_exit(self):
        self.expect_board(xwin.initial_field())
        self.p.click(*CLIENT["exit"])
        self.assertEqual(self.p.wait_exit(), 0)

    def test_record_named_on_the_command_line(self):
        record = write_record(["e2-e4; e7-e5"])
        self.addCleanup(os.remove, record)
        bad = write_record(["e2-e4;e7-e5"])
        self.addCleanup(os.remove, bad)
        self.p.kill()
        # An absolute path opens as if chosen in the dialog: Step plays its first half-move.
        self.p = xwin.Program(EXE, args=[record])
        time.sleep(0.5)
        self.set_speed(1000)
        self.p.click(*CLIENT["step"])
        self.expect_board(xwin.replay(["e2-e4;"]))
        # Of two files the first opens, and standard error says the rest was ignored.
        self.p.kill()
        self.p = xwin.Program(EXE, args=[bad, record])
        xwin.wait_for(lambda: self.p.windows("^ОШИБКА: не удается расшифровать файл$"))
        self.assertIn("открывается только первый файл", self.p.errors())
        # A missing file: the error box, under the program's title, and the window stays.
        self.p = xwin.Program(EXE, args=[record + ".missing"])
        xwin.wait_for(lambda: self.p.windows("^chessreplay$"))
        self.assertTrue(self.p.windows("^Form1$"))

    def test_keys_during_a_slow_animation_run_afterwards_in_order(self):
        self.open_record(write_record(["e2-e4; e7-e5", "d2-d4; d7-d5"]))
        self.set_speed(10)  # 100 ms a frame: 2.5 s a half-move
        self.p.key("Tab")  # out of the speed field, onto "Открыть"
        self.p.key("Right")
        time.sleep(0.5)
        self.p.key("Right", "Home", "Right")  # black's reply, back to the start, white again
        time.sleep(0.3)
        self.expect_board(xwin.replay(["e2-e4;"]), timeout=20)
        self.p.key("End")
        self.expect_board(xwin.replay(["e2-e4; e7-e5", "d2-d4; d7-d5"]))
        self.p.key("Left")
        self.expect_board(xwin.replay(["e2-e4; e7-e5", "d2-d4;"]))

    def test_writes_nothing(self):
        home = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, home)
        self.p.kill()
        folders = ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")
        self.p = xwin.Program(EXE, extra_env={k: home for k in folders})
        self.open_record(write_record(["e2-e4; e7-e5"]))
        self.open_record(write_record(["d2-d4; d7-d5"]))
        self.p.click(*CLIENT["exit"])
        self.assertEqual(self.p.wait_exit(), 0)
        self.assertEqual([os.path.join(d, f) for d, _, files in os.walk(home) for f in files], [])
        self.assertEqual(os.listdir(home), [])

    def test_step_through_a_game(self):
        lines = ["e2-e4; e7-e5", "Кg1-f3; Кb8-c6", "Сf1-c4; Сf8-c5", "0-0; Кg8-f6",
                 "Сc4-f7+; Крe8-f7", "Кf3-g5+;"]
        self.open_record(write_record(lines))
        self.set_speed(1000)
        for _ in range(11):
            self.p.click(*CLIENT["step"])
            time.sleep(0.15)
        self.expect_board(xwin.replay(lines))
        self.p.click(*CLIENT["stop"])
        self.expect_board(xwin.initial_field())

    def test_wrong_piece_box_then_start_position(self):
        self.open_record(write_record(["e2-e4; e7-e5", "Сg1-f3; Кb8-c6"]))
        self.set_speed(1000)
        for _ in range(3):
            self.p.click(*CLIENT["step"])
            time.sleep(0.2)
        box = xwin.wait_for(lambda: self.p.windows("^ОШИБКА: не верно указана фигура$"))[0]
        # While the box is open the board still shows the position before the half-move.
        xwin.run("xdotool", "windowmove", box, "900", "850")  # off the board, for the grab
        self.expect_board(xwin.replay(["e2-e4; e7-e5"]))
        xwin.run("xdotool", "windowfocus", "--sync", box)
        self.p.key("Return")
        self.expect_board(xwin.initial_field())

    def test_clicks_during_a_slow_animation_run_afterwards_in_order(self):
        lines = ["e2-e4; e7-e5", "d2-d4; d7-d5"]
        self.open_record(write_record(lines))
        self.set_speed(10)  # 100 ms a frame: 2.5 s a half-move
        self.p.click(*CLIENT["step"])
        time.sleep(0.5)
        self.p.click(*CLIENT["step"])  # plays black's reply afterwards
        self.p.click(*CLIENT["stop"])  # then back to the start
        self.p.click(*CLIENT["step"])  # and white's first half-move again
        time.sleep(0.3)
        self.expect_board(xwin.replay(["e2-e4;"]), timeout=20)
        self.assertEqual(self.p.proc.poll(), None)

    def test_a_held_key_does_not_queue_up_slides(self):
        # Knights back and forth: more half-moves than the held key can step through.
        self.open_record(write_record(["Кg1-f3; Кg8-f6", "Кf3-g1; Кf6-g8"] * 30))
        self.set_speed(50)  # 20 ms a frame: 0.5 s a half-move
        self.p.key("Tab")  # out of the speed field
        self.p.run_keys("keydown", "Right")
        time.sleep(3)  # the key repeats many times a second, far faster than the slides
        self.p.run_keys("keyup", "Right")
        self.p.key("Home")
        # Home comes after the slide under way at most, not after the queued repeats.
        self.expect_board(xwin.initial_field(), timeout=1.5)
        # and the held key did step while it was down
        self.p.key("End")
        self.expect_board(xwin.replay(["Кg1-f3; Кg8-f6", "Кf3-g1; Кf6-g8"] * 30))

    def test_the_window_stays_on_a_screen_of_higher_density(self):
        screen = (1280, 1024)
        _, _, width, height = self.p.geometry()
        self.assertEqual(self.p.origin, (238, 131))  # the stored place, where the window fits
        self.p.kill()
        for factor in ("1.5", "2"):
            self.p = xwin.Program(EXE, extra_env={"QT_SCALE_FACTOR": factor})
            x, y, w, h = self.p.geometry()
            self.assertGreater(w, width)
            self.assertGreaterEqual(min(x, y), 0, factor)  # the top-left corner is on the screen
            if w <= screen[0]:
                self.assertLessEqual(x + w, screen[0], factor)
            self.assertLessEqual(y + h, screen[1], factor)
            self.p.kill()

    def test_run_passes_its_arguments_to_the_program(self):
        if os.path.realpath(EXE) != os.path.realpath(os.path.join(xwin.ROOT, "build", "app", "chessreplay")):
            self.skipTest("./run starts the release build, which this run does not test")
        self.p.kill()
        # A record relative to the caller's folder, which is neither the repository nor data/.
        caller = os.path.join(xwin.ROOT, "tests")
        self.p = xwin.Program(os.path.join(xwin.ROOT, "run"), cwd=caller,
                              args=[os.path.join("..", "data", "morphy-opera-1858.txt")], timeout=120)
        self.set_speed(1000)
        self.p.click(*CLIENT["step"])
        self.expect_board(xwin.replay(["e2-e4;"]))


class RussianLayoutTest(unittest.TestCase):
    """Ctrl+P, Ctrl+C and Ctrl+O on a keyboard layout without Latin letters, on an X server
    of its own so that the layout reaches no other test."""

    def setUp(self):
        shared = xwin._display
        xwin._display = xwin.start_xvfb()
        self.addCleanup(setattr, xwin, "_display", shared)
        xwin.run("setxkbmap", "-layout", "ru")
        self.p = xwin.Program(EXE)
        self.addCleanup(self.p.kill)

    def test_shortcuts_by_the_keys_place(self):
        self.assertNotIn("latin", xwin.run("setxkbmap", "-query").lower())
        self.p.key("ctrl+Cyrillic_shcha")  # the O key: the file dialog
        dlg = xwin.wait_for(lambda: [w for w in self.p.windows(".*") if w != self.p.wid])[0]
        xwin.run("xdotool", "windowfocus", "--sync", dlg)
        time.sleep(0.3)
        path = write_record(["e2-e4; e7-e5", "d2-d4; d7-d5"])
        self.addCleanup(os.remove, path)
        self.p.run_keys("type", "--delay", "20", path)
        self.p.key("Return")
        xwin.wait_for(lambda: not [w for w in self.p.windows(".*") if w == dlg])
        self.p.key("ctrl+Cyrillic_ze")  # the P key: automatic replay, a half-move a second
        xwin.wait_for(lambda: xwin.differing(self.p.board(), xwin.composite(xwin.initial_field())) > 0,
                      timeout=5)


if __name__ == "__main__":
    unittest.main()
