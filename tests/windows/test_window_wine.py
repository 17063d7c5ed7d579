"""The Windows program under Wine on a virtual X server, driven from outside as a user
would: started with a record, its board on the screen compared pixel for pixel with the
Linux build's picture of the same position (chessreplay-render --at K), after Right
presses and a Step click; its status line and the wrong-piece box read by a second program
(window-probe.exe) under the same Wine server."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from winescreen import SIDE, Screen, rendered, restart_wine_server, rgb, run

ARGS = None
RECORD = "morphy-opera-1858.txt"
LAST = 33  # its half-moves
# Кg1-f3 with no knight on g1 after 1. e2-e4; e7-e5: the third half-move names a wrong piece.
WRONG = "e2-e4; e7-e5\r\nКe1-f3; Кb8-c6\r\n".encode("cp1251")
# A PGN file of three games: the Opera game (Paris 1858), the Immortal game (London 1851),
# the fool's mate; the second ends after 45 half-moves, the third after 4.
GAMES = """[Event "Paris"]
[White "Morphy, Paul"]
[Black "Duke Karl / Count Isouard"]
[Result "1-0"]

1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7
8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7
14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0

[Event "London"]
[White "Anderssen, Adolf"]
[Black "Kieseritzky, Lionel"]
[Result "1-0"]

1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 5. Bxb5 Nf6 6. Nf3 Qh6 7. d3 Nh5
8. Nh4 Qg5 9. Nf5 c6 10. g4 Nf6 11. Rg1 cxb5 12. h4 Qg6 13. h5 Qg5 14. Qf3 Ng8
15. Bxf4 Qf6 16. Nc3 Bc5 17. Nd5 Qxb2 18. Bd6 Bxg1 19. e5 Qxa1+ 20. Ke2 Na6
21. Nxg7+ Kd8 22. Qf6+ Nxf6 23. Be7# 1-0

[White "Fool"]
[Black "Mate"]
[Result "0-1"]

