#!/usr/bin/env python3
"""The README and the pages of docs/ promise links and commands: every
relative link must lead to a file of the checkout (and an anchor to a heading
there), and every command quoted in a code block must exist, as a file of the
checkout or as a program on this machine."""
import os
import re
import shlex
import shutil
import sys

root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Commands the documents quote that a reader may lack here and that the text
# itself tells how to get: apt and sudo (installing), rsync (publishing the
# site), man (reading the installed manual page), mail, jq and curl (the
# notice command's examples).
OUTSIDE_COMMANDS = {"apt", "sudo", "rsync", "man", "mail", "jq", "curl"}
# Words that run no command of their own, and commands whose arguments are
# paths on the reader's machine.
SHELL_WORDS = {")", "export", "env"}
PATH_COMMANDS = {"cd", "mkdir", "cp"}


def documents():
    yield os.path.join(root, "README.md")
    for folder in ("docs", "tests", "bench", "tools/song_generator"):
        path = os.path.join(root, folder)
        for name in sorted(os.listdir(path)):
            if name.endswith(".md"):
                yield os.path.join(path, name)


def anchor_of(heading):
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {anchor_of(line.lstrip("#")) for line in f if line.startswith("#")}


def code_lines(text):
    """Lines of indented blocks (after a blank line) and of fenced blocks;
    a block fenced as ```text (a diagram, say) holds no commands."""
    lines = text.split("\n")
    fenced = False
    prose = False
    in_indented = False
    previous_blank = True
    for line in lines:
        if line.startswith("```"):
            fenced = not fenced
            prose = fenced and line.strip() == "```text"
            continue
        if fenced:
            if not prose:
                yield line
        elif line.startswith("    ") and (previous_blank or in_indented):
            in_indented = True
            yield line.strip()
        else:
            in_indented = in_indented and line.strip() == ""
        previous_blank = line.strip() == ""


def command_words(line):
    """The commands a shell line runs: its first word and each one after
    | || && ; or an opening parenthesis. Lines of a file's contents (a driver
    description's settings, a log's lines) run none."""
    if line.startswith("QUARN MIDI DRIVER") or re.match(r"^[a-z]+ = ", line):
        return
    # Lines of the log of calls, as a sample shows them.
    if re.match(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ ", line):
        return
    try:
        words = shlex.split(line.replace("(", " ( ").replace(")", " ) "), comments=True)
    except ValueError:
        return
    expecting = True
    for word in words:
        if word in ("|", "||", "&&", ";", "("):
            expecting = True
        elif expecting and (word in SHELL_WORDS or re.match(r"^\w+=", word)):
            continue
        elif expecting:
            expecting = False
            if word not in PATH_COMMANDS:
                yield word


def main():
    failures = []
    for path in documents():
        where = os.path.relpath(path, root)
        folder = os.path.dirname(path)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"^[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
            if not os.path.exists(linked):
                failures.append(f"{where}: link to a missing file: {target}")
            elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
                failures.append(f"{where}: link to a missing heading: {target}")
        for line in code_lines(text):
            for word in command_words(line):
                if not re.match(r"^[\w./-]+$", word) or word in OUTSIDE_COMMANDS:
                    continue
                if "/" in word:
                    if not os.path.exists(os.path.join(root, word)) and not word.startswith(("build", "/", "~")):
                        failures.append(f"{where}: a command the checkout lacks: {word} (in: {line.strip()})")
                elif word == "quarn-appgen" or word.startswith("quarn-"):
                    continue  # the program itself, once built or installed
                elif shutil.which(word) is None:
                    failures.append(f"{where}: a command this machine lacks: {word} (in: {line.strip()})")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
