#!/usr/bin/python3
"""What Orca spoke for each key, from the speech log of speech_log_server.py ("TIME<TAB>TEXT").

  speech_per_key.py keys LOG PIDS RECORD [options] KEY...
      For each KEY: waits until Orca is idle, presses KEY with xdotool, then waits until Orca has
      spoken and is idle again; adds to RECORD a line for the key (see report). A KEY is
      an xdotool key name ("Up", "ctrl+End") or "click:WINDOW:X:Y", a click at X, Y of that window.
      Idle: nothing spoken and less than 10% of a core used by the processes PIDS name (comma-
      separated; each with all its descendants: Orca, the program, the accessibility bus) for
      QUIET seconds. A key is "silent" when Orca is idle again without a word, or nothing was
      spoken within BOUND seconds. "type:TEXT" types TEXT (one line for it all). "KEY~TEXT"
      presses KEY (a line for each press) until what Orca says for a press holds TEXT (case
      ignored; "A|B": either), at most 40 times; when TEXT never comes, the keys after it are not pressed, the
      last press's line says so and the command exits 3.
        --bound S     the longest wait for the first utterance (60)
        --settle S    the longest wait for idle before a key (90); then the key is pressed anyway,
                      and the line says so
        --busy        no wait for idle before the first key (a key pressed while Orca is busy)
  speech_per_key.py report LOG RECORD... [--lines FILE]
      for each key of the RECORDs, the delay from the press to Orca's first utterance, or "silent"
      and why, and every utterance until the next key's press (the last key: until Orca was idle
      again), with its delay; a line "(Orca restarted)" in a RECORD is shown as a key would be,
      with what Orca said as it started. --lines FILE: the list's
      lines, one a line; each utterance is followed by the numbers of the lines whose text it
      holds (1-based: "line 7", or "lines 7..90 (12 with that text)")
  speech_per_key.py idle LOG PIDS [--settle S]
      waits until Orca is idle; prints how long that took; exits 1 if it was not within S (90)
  speech_per_key.py said LOG RECORD
      all Orca spoke from the last key press of RECORD until now, the utterances joined by " | "
  speech_per_key.py said-at LOG RECORD TEXT
      the time of the first utterance since the last key press of RECORD that holds TEXT (case
      ignored); exits 1 when none does
  speech_per_key.py presses LOG PRESSES [--lines FILE] [--until TIME]
      the End presses of a run (PRESSES: a line "TIME COUNT" for each press, COUNT the list's lines
      just before it, "-" when not known): for each, the first utterance after it and before the
      next press (the last press: before TIME), with its delay and the lines it names; whether it
      named the newest line

Times are the clock of date +%s.%N. Prints to standard output; the KEY column as given.
"""
import os
import subprocess
import sys
import time

QUIET = 2.0            # seconds without speech and with little CPU that make Orca idle
CPU_IDLE = 0.10        # of a core, all watched processes together
FIRST_LOOK = 3.0       # no key is called silent sooner than this after its press


def utterances(log, since=0.0):
    """(time, text) of every utterance after since."""
    found = []
    try:
        with open(log) as f:
            for line in f:
                at, _, text = line.rstrip("\n").partition("\t")
                try:
                    when = float(at)
                except ValueError:
                    continue
                if when > since:
                    found.append((when, text))
    except FileNotFoundError:
        pass
    return found


def tree(pid):
    pids = [pid]
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                for child in f.read().split():
                    pids.extend(tree(int(child)))
    except OSError:
        pass
    return pids


def cpu_seconds(roots):
    ticks = 0
    for root in roots:
        for pid in tree(root):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])
            except (OSError, IndexError, ValueError):
                pass
    return ticks / os.sysconf("SC_CLK_TCK")


def wait_idle(log, roots, bound):
    """Seconds until Orca was idle, or None when it was not within bound."""
    began = time.time()
    while time.time() - began < bound:
        start, cpu = time.time(), cpu_seconds(roots)
        time.sleep(QUIET)
        spoken = utterances(log, start)
        used = cpu_seconds(roots) - cpu
        if not spoken and used < CPU_IDLE * (time.time() - start):
            return time.time() - began
    return None


