#!/usr/bin/env python3
"""The Windows edition's program under wine, in a pseudo-terminal that tmux
reads as a terminal would show it. wine's console turns the program's cells
into the terminal's text and the terminal's keys into console key events, so
what is checked here is what a user of the program in a console sees.

    wine_console_test.py CASE --program EXE [--key-codes EXE] [--linux-program PATH]

The terminal edition's test program for the road's comparison can be named
by QUARN_LINUX_APPGEN instead of --linux-program.

The cases: road (title, menu, a whole form, the closing screen and the file,
byte for byte as the terminal edition writes it), keys (the terminal
edition's key table through the console's key events), too_small (the size
notice, frozen, and Ctrl+C ending it with the console handed back),
music_failure (the failure line when no MIDI device opens), hand_back (the
console's modes, cursor, colours, code pages and window as they were, read
by a program of the tests inside the console), door (DOOR32.SYS for the
sysop at the console, and a caller's socket refused).
WINEPREFIX and WINEDEBUG come from the environment.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

# The test program's pauses, this many times shorter (its fast clock).
TEST_SPEED = "100"
WAIT_SECONDS = 30.0
LOOK_SECONDS = 0.02


class Failure(Exception):
    pass


class Session:
    """One program in a tmux window of its own, on a tmux server of its own."""

    def __init__(self, command, directory, width=80, height=25, environment=None):
        self.directory = directory
        self.socket = f"quarn-wine-{os.getpid()}-{id(self)}"
        self.status_file = os.path.join(directory, ".status")
        if os.path.exists(self.status_file):
            os.remove(self.status_file)  # an earlier session's in the same directory
        config = os.path.join(directory, ".tmux.conf")
        with open(config, "w") as out:
            # xterm's keys (Home is ESC [H, not screen's ESC [1~) and no status line.
            out.write("set -g default-terminal xterm\nset -g status off\nset -g escape-time 0\n")
        variables = {"LANG": "C.UTF-8", "QUARN_TEST_SPEED": TEST_SPEED}
        variables.update(environment or {})
        for name in ("WINEPREFIX", "WINEDEBUG"):
            if name in os.environ:
                variables[name] = os.environ[name]
        settings = " ".join(f"{name}={shlex.quote(value)}" for name, value in variables.items())
        # The shell stays after the program, so that its last screen can be read.
        shell = (f"env {settings} {command}; echo $? > {shlex.quote(self.status_file)}; exec sleep 600")
        self.tmux("-f", config, "new-session", "-d", "-x", str(width), "-y", str(height), "-c", directory, shell)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket, *arguments], check=True, capture_output=True,
                              text=True).stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)

    def screen(self):
        return self.tmux("capture-pane", "-p").split("\n")[:-1]

    def row(self, number):
        rows = self.screen()
        return rows[number - 1] if number <= len(rows) else ""

    def cursor(self):
        x, y, shown = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x) + 1, int(y) + 1, shown == "1"

    def words(self):
        """The screen's words in reading order, one blank between them."""
        return " ".join(" ".join(self.screen()).split())

    def wait_for(self, text, seconds=WAIT_SECONDS):
        """Waits for the text on one row, or across rows: a notice's words
        wrapped at blanks, or a line the terminal wrapped where it ran out."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            # A line the terminal wrapped goes on in the next row's first column.
            if any(text in row for row in self.screen()) or text in self.words() or text in "".join(self.screen()):
                return
            if self.exit_status() is not None:
                break
            time.sleep(LOOK_SECONDS)
        raise Failure(f"{text!r} never showed; the screen:\n" + "\n".join(self.screen()))

    def keys(self, *names):
        self.tmux("send-keys", *names)

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def exit_status(self):
        try:
            with open(self.status_file) as status:
                return int(status.read().strip())
        except (OSError, ValueError):
            return None

    def wait_for_exit(self, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            status = self.exit_status()
            if status is not None:
                return status
            time.sleep(LOOK_SECONDS)
        raise Failure("the program did not end; the screen:\n" + "\n".join(self.screen()))


def wine_command(program, *arguments):
    return " ".join(shlex.quote(part) for part in ("wine", program, *arguments))


def expect(condition, message):
    if not condition:
        raise Failure(message)


# The distribution site's form as the terminal edition's test types it, and
# the file the terminal edition writes for it.
FORM_FIELDS = [
    ["caf\u00e9", " hut", "Enter"],
    ["zed", "Left", "x", "BSpace", "Enter"],
    ["jos\u00e9 n\u00f1ez", "Enter"],
    ["springfield", "Enter"],
    ["ca", "Enter"],
    ["5551234567", "Enter"],
    ["renegade", "Tab", "Enter"],
    ["2", "Enter"],
    ["1.2 gb", "Enter"],
    ["quarn", "Enter"],
    ["C-j"],
    ["Enter"],
]
KEY_NAMES = {"Enter", "Left", "BSpace", "Tab", "C-j", "Up", "Escape"}
FORM_FILE_LINES = [
    b"Board Name: Caf\x82 Hut", b"Sysop Handle: Zed", b"Sysop Real Name: Jos\x82 N\xa4ez",
    b"Board City: Springfield", b"     State: Ca", b"Phone Number: (555)123-4567", b"BBS Software: Renegade",
    b"Number of Nodes: 2", b"Hard Drive Size: 1.2 gb", b"Other Affils:", b": quarn", b": ", b": ",
]
FORM_FILE = b"".join(line + b"\r\n\r" for line in FORM_FILE_LINES)
CLOSING_LINES = ["Quarn Application Generator", "Upload Your Application To:",
                 "You will be notified as soon as your application has been reviewed."]


def fill_form(session):
    session.wait_for("Press A Key")
    session.type("A")
    session.wait_for("Select Choice")
    session.keys("Up", "Enter")  # up from the first role wraps to the distribution site
    session.wait_for("Board Name:")
    for field in FORM_FIELDS:
        for part in field:
            if part in KEY_NAMES:
                session.keys(part)
            else:
                session.type(part)
    session.wait_for("Select Choice")
    session.type("q")


def run_road(directory, program):
    session = Session(program, directory)
    try:
        fill_form(session)
        status = session.wait_for_exit()
        screen = session.screen()
        for line in CLOSING_LINES:
            expect(any(line in row for row in screen), f"the closing screen lacks {line!r}:\n" + "\n".join(screen))
        column, row, shown = session.cursor()
        return status, (column, row, shown), screen
    finally:
        session.close()


def case_road(arguments):
    with tempfile.TemporaryDirectory(prefix="quarn-wine-") as directory:
        status, cursor, screen = run_road(directory, wine_command(arguments.program))
        expect(status == 0, f"the program ended with status {status}")
        with open(os.path.join(directory, "QUARNDIS.APP"), "rb") as made:
            windows_file = made.read()
        expect(windows_file == FORM_FILE, f"the application file differs:\n{windows_file!r}\n{FORM_FILE!r}")
        names = sorted(name for name in os.listdir(directory) if not name.startswith(".tmux") and name != ".status")
        expect(names == ["QUARNDIS.APP"], f"the directory holds {names}")
        # The console handed back: the cursor shown, on column 1 below the closing screen.
        expect(cursor[2], "the cursor is left hidden")
        expect(cursor[0] == 1 and cursor[1] == 11, f"the cursor is left at column {cursor[0]}, row {cursor[1]}")
    linux_program = arguments.linux_program or os.environ.get("QUARN_LINUX_APPGEN")
    if linux_program:
        # The terminal edition's file for the same keys, byte for byte.
        with tempfile.TemporaryDirectory(prefix="quarn-linux-") as directory:
            status, _, _ = run_road(directory, shlex.quote(linux_program))
            expect(status == 0, f"the terminal edition ended with status {status}")
            with open(os.path.join(directory, "QUARNDIS.APP"), "rb") as made:
                expect(made.read() == windows_file, "the terminal edition's file differs from the Windows edition's")


# The terminal edition's key table: the bytes xterm sends for each key (a
# terminal's own, not tmux's names for them), and the PC codes each gives.
KEY_TABLE = [
    ("up", "1b5b41", [0, 72]), ("down", "1b5b42", [0, 80]), ("left", "1b5b44", [0, 75]),
    ("right", "1b5b43", [0, 77]), ("home", "1b5b48", [0, 71]), ("end", "1b5b46", [0, 79]),
    ("page_up", "1b5b357e", [0, 73]), ("page_down", "1b5b367e", [0, 81]), ("insert", "1b5b327e", [0, 82]),
    ("delete", "1b5b337e", [0, 83]),
    ("f1", "1b4f50", [0, 59]), ("f4", "1b4f53", [0, 62]), ("f5", "1b5b31357e", [0, 63]),
    ("f10", "1b5b32317e", [0, 68]), ("f11", "1b5b32337e", [0, 133]), ("f12", "1b5b32347e", [0, 134]),
    ("shift_f5", "1b5b31353b327e", [0, 88]), ("ctrl_f1", "1b5b313b3550", [0, 94]),
    ("alt_f4", "1b5b313b3353", [0, 107]), ("ctrl_up", "1b5b313b3541", [0, 141]),
    ("alt_page_down", "1b5b363b337e", [0, 161]), ("shift_tab", "1b5b5a", [0, 15]),
    ("alt_m", "1b6d", [0, 50]), ("alt_1", "1b31", [0, 120]),
    ("ctrl_j", "0a", [10]), ("ctrl_a", "01", [1]), ("ctrl_c", "03", [3]), ("enter", "0d", [13]),
    ("backspace", "7f", [8]), ("tab", "09", [9]), ("q", "71", [113]), ("capital_q", "51", [81]),
    ("e_acute", "c3a9", [0x82]), ("pound", "c2a3", [0x9C]), ("escape", "1b", [27]),
]


def shown_codes(session):
    words = session.row(1).split()
    if len(words) < 3 or words[0] != "count" or words[-1] != "end":
        return None
    return int(words[1]), [int(word) for word in words[3:-1]]


def case_keys(arguments):
    failures = []
    with tempfile.TemporaryDirectory(prefix="quarn-wine-") as directory:
        session = Session(wine_command(arguments.key_codes), directory)
        try:
            session.wait_for("count 0 codes end")
            count = 0
            for name, sent, codes in KEY_TABLE:
                session.keys("-H", *(sent[i:i + 2] for i in range(0, len(sent), 2)))
                # Every key ends with a look at the count: the codes it gave, and no more.
                deadline = time.monotonic() + 5
                seen = shown_codes(session)
                while time.monotonic() < deadline and (seen is None or seen[0] < count + len(codes)):
                    time.sleep(LOOK_SECONDS)
                    seen = shown_codes(session)
                time.sleep(0.05)
                seen = shown_codes(session)
                given = [] if seen is None else seen[1][len(seen[1]) - (seen[0] - count):] if seen[0] > count else []
                if given != codes:
                    failures.append(f"{name}: {given}, not {codes}")
                count = seen[0] if seen else count
            expect(not failures, "keys that gave other codes:\n" + "\n".join(failures))
            session.type("ZZ")
            expect(session.wait_for_exit() == 0, "the key program did not end as asked")
        finally:
            session.close()


def case_too_small(arguments):
    with tempfile.TemporaryDirectory(prefix="quarn-wine-") as directory:
        session = Session(wine_command(arguments.program), directory, width=70, height=20)
        try:
            session.wait_for("This program needs a terminal of at least 80 x 24; this one is 70 x 20. Ctrl+C quits.")
            # Frozen: the title's key is dropped, nothing else is drawn.
            before = session.screen()
            session.type("A")
            time.sleep(0.3)
            expect(session.screen() == before, "the notice did not stand still:\n" + "\n".join(session.screen()))
            session.keys("C-c")
            status = session.wait_for_exit()
            expect(status == 130, f"Ctrl+C ended the program with status {status}, not 130")
            column, row, shown = session.cursor()
            expect(shown, "the cursor is left hidden")
            expect(column == 1, f"the cursor is left at column {column}")
            notice_rows = [number for number, text in enumerate(session.screen(), 1) if "Ctrl+C quits" in text]
            expect(notice_rows and row == notice_rows[-1] + 1,
                   f"the cursor is on row {row}, not below the notice (rows {notice_rows})")
        finally:
            session.close()


def case_music_failure(arguments):
    """With a sound card named and no MIDI device to open (wine's sound
    drivers left out), the music's failure line says so and how to go on."""
    with tempfile.TemporaryDirectory(prefix="quarn-wine-") as directory:
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
        for name in ("QUARN.MUS", "QUARN.DAT"):
            shutil.copy(os.path.join(source, name), directory)
        environment = {"BLASTER": "A220 I5 D1 T4", "WINEDLLOVERRIDES": "winealsa.drv,winepulse.drv,wineoss.drv=d"}
        session = Session(wine_command(arguments.program), directory, environment=environment)
        try:
            session.wait_for("Press A Key")
            session.type("A")
            session.wait_for("Error initialising CTMIDI.DRV driver.")
            session.wait_for("No audio output could be opened (Windows' MIDI synthesizer). Set output = silent in")
            status = session.wait_for_exit()
            expect(status == 1, f"the program ended with status {status}, not 1")
        finally:
            session.close()