1. f3 e5 2. g4 Qh4# 0-1
""".encode()
PGN = "партии.pgn"


class WindowUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="chessreplay-wine-window.")
        # Room for the window at twice the density.
        cls.screen = Screen(os.path.join(cls.tmp, "screen.png"), "1920x1200x24")
        cls.env = cls.screen.env
        restart_wine_server(cls.env)
        # The program reads its pictures from its working folder: a folder with the 19
        # pictures and the records, as the build folder has them.
        cls.folder = os.path.join(cls.tmp, "Партии")
        shutil.copytree(ARGS.data, cls.folder)
        with open(os.path.join(cls.folder, "wrong.txt"), "wb") as f:
            f.write(WRONG)
        with open(os.path.join(cls.folder, PGN), "wb") as f:
            f.write(GAMES)
        cls.expected = {k: rendered(ARGS.render, os.path.join(ARGS.data, RECORD), ARGS.data, k,
                                    os.path.join(cls.tmp, f"at{k}.png"))
                        for k in [0, 1, 2, 3, LAST]}
        cls.games = {(game, k): rendered(ARGS.render, os.path.join(cls.folder, PGN), ARGS.data, k,
                                         os.path.join(cls.tmp, f"game{game}-{k}.png"), game)
                     for game, k in [(2, 45), (3, 4)]}

    @classmethod
    def tearDownClass(cls):
        # The programs after this test get their desktop on the display they were given.
        restart_wine_server(dict(os.environ))
        cls.screen.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def start(self, record):
        p = subprocess.Popen(["wine", ARGS.exe, record], cwd=self.folder, env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, p)
        self.wid = self.screen.window()
        if not self.wid:
            self.fail("no window Form1 appeared")
        return p

    def stop(self, p):
        p.kill()
        p.wait()
        # Gone from the screen too, before the next start looks for its window.
        deadline = time.time() + 10
        while self.screen.windows() and time.time() < deadline:
            time.sleep(0.1)

    def set_dpi(self, dpi):
        run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
             "REG_DWORD", "/d", str(dpi), "/f"], env=self.env)

    def probe(self, *args):
        out = subprocess.run(["wine", ARGS.probe, *args], env=self.env, capture_output=True,
                             timeout=60).stdout.decode("utf-8")
        return [line.split("\t") for line in out.splitlines() if line.count("\t") == 2]

    def status(self):
        for kind, cls, text in self.probe():
            if kind == "child" and cls == "ChessReplayPanel":
                return text
        return None

    def wait_for(self, what, pred, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = pred()
            if value:
                return value
            time.sleep(0.3)
        self.fail(f"waited in vain for {what}")

    def board(self):
        return self.screen.board(self.wid)

    def assert_board(self, k):
        self.assertEqual(self.screen.differing(self.wid, self.expected[k]), 0,
                         f"pixels differing from the position after {k} half-moves")

    def key(self, name):
        self.screen.key(self.wid, name)

    def test_start_right_presses_and_step_as_on_linux(self):
        self.start(RECORD)
        self.wait_for("the status line", lambda: self.status() == "Ход №1 : белые.")
        self.assert_board(0)
        self.key("Right")
        self.wait_for("white's half-move", lambda: self.status() == "Ход №1 : черные.")
        self.assert_board(1)
        self.key("Right")
        self.wait_for("black's half-move", lambda: self.status() == "Ход №2 : белые.")
        self.assert_board(2)
        # Step: the third picture button, at (536, 288) in the window, 35 pixels wide.
        run(["xdotool", "mousemove", "--window", self.wid, "553", "305", "click", "1"],
            env=self.env)
        self.wait_for("the Step click", lambda: self.status() == "Ход №2 : черные.")
        self.assert_board(3)
        texts = [t for kind, cls, t in self.probe() if kind == "child"]
        for text in ["Открыть", "Выход", "Скорость анимации:", "50"]:
            self.assertIn(text, texts)

    def test_keys_end_left_home_and_the_copied_board(self):
        self.start(RECORD)
        self.wait_for("the status line", lambda: self.status() == "Ход №1 : белые.")
        self.key("End")
        self.wait_for("the end", lambda: self.status() == "Ход №17 : черные. МАТ.")
        self.assert_board(LAST)
        self.key("Left")
        self.wait_for("one back", lambda: self.status() == "Ход №17 : белые.")
        self.key("ctrl+c")
        copied = os.path.join(self.tmp, "copied.ppm")
        self.wait_for("the copied board", lambda: subprocess.run(
            ["wine", ARGS.probe, "clip", copied], env=self.env, timeout=60).returncode == 0)
        self.assertEqual(rgb(copied), self.board(), "the clipboard holds the board shown")
        self.key("Home")
        self.wait_for("the start", lambda: self.status() == "Ход №1 : белые.")
        self.assert_board(0)

    def test_screen_readers_hear_each_half_move_and_read_the_names(self):
        self.start(RECORD)
        self.wait_for("the status line", lambda: self.status() == "Ход №1 : белые.")
        watch = subprocess.Popen(["wine", ARGS.probe, "watch", "12000"], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, watch)
        self.assertEqual(watch.stdout.readline().decode().strip(), "ready")
        self.key("Right")
        self.wait_for("white's half-move", lambda: self.status() == "Ход №1 : черные.")
        self.key("Right")
        self.wait_for("black's half-move", lambda: self.status() == "Ход №2 : белые.")
        run(["xdotool", "mousemove", "--window", self.wid, "553", "305", "click", "1"],
            env=self.env)
        self.wait_for("the Step click", lambda: self.status() == "Ход №2 : черные.")
        heard = [line.split("\t")[2] for line in
                 watch.communicate(timeout=60)[0].decode("utf-8").splitlines()
                 if line.startswith("live\t")]
        self.assertEqual(heard, ["Ход №1 : черные. Последний ход: e2-e4",
                                 "Ход №2 : белые. Последний ход: e7-e5",
                                 "Ход №2 : черные. Последний ход: Кg1-f3"])
        names = {(cls, name) for kind, cls, name, _ in
                 (line.split("\t") for line in subprocess.run(
                     ["wine", ARGS.probe, "msaa"], env=self.env, capture_output=True,
                     timeout=60).stdout.decode("utf-8").splitlines() if line.count("\t") == 3)}
        for name in ["Воспроизведение", "Пауза", "Стоп", "Шаг"]:
            self.assertIn(("Button", name), names)
        self.assertIn(("ChessReplayImage", "Доска"), names)

    def test_denser_screens_grow_the_window_and_keep_the_board_sharp(self):
        self.addCleanup(self.set_dpi, 96)
        colours = {self.expected[0][i:i + 3] for i in range(0, len(self.expected[0]), 3)}
        # The layout's client area, 647 x 430, and the board grown by the factor.
        for dpi, side, client in [(192, 2 * SIDE, (1294, 860)), (144, 626, (971, 645))]:
            with self.subTest(dpi=dpi):
                self.set_dpi(dpi)
                p = self.start(RECORD)
                try:
                    self.wait_for("the status line", lambda: self.status() == "Ход №1 : белые.")
                    size = self.screen.geometry(self.wid)
                    self.assertEqual((size["WIDTH"], size["HEIGHT"]), client)
                    time.sleep(0.5)
                    got = self.screen.board(self.wid, side)
                    if dpi == 192:
                        # Each board pixel a 2 x 2 block.
                        self.assertEqual(got, rgb(os.path.join(self.tmp, "at0.png"), scale="200%"))
                    # No smoothing: no colour that the board does not have.
                    shown = {got[i:i + 3] for i in range(0, len(got), 3)}
                    self.assertEqual(shown - colours, set())
                finally:
                    self.stop(p)

    def test_the_program_file_carries_the_window_icon(self):
        shown = os.path.join(self.tmp, "icon.ppm")
        subprocess.run(["wine", ARGS.probe, "icon", ARGS.exe, shown], env=self.env, check=True,
                       timeout=60)
        self.assertEqual(rgb(shown), rgb(ARGS.icon))

    def test_wrong_piece_box_has_its_text_as_caption(self):
        self.start("wrong.txt")
        self.wait_for("the status line", lambda: self.status() == "Ход №1 : белые.")
        for _ in range(3):
            self.key("Right")
            time.sleep(0.8)
        box = self.wait_for("the box", lambda: [w for w in self.probe() if w[0] == "window"
                                                and w[1] == "#32770"])
        caption = "ОШИБКА: не верно указана фигура"
        self.assertEqual(box[0][2], caption)
        texts = [t for kind, cls, t in self.probe() if kind == "child" and cls == "Static"]
        self.assertIn(caption, texts)
        self.probe("ok")
        # Stop after the box: the start position again.
        self.wait_for("the box to close", lambda: not [w for w in self.probe() if w[1] == "#32770"])
        self.wait_for("the restart", lambda: self.status() == "Ход №1 : белые.")
        self.assert_board(0)

    def test_a_pgn_file_of_several_games_opens_its_list(self):
        """The list "Партии" of the file's games opens; Down and Return open the second game,
        whose last position End shows as the Linux build renders it (chessreplay-render
        --game 2 --at 45); Ctrl+PageDown opens the third."""
        self.start(PGN)
        games = self.screen.window("^Партии$")
        self.assertIsNotNone(games, "no list of the games appeared")
        texts = [t for kind, cls, t in self.probe() if kind == "window" and cls == "ChessReplayList"]
        self.assertEqual(texts, ["Партии"])
        self.screen.key(games, "Down")
        self.screen.key(games, "Return")
        self.wait_for("the list to close", lambda: not self.screen.windows("^Партии$"))
        self.key("End")
        self.wait_for("the second game's end", lambda: self.status() == "Ход №23 : черные. МАТ.")
        self.assertEqual(self.screen.differing(self.wid, self.games[(2, 45)]), 0,
                         "pixels differing from game 2 after 45 half-moves")
        self.key("ctrl+Next")
        self.wait_for("the third game", lambda: self.status() == "Ход №1 : белые.")
        self.key("End")
        self.wait_for("the third game's end", lambda: self.status() == "Ход №3 : белые. МАТ.")
        self.assertEqual(self.screen.differing(self.wid, self.games[(3, 4)]), 0,
                         "pixels differing from game 3 after 4 half-moves")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ["exe", "probe", "render", "data", "icon"]:
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.exe = os.path.abspath(ARGS.exe)
    ARGS.probe = os.path.abspath(ARGS.probe)
    unittest.main(argv=[sys.argv[0]] + rest)
