"""The peers' answers about a file, asked once a check.

The frame and dump checks ask the same reader the same question of the same fixture several times
(mkvinfo's elements for the reference frames and again for the track records, ffprobe's streams for
the peer comparison and again for the records, ffprobe's packets for the frames and again for the
seeks by time). A check that asks so (enable) has a peer that only reads (mkvinfo, ffprobe,
mkvmerge -J) run once for the same arguments while the files it names hold the same bytes; every
other command runs each time, and so does every command of a check that does not ask. Safe for the
checks' worker threads."""
import hashlib
import os
import subprocess
import threading

_answers = {}
_lock = threading.Lock()
_enabled = False


def enable():
    """The reading peers' answers are kept from now on, for the rest of the process."""
    global _enabled
    _enabled = True


def _reads_only(args):
    name = os.path.basename(args[0])
    return name in ("mkvinfo", "ffprobe") or (name == "mkvmerge" and "-J" in args)


def _files(args):
    """The bytes (their MD5) of every file the arguments name: a file rewritten since is asked about
    again, whatever its size and time."""
    state = []
    for a in args[1:]:
        if os.path.isfile(a):
            with open(a, "rb") as f:
                state.append((a, hashlib.md5(f.read()).hexdigest()))
    return tuple(state)


def run(args, timeout, check=False):
    """subprocess.run with the output captured; a reading peer's answer kept for the same question."""
    if not _enabled or not _reads_only(args):
        return subprocess.run(args, capture_output=True, timeout=timeout, check=check)
    key = (tuple(args), _files(args))
    with _lock:
        answer = _answers.get(key)
    if answer is None:
        answer = subprocess.run(args, capture_output=True, timeout=timeout)
        with _lock:
            _answers[key] = answer
    if check and answer.returncode != 0:
        raise subprocess.CalledProcessError(answer.returncode, args, answer.stdout, answer.stderr)
    return answer