def door32_sys(comm_type, handle=0):
    """A board's DOOR32.SYS for caller 12, "Ace", with 30 minutes left."""
    lines = [str(comm_type), str(handle), "38400", "Test Board", "12", "Ace Tester", "Ace", "100", "30", "1", "1"]
    return "\r\n".join(lines) + "\r\n"


def case_door(arguments):
    """The door for the sysop at the console (comm type 0): the whole road,
    the caller's file in a directory of the caller's own; a caller's socket
    (comm type 2) is refused with its reason."""
    with tempfile.TemporaryDirectory(prefix="quarn-wine-") as directory:
        with open(os.path.join(directory, "DOOR32.SYS"), "w", newline="") as drop:
            drop.write(door32_sys(0))
        session = Session(wine_command(arguments.program, "--door", "DOOR32.SYS", "--app-dir", "apps"), directory)
        try:
            fill_form(session)
            status = session.wait_for_exit()
            expect(status == 0, f"the door ended with status {status}")
        finally:
            session.close()
        with open(os.path.join(directory, "apps", "12-Ace", "QUARNDIS.APP"), "rb") as made:
            made_bytes = made.read()
        expect(made_bytes == FORM_FILE, f"the caller's file differs:\n{made_bytes!r}")
        expect(sorted(os.listdir(os.path.join(directory, "apps"))) == ["12-Ace"], "other directories were made")

        with open(os.path.join(directory, "DOOR32.SYS"), "w", newline="") as drop:
            drop.write(door32_sys(2, 1234))
        session = Session(wine_command(arguments.program, "--door", "DOOR32.SYS"), directory)
        try:
            status = session.wait_for_exit()
            expect(status == 1, f"a socket's drop file ended the door with status {status}, not 1")
            session.wait_for("hands the door a caller's socket (comm type 2), which the Windows edition does not serve yet")
        finally:
            session.close()
        # What the Windows edition has not is refused, not left undone.
        session = Session(wine_command(arguments.program, "--door", "DOOR32.SYS", "--log", "calls.log"), directory)
        try:
            status = session.wait_for_exit()
            expect(status == 2, f"--log ended the door with status {status}, not 2")
            session.wait_for("--log is not part of the Windows edition yet")
            expect(not os.path.exists(os.path.join(directory, "calls.log")), "a log was made")
        finally:
            session.close()


