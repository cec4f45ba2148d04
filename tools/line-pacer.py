#!/usr/bin/env python3
"""Runs an engine and hands it its input one line at a time, at least GAP
seconds apart, starting it afresh when it hangs at its start.

Usage: line-pacer.py [+]GAP COMMAND [ARGUMENT ...]

GNU Chess 6, given several lines in one burst (as xboard writes "xboard" and
"protover 2", or "time", "otim", a move and "go"), often leaves some of them
unread until more input comes, and then never answers; and now and then it
hangs right at its start, printing nothing after its banner.  Behind this
relay it gets its lines as a person typing would give them (until it has
answered "protover", or all the time with +GAP: each gap costs clock time),
and when it has
not answered "protover" with a single feature within a few seconds, it is
started again and given the lines so far once more (at most a few times).
Meanwhile the relay has answered "protover" with "feature done=0" for it, so
that xboard waits for the engine's own "feature done=1" instead of going on
without its features after a restart.  GNU Chess also prints its features
only as further lines come in, so until its "feature done=1" the relay sends
it "easy" (which xboard sends anyway, with pondering off) every 0.2 s.
The engine's output is relayed line by line; end of input, SIGTERM and SIGINT
are passed on to the engine.
"""
import os
import signal
import subprocess
import sys
import threading
import time

STARTS = 4          # tries to get the engine past its start
ANSWER_WAIT = 3.0   # seconds for the first feature after "protover"
FEATURES_WAIT = 10.0  # seconds for the rest of them, up to "feature done=1"
NUDGE = b"easy\n"   # a line that moves the engine on: xboard sends it anyway
NUDGE_GAP = 0.2     # (pondering off); no answer, no effect


class Relay:
    def __init__(self, command, gap):
        self.command = command
        self.gap = gap
        self.child = None
        self.answered = threading.Event()
        self.done = threading.Event()
        self.lock = threading.Lock()
        self.last = 0.0

    def start(self):
        self.answered.clear()
        self.done.clear()
        self.child = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        threading.Thread(target=self.copy_output, args=(self.child,), daemon=True).start()

    def copy_output(self, child):
        for line in iter(child.stdout.readline, b""):
            if child is not self.child:
                return  # a start that was given up
            if b"feature" in line:
                self.answered.set()
                if b"done=1" in line:
                    self.done.set()
            with self.lock:
                os.write(1, line)

    def send(self, line, paced=True):
        wait = self.last + self.gap - time.monotonic() if paced else 0
        if wait > 0:
            time.sleep(wait)
        self.child.stdin.write(line)
        self.child.stdin.flush()
        self.last = time.monotonic()

    def nudge_until(self, event, seconds):
        """Sends NUDGE every NUDGE_GAP seconds until event is set or the
        time is up; returns whether it was set."""
        deadline = time.monotonic() + seconds
        while not event.wait(NUDGE_GAP):
            if time.monotonic() >= deadline:
                return False
            self.send(NUDGE, paced=False)
        return True

    def stop(self):
        try:
            self.child.kill()
            self.child.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            pass


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    pace_all = sys.argv[1].startswith("+")
    relay = Relay(sys.argv[2:], float(sys.argv[1].lstrip("+")))
    relay.start()

    def pass_on(number, _frame):
        relay.child.send_signal(number)
        sys.exit(128 + number)

    signal.signal(signal.SIGTERM, pass_on)
    signal.signal(signal.SIGINT, pass_on)
    opening = []  # the lines up to and including "protover", replayed after a restart
    starts = 1
    try:
        while True:
            line = sys.stdin.buffer.readline()
            if not line:
                break
            if not relay.answered.is_set() and starts <= STARTS:
                opening.append(line)
            relay.send(line, paced=pace_all or not relay.answered.is_set())
            if line.startswith(b"protover"):
                # xboard waits two seconds (xboard 4.9: ten) for the engine's
                # features before it goes on without them; the restarts below
                # can take longer.  "done=0" stretches that wait until the
                # engine's own "feature done=1", as the protocol allows an
                # engine to say before it answers.
                with relay.lock:
                    os.write(1, b"feature done=0\n")
                while not relay.nudge_until(relay.answered, ANSWER_WAIT) and starts < STARTS:
                    relay.stop()
                    relay.start()
                    starts += 1
                    for earlier in opening:
                        relay.send(earlier)
                if not relay.nudge_until(relay.done, FEATURES_WAIT):
                    # Its features stopped short (or never came): xboard goes
                    # on with what it has rather than wait an hour.
                    with relay.lock:
                        os.write(1, b"feature done=1\n")
    except BrokenPipeError:
        pass
    try:
        relay.child.stdin.close()
    except BrokenPipeError:
        pass
    return relay.child.wait()


if __name__ == "__main__":
    sys.exit(main())