class Lines:
    """The list's lines, to say which of them an utterance holds."""

    def __init__(self, path):
        self.texts = []
        if path:
            with open(path, errors="replace") as f:
                self.texts = [" ".join(line.split()) for line in f]

    def named(self, text):
        return [i + 1 for i, line in enumerate(self.texts) if line and line in text]

    def describe(self, text):
        if not self.texts:
            return ""
        found = self.named(text)
        if not found:
            return "  [no line]"
        if len(found) == 1:
            return f"  [line {found[0]}]"
        return f"  [lines {found[0]}..{found[-1]} ({len(found)} with that text)]"


def shown(text, most=120):
    """The utterance quoted, a long one cut (its length said)."""
    return f"'{text}'" if len(text) <= most else f"'{text[:most]}...' ({len(text)} characters)"


UNTIL_MOST = 40       # presses of a "KEY~TEXT" before its TEXT is given up
CHORD_HOLD = 0.15     # seconds a chord's modifiers are held before its key, and the key before they go


def press(key):
    if key.startswith("click:"):
        _, window, x, y = key.split(":")
        subprocess.run(["xdotool", "mousemove", "--window", window, x, y, "click", "1"], check=True)
    elif key.startswith("type:"):
        subprocess.run(["xdotool", "type", "--delay", "20", key[len("type:"):]], check=True)
    elif "+" in key.strip("+"):
        # A chord as a hand plays it: the modifiers held a moment before the key. With Orca
        # attached, Alt+T pressed all at once (xdotool key alt+t) opened the Tests menu in none
        # of 8 tries, with Alt held 150 ms first in all 8.
        *held, last = key.split("+")
        subprocess.run(["xdotool", *(a for m in held for a in ("keydown", m)), "sleep", str(CHORD_HOLD),
                        "key", last, "sleep", str(CHORD_HOLD), *(a for m in reversed(held) for a in ("keyup", m))],
                       check=True)
    else:
        subprocess.run(["xdotool", "key", key], check=True)


def label(key):
    if key.startswith("click:"):
        return "click"
    if key.startswith("type:"):
        return "type " + key[len("type:"):]
    return key.replace("_", " ")


def press_once(log, roots, key, bound, settle, wait):
    """Presses key, once Orca is idle (when wait), and waits until Orca has spoken and is idle
    again; (press time, end time, note, everything spoken)."""
    note = ""
    if wait and wait_idle(log, roots, settle) is None:
        note = f"Orca not idle within {settle:.0f} s before the key"
    pressed = time.time()
    press(key)
    while time.time() - pressed < bound:
        if utterances(log, pressed):
            # Everything said for this key: until Orca is idle again (bounded the same).
            wait_idle(log, roots, bound)
            break
        if time.time() - pressed >= FIRST_LOOK and wait_idle(log, roots, QUIET) is not None:
            note = note or f"Orca idle again after {time.time() - pressed:.1f} s"
            break
        time.sleep(0.1)
    else:
        note = note or f"nothing within {bound:.0f} s"
    return pressed, time.time(), note, " ".join(t for _, t in utterances(log, pressed))


def keys_command(log, roots, keys, bound, settle, busy, record):
    """Presses the keys; for each press, a line in record: press time, the time Orca was idle
    again (or bound ran out), the key, and a note."""
    with open(record, "a") as out:
        for n, key in enumerate(keys):
            key, until, wanted = key.partition("~")
            for count in range(1, UNTIL_MOST + 1 if until else 2):
                pressed, ended, note, said = press_once(log, roots, key, bound, settle,
                                                            not (busy and n == 0 and count == 1))
                reached = not until or any(w.lower() in said.lower() for w in wanted.split("|"))
                if until and not reached and count == UNTIL_MOST:
                    note = f"{note}; " if note else ""
                    note += f"'{wanted}' not spoken after {UNTIL_MOST} presses: the keys after it not pressed"
                out.write(f"{pressed:.6f}\t{ended:.6f}\t{key}\t{note}\n")
                out.flush()
                if reached:
                    break
            else:
                return 3
    return 0