def case_hand_back(arguments):
    """Everything the program changes in the console is as it was after it."""
    with tempfile.TemporaryDirectory(prefix="quarn-wine-") as directory:
        session = Session(wine_command(arguments.program), directory)
        try:
            status = session.wait_for_exit()
            words = session.words()
            expect(status == 0 and "child status 0; handed back" in words,
                   f"status {status}; the screen:\n" + "\n".join(session.screen()))
        finally:
            session.close()


def case_reader(arguments):
    """The reviewer's reader needs no console: the listing names the file
    with Windows' own separators as they are, and --show gives its UTF-8
    text, code page 437 converted as Python's codec does it; in a console
    the text shows as it should."""
    with tempfile.TemporaryDirectory(prefix="quarn-wine-") as directory:
        os.makedirs(os.path.join(directory, "apps", "12-Ace"))
        with open(os.path.join(directory, "apps", "12-Ace", "QUARNDIS.APP"), "wb") as made:
            made.write(FORM_FILE)

        def run(*options):
            done = subprocess.run(["wine", arguments.program, *options], cwd=directory, capture_output=True,
                                  timeout=WAIT_SECONDS)
            expect(done.returncode == 0, f"{options} ended with status {done.returncode}: {done.stderr!r}")
            return done.stdout

        listing = run("--applications", "apps").decode("utf-8").splitlines()
        expect(len(listing) == 2 and listing[1].split()[1:] == ["distribution", "site", str(len(FORM_FILE)), "12-Ace",
                                                               "apps\\12-Ace\\QUARNDIS.APP"],
               f"the listing: {listing}")
        text = run("--show", "apps\\12-Ace\\QUARNDIS.APP")
        expected = FORM_FILE.decode("cp437").replace("\r\n\r", "\r\n").encode("utf-8")
        expect(text == expected, f"--show gave:\n{text!r}\nnot\n{expected!r}")
        # In a console, whatever its code page: the accented letter itself.
        session = Session(wine_command(arguments.program, "--show", "apps\\12-Ace\\QUARNDIS.APP"), directory)
        try:
            session.wait_for("Board Name: Caf\u00e9 Hut")
            status = session.wait_for_exit()
            expect(status == 0, f"--show in a console ended with status {status}")
        finally:
            session.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["road", "keys", "too_small", "music_failure", "hand_back", "door", "reader"])
    parser.add_argument("--program")
    parser.add_argument("--key-codes")
    parser.add_argument("--linux-program")
    arguments = parser.parse_args()
    if shutil.which("tmux") is None or shutil.which("wine") is None:
        print("tmux and wine are needed", file=sys.stderr)
        return 1
    try:
        cases = {"road": case_road, "keys": case_keys, "too_small": case_too_small,
                 "music_failure": case_music_failure, "hand_back": case_hand_back, "door": case_door,
                 "reader": case_reader}
        cases[arguments.case](arguments)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
