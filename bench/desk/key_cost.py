#!/usr/bin/python3
"""What a key costs the program before a screen reader speaks: the CPU time of the program's
processes from the key's press to Orca's first utterance after it.

  key_cost.py LOG WATCHED PROGRAM KEY [--bound S] [--settle S]
      waits until Orca is idle (speech_per_key.py's idle: nothing spoken, the WATCHED processes
      quiet), notes the CPU time (user and system) of PROGRAM and every process it started, presses
      KEY (speech_per_key.py's keys: "ctrl+o", "F5"), and waits for Orca's first utterance after
      the press (at most BOUND s, 60); prints one line:
        DELAY CPU FIRST-UTTERANCE
      the seconds from the press to that utterance, the program's CPU seconds in that time, and
      the utterance; "- CPU silent" when nothing came within BOUND.
The CPU time is read from /proc at the utterance's arrival (looked for every 20 ms), so it holds
at most 20 ms of work after the utterance; the kernel counts it in ticks of 10 ms.
"""
import sys
import time

import speech_per_key as keys


def main(argv):
    args = argv[1:]
    bound, settle = 60.0, 90.0
    for flag in ("--bound", "--settle"):
        if flag in args:
            i = args.index(flag)
            value = float(args[i + 1])
            del args[i:i + 2]
            if flag == "--bound":
                bound = value
            else:
                settle = value
    if len(args) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    log, watched, program, key = args
    roots = [int(p) for p in watched.split(",") if p]
    keys.wait_idle(log, roots, settle)
    before = keys.cpu_seconds([int(program)])
    pressed = time.time()
    keys.press(key)
    while time.time() - pressed < bound:
        spoken = keys.utterances(log, pressed)
        if spoken:
            used = keys.cpu_seconds([int(program)]) - before
            when, text = spoken[0]
            print(f"{when - pressed:.2f} {used:.2f} {text}")
            return 0
        time.sleep(0.02)
    print(f"- {keys.cpu_seconds([int(program)]) - before:.2f} silent")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