def report_command(log, records, lines):
    """Each key's utterances are those from its press to the next key's press (in these records,
    in turn), or for the last key until Orca was idle after it: a word that comes late is still
    its key's."""
    rows = []
    for record in records:
        with open(record) as f:
            rows += [line.rstrip("\n").split("\t") for line in f if line.strip()]
    print(f"{'key':<16} {'first':>8}  spoken (each utterance: seconds after the press, text)")
    for n, (pressed, until, key, note) in enumerate(rows):
        pressed = float(pressed)
        until = float(rows[n + 1][0]) if n + 1 < len(rows) else float(until)
        spoken = [(w, t) for w, t in utterances(log, pressed) if w < until]
        if not spoken:
            print(f"{label(key):<16} {'silent':>8}  ({note})")
            continue
        naming = [w for w, t in spoken if lines.named(t)]
        print(f"{label(key):<16} {spoken[0][0] - pressed:7.2f}s  {len(spoken)} utterance(s)"
              + (f"; the first naming a line after {naming[0] - pressed:.2f} s" if naming
                 else "; none names a line" if lines.texts else "")
              + (f"  ({note})" if note else ""))
        for when, text in spoken:
            print(f"{'':<16} {when - pressed:7.2f}s  {shown(text)}{lines.describe(text)}")
    return 0


def said_command(log, record):
    with open(record) as f:
        rows = [line.split("\t") for line in f if line.strip()]
    if rows:
        print(" | ".join(t for _, t in utterances(log, float(rows[-1][0]))))
    return 0


def said_at_command(log, record, text):
    with open(record) as f:
        rows = [line.split("\t") for line in f if line.strip()]
    since = float(rows[-1][0]) if rows else 0.0
    found = next((w for w, t in utterances(log, since) if text.lower() in t.lower()), None)
    if found is None:
        return 1
    print(f"{found:.3f}")
    return 0


def presses_command(log, presses_path, lines, last_until):
    presses = []
    with open(presses_path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and fields[1] != "skipped":
                presses.append((float(fields[0]), fields[1]))
    spoken_count = newest = 0
    print(f"{'press':>6} {'lines':>7} {'first':>8}  spoken before the next press")
    for k, (at, count) in enumerate(presses):
        until = presses[k + 1][0] if k + 1 < len(presses) else last_until
        mine = [(w, t) for w, t in utterances(log, at) if w < until]
        if not mine:
            print(f"{k + 1:>6} {count:>7} {'silent':>8}")
            continue
        spoken_count += 1
        when, text = mine[0]
        named = lines.named(text) if lines.texts else []
        at_newest = count.isdigit() and any(n >= int(count) for n in named)
        newest += at_newest
        print(f"{k + 1:>6} {count:>7} {when - at:7.2f}s  {shown(text)}{lines.describe(text)}"
              + (" (the newest line or later)" if at_newest else "")
              + (f" (+{len(mine) - 1} more)" if len(mine) > 1 else ""))
    print(f"End presses spoken before the next press: {spoken_count} of {len(presses)};"
          f" naming a line no older than the newest at the press: {newest}")
    return 0


def main(argv):
    args = argv[1:]
    options = {"--bound": 60.0, "--settle": 90.0, "--busy": False, "--lines": None,
               "--until": float("inf")}
    rest = []
    i = 0
    while i < len(args):
        if args[i] == "--busy":
            options["--busy"] = True
        elif args[i] in options and i + 1 < len(args):
            options[args[i]] = args[i + 1] if args[i] == "--lines" else float(args[i + 1])
            i += 1
        else:
            rest.append(args[i])
        i += 1
    if len(rest) >= 5 and rest[0] == "keys":
        roots = [int(p) for p in rest[2].split(",") if p]
        return keys_command(rest[1], roots, rest[4:], options["--bound"], options["--settle"],
                            options["--busy"], rest[3])
    if len(rest) >= 3 and rest[0] == "report":
        return report_command(rest[1], rest[2:], Lines(options["--lines"]))
    if len(rest) == 3 and rest[0] == "idle":
        waited = wait_idle(rest[1], [int(p) for p in rest[2].split(",") if p], options["--settle"])
        print("not idle" if waited is None else f"{waited:.1f}")
        return 1 if waited is None else 0
    if len(rest) == 3 and rest[0] == "said":
        return said_command(rest[1], rest[2])
    if len(rest) == 4 and rest[0] == "said-at":
        return said_at_command(rest[1], rest[2], rest[3])
    if len(rest) == 3 and rest[0] == "presses":
        return presses_command(rest[1], rest[2], Lines(options["--lines"]), options["--until"])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
