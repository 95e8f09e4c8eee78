#!/usr/bin/env python3
"""Every shape that multiplies a reader's work, opened once each, in one table beside the peers.

    open_shapes_table.py BUILD [--only SUBSTRING ...] [--read-ahead] [--no-peers] [--json FILE]

The Matroska shapes (tests/mkv/support/mkv_crafted_shapes.h, written by mkv_shapes) are read
through mkvdump --summary --budget under Wine: every frame of every track, under the work budget a
player window's opening arms, held over the opening and the pulls both, on the plain file stream
(--read-ahead: behind the read-ahead stream, as a player set to buffer its reads reads it). Each
shape is read at the counts that give about 256 KiB and 1 MiB (four times apart, from two small
files the sizes are fitted on), and the recovery probes and the cluster seek heads also at the
sizes their figures were first given at. Beside each, what ffprobe takes to read all its frames
(-count_frames) and what mkvmerge -J and mkvinfo take: wall seconds and the peak of the resident
memory of each peer process (GNU time's). The openings of app_bench's open_shapes_bench (the DNG
whose SubIFDs aim at one directory, the playlist named on every line), one process each, give
their own figures, and the time from a stop set at half of their reading's work to the reading's
end (the reading thread's processor time and the clock's; a Matroska row gives none).

The goal of every row: the opening under 2 s and 64 MiB of heap, or refused as fast with a clear
message; and the whole reading under 2 processor seconds a megabyte of input (the input taken as at
least 256 KiB) with no unit of the work budget costing more processor time than the bound
open_shapes_bench.cpp names (kNanosecondsPerUnitBound, read from there; judged where the reading
took 50 ms of processor time or more), and a stop landing within 100 ms of processor time. A row past any of these, or a refusal of a file whose frames a peer reads whole, is flagged
(MISS) and listed at the end, and the exit code is 1; the reading of every frame past 2 s or
64 MiB is noted (NOTE). Ours, of the opening (the demuxer made) and of the reading of every frame
(Wine's start not counted): seconds, the heap's peak (every malloc and free counted, the dump's
own records of the tracks included in the second), the budget's work, and the share of its
allowance the whole reading took. A Matroska file is then read again, bare (mkvdump --repeat-for:
the reader's calls without the dump's printing, hashing and heap counting), until those readings
took a second of processor time (--repeat-for): the process's times advance in steps of 10 ms, so
that a reading of a tenth of a second, timed once, is known to a tenth. Its processor time and
work a reading, and ns/unit, are the bare readings' (their count beside them); the printed
reading's processor time, the dump's own work in it, stands apart (once cpu s). The openings of
app_bench are read again the same way, each as it was read first (KYV_BENCH_REPEAT_FOR, from
--repeat-for), without the heap's count: their processor time a reading and ns/unit are the
repeated readings', the first reading's processor time stands apart (once cpu s).
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tests", "mkv"))
import mkv_fixtures as fx  # noqa: E402

MIB = 1 << 20
GOAL_SECONDS = 2.0
GOAL_HEAP = 64 * MIB
TARGETS = (256 << 10, 1 << 20)  # bytes: four times apart, the larger 1 MiB
PEER_TIMEOUT = 120
# The sizes the figures of these shapes were first given at: recovery probes beyond the reader's
# window (325 kB, 645 kB, 1.0 MB; packed nine bytes apart: 325 kB, 1.0 MB, 4.3 MB) and seek heads
# each filing a cluster location (973 kB, 3.9 MB).
NAMED = {"far_recovery_candidates": [7, 85, 172], "dense_far_recovery_candidates": [2800, 80000, 440000],
         "cluster_seek_heads": [44250, 177000]}
# Shapes whose fixed part is large (a track's 64 KiB stripped header; 300 kB to the far places):
# fitted on counts of 1 and 4.
SMALL_PROBES = {"stripped_tracks", "far_recovery_candidates"}
PER_MB_GOAL = 2.0  # processor seconds a megabyte (10^6 bytes) of input
SMALLEST_JUDGED_BYTES = 256 << 10
STOP_GOAL_MS = 100  # a stop lands within this much of the reading thread's processor time
SMALLEST_JUDGED_CPU = 0.05  # processor seconds: the process's times advance in ticks of 15.6 ms


def unit_bound_ns():
    """The bound on a unit's processor time, as the benchmark names it."""
    with open(os.path.join(ROOT, "bench", "app", "open_shapes_bench.cpp")) as f:
        found = re.search(r"constexpr double kNanosecondsPerUnitBound = ([0-9.]+);", f.read())
    return float(found.group(1))


UNIT_BOUND_NS = unit_bound_ns()


def unit_cost(row):
    """(processor ns a unit of the budget's work cost, processor s a megabyte of input cost) of a row.
    A Matroska row's readings repeated bare give both over all their readings (timed_cpu, timed_work)."""
    if row["cpu"] is None:
        return None, None
    cpu, work = row.get("timed_cpu", row["cpu"]), row.get("timed_work", row["work"])
    per_unit = cpu * 1e9 / work if work else None
    return per_unit, row["cpu"] / (max(row["bytes"], SMALLEST_JUDGED_BYTES) / 1e6)


def measured(command, timeout=PEER_TIMEOUT):
    """Runs command; (exit code or None on its timeout, stdout, stderr, wall s, peak RSS bytes or None).
    The peak is GNU time's: a child of this script would count this script's own peak, which its
    exec carries over."""
    timed = os.path.exists("/usr/bin/time")
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "rusage")
        full = (["/usr/bin/time", "-o", report, "-f", "%M"] if timed else []) + command
        start = time.monotonic()
        # A group of its own, so that a timeout ends the program GNU time started too.
        process = subprocess.Popen(full, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = process.communicate(timeout=timeout)
            code = process.returncode
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
            code = None
        wall = time.monotonic() - start
        rss = None
        if timed and code is not None:
            with open(report) as f:
                lines = [l for l in f.read().split() if l.isdigit()]
            rss = int(lines[-1]) * 1024 if lines else None
        return code, out, err, wall, rss


def first_line(data, limit=60):
    """The first line of a program's complaint, without ffmpeg's "[demuxer @ address]" in front."""
    lines = [l.strip() for l in data.decode(errors="replace").splitlines() if l.strip()]
    if not lines:
        return ""
    line = lines[0]
    if line.startswith("[") and "] " in line:
        line = line.split("] ", 1)[1]
    return line[:limit] + ("..." if len(line) > limit else "")


def peers(path):
    """ffprobe reading every frame, mkvmerge -J and mkvinfo: {name: {seconds, rss, frames?, note}}."""
    result = {}
    if shutil.which("ffprobe"):
        code, out, err, wall, rss = measured(
            ["ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "json",
             path])
        frames = None
        try:
            frames = sum(int(s.get("nb_read_frames", 0)) for s in json.loads(out or b"{}").get("streams", []))
        except ValueError:
            pass
        result["ffprobe"] = {"seconds": wall, "rss": rss, "frames": frames,
                             "note": "timeout" if code is None else first_line(err)}
    if shutil.which("mkvmerge"):
        code, out, err, wall, rss = measured(["mkvmerge", "-J", path])
        note = "timeout" if code is None else ""
        try:
            doc = json.loads(out)
            note = note or "; ".join(doc.get("errors", []))[:70]
        except ValueError:
            note = note or first_line(err)
        result["mkvmerge"] = {"seconds": wall, "rss": rss, "note": note}
    if shutil.which("mkvinfo"):
        code, _out, err, wall, rss = measured(["mkvinfo", path])
        result["mkvinfo"] = {"seconds": wall, "rss": rss, "note": "timeout" if code is None else first_line(err)}
    return result


def cell(value, form, scale=1):
    return "-" if value is None else form % (value / scale)


class Table:
    COLUMNS = ("shape", "count", "bytes", "open s", "open heap MiB", "open work", "all cpu s", "all wall s",
               "all heap MiB", "all work", "budget %", "readings", "once cpu s", "ns/unit", "cpu s/MB", "stop cpu ms", "stop wall ms", "outcome", "ffprobe s", "ffprobe MiB", "ffprobe frames",
               "mkvmerge s", "mkvmerge MiB", "mkvinfo s", "mkvinfo MiB", "goal")

    def __init__(self):
        self.rows = []
        self.misses = []
        self.notes = []
        print("| " + " | ".join(self.COLUMNS) + " |")
        print("|" + "---|" * len(self.COLUMNS))
        sys.stdout.flush()

    def add(self, row):
        row["ns_per_unit"], row["cpu_per_mb"] = unit_cost(row)
        row["goal"] = self.judge(row)
        self.rows.append(row)
        peer = row.get("peers", {})
        ff, mm, mi = peer.get("ffprobe", {}), peer.get("mkvmerge", {}), peer.get("mkvinfo", {})

        def noted(text, peer):
            return text + (" (%s)" % peer["note"] if peer.get("note") else "")

        cells = [row["shape"], str(row["count"]), str(row["bytes"]), cell(row["open_s"], "%.2f"),
                 cell(row["open_heap"], "%.2f", MIB), cell(row["open_work"], "%d"), cell(row["cpu"], "%.2f"),
                 cell(row["wall"], "%.2f"), cell(row["heap"], "%.2f", MIB), cell(row["work"], "%d"),
                 cell(row["share"], "%.2f", 0.01), cell(row.get("readings"), "%d"),
                 cell(row.get("once_cpu"), "%.2f"), cell(row["ns_per_unit"], "%.2f"),
                 cell(row["cpu_per_mb"], "%.2f"), cell(row.get("stop_cpu_ms"), "%.1f"),
                 cell(row.get("stop_wall_ms"), "%.1f"), row["outcome"], cell(ff.get("seconds"), "%.2f"),
                 cell(ff.get("rss"), "%.1f", MIB), noted(cell(ff.get("frames"), "%d"), ff),
                 cell(mm.get("seconds"), "%.2f"), noted(cell(mm.get("rss"), "%.1f", MIB), mm),
                 cell(mi.get("seconds"), "%.2f"), noted(cell(mi.get("rss"), "%.1f", MIB), mi), row["goal"]]
        print("| " + " | ".join(c.replace("|", "/") for c in cells) + " |")
        sys.stdout.flush()

    def judge(self, row):
        """The goal holds for the opening; the reading of every frame past it is noted."""
        why = []
        if (row["open_s"] is None and not row.get("error")) or (row["open_s"] or 0) > GOAL_SECONDS:
            why.append("opening over 2 s")
        if (row["open_heap"] is None and not row.get("error")) or (row["open_heap"] or 0) > GOAL_HEAP:
            why.append("opening over 64 MiB")
        if (row["ns_per_unit"] is not None and row.get("timed_cpu", row["cpu"]) >= SMALLEST_JUDGED_CPU and
                row["ns_per_unit"] > UNIT_BOUND_NS):
            why.append("a unit costs %.2f ns, past %.1f" % (row["ns_per_unit"], UNIT_BOUND_NS))
        if row["cpu_per_mb"] is not None and row["cpu_per_mb"] > PER_MB_GOAL:
            why.append("%.2f processor s a MB, past %.1f" % (row["cpu_per_mb"], PER_MB_GOAL))
        if row.get("stop_cpu_ms") is not None and row["stop_cpu_ms"] > STOP_GOAL_MS:
            why.append("a stop lands after %.1f ms of processor time, past %d" % (row["stop_cpu_ms"], STOP_GOAL_MS))
        if row.get("error"):
            why.append("benchmark error: " + row["error"])
        if row["refused"] and not row["message"]:
            why.append("refused without a message")
        frames = row.get("peers", {}).get("ffprobe", {}).get("frames")
        if row["refused"] and frames:
            why.append("refused, ffprobe reads %d frames" % frames)
        note = []
        if row["wall"] is not None and row["wall"] > GOAL_SECONDS:
            note.append("all frames over 2 s")
        if row["heap"] is not None and row["heap"] > GOAL_HEAP:
            note.append("all frames over 64 MiB")
        name = "%s %s (%d bytes)" % (row["shape"], row["count"], row["bytes"])
        if note:
            self.notes.append("%s: %s" % (name, ", ".join(note)))
        if why:
            self.misses.append("%s: %s" % (name, ", ".join(why)))
            return "MISS: " + ", ".join(why + note)
        return "ok" + ("; " + ", ".join(note) if note else "")


def matroska_rows(args, table, scratch):
    build = args.build
    wine_run = os.path.join(build, "wine-run")
    maker = os.path.join(build, "tests", "mkv", "mkv_shapes.exe")
    dump = os.path.join(build, "mkv", "mkvdump.exe")
    listed = subprocess.run([wine_run, maker, "list"], capture_output=True, text=True, check=True).stdout
    shapes = [line.split() for line in listed.splitlines() if line.strip()]

    def write(name, count):
        path = os.path.join(scratch, "%s_%d.mkv" % (name, count))
        subprocess.run([wine_run, maker, name, str(count), fx.windows_path(path)], capture_output=True, check=True,
                       timeout=600)
        return path

    for name, mode in shapes:
        if args.only and not any(o in name for o in args.only):
            continue
        # Two small files give the size's fixed part and its part per count.
        low, high = (1, 4) if name in SMALL_PROBES else (64, 256)
        sizes = []
        for count in (low, high):
            path = write(name, count)
            sizes.append(os.path.getsize(path))
            os.remove(path)
        per = (sizes[1] - sizes[0]) / (high - low)
        fixed = sizes[0] - per * low
        counts = [max(1, int(round((target - fixed) / per))) for target in TARGETS if target > fixed]
        for count in sorted(set(counts + NAMED.get(name, []))):
            path = write(name, count)
            command = [wine_run, dump, "--summary", "--budget", "--repeat-for", str(args.repeat_for)]
            command += ["--interleaved"] if mode == "interleaved" else []
            command += ["--read-ahead"] if args.read_ahead else []
            code, out, err, wall, _rss = measured(command + [fx.windows_path(path)], timeout=600)
            row = {"shape": name, "count": count, "bytes": os.path.getsize(path), "open_s": None,
                   "open_heap": None, "open_work": None, "cpu": None, "wall": None, "heap": None, "work": None,
                   "share": None, "refused": True, "message": ""}
            try:
                doc = json.loads(out)
            except ValueError:
                row["outcome"] = "no document (exit %s, %.1f s): %s" % (code, wall, first_line(err))
                doc = None
            if doc is not None:
                frames = sum(s["frames"] for s in doc["summary"])
                errors = ([doc["error"]] if doc["error"] else []) + [e["error"] for e in doc["track_errors"]]
                row.update(open_s=doc["opening_seconds"], open_heap=doc["opening_heap_peak"],
                           open_work=doc["opening_work"], cpu=doc["processor_seconds"], wall=doc["seconds"],
                           heap=doc["heap_peak"], work=doc["budget_spent"],
                           share=doc["budget_spent"] / doc["budget_allowed"])
                if doc.get("bare_readings"):
                    # The printed reading's time holds the dump's own printing and heap count: the
                    # bare readings' give the reader's, per reading, past the watch's steps.
                    readings = doc["bare_readings"]
                    row.update(readings=readings, once_cpu=row["cpu"], timed_cpu=doc["bare_processor_seconds"],
                               timed_work=doc["bare_work"], cpu=doc["bare_processor_seconds"] / readings,
                               work=doc["bare_work"] // readings)
                row["refused"] = doc["error"] is not None or (frames == 0 and bool(errors))
                row["message"] = "; ".join(errors)
                if doc["error"] is not None:
                    row["outcome"] = "refused: " + doc["error"][:90]
                else:
                    row["outcome"] = "%d frames" % frames + ("; %d tracks: %s" % (len(errors), errors[0][:70])
                                                            if errors else "")
            row["peers"] = {} if args.no_peers else peers(path)
            os.remove(path)
            table.add(row)


def bench_rows(args, table):
    wine_run = os.path.join(args.build, "wine-run")
    bench = os.path.join(args.build, "bench", "app", "app_bench.exe")
    # Each opening read again for this much processor time (Wine hands the variable over).
    os.environ["KYV_BENCH_REPEAT_FOR"] = str(args.repeat_for)
    listed = subprocess.run([wine_run, bench, "--benchmark_list_tests", "--benchmark_filter=BM_Open"],
                            capture_output=True, text=True, check=True).stdout
    for case in [l.strip() for l in listed.splitlines() if l.strip()]:
        name = case.split("/")[0].replace("BM_Open", "")
        count = "/".join(p for p in case.split("/")[1:] if not p.startswith("iterations"))
        if args.only and not any(o in case for o in args.only):
            continue
        code, out, err, wall, _rss = measured(
            [wine_run, bench, "--benchmark_filter=^%s$" % case, "--benchmark_format=json"],
            timeout=600)
        row = {"shape": name, "count": count, "bytes": 0, "open_s": None, "open_heap": None, "open_work": None,
               "cpu": None, "wall": None, "heap": None, "work": None, "share": None, "refused": True, "message": "",
               "peers": {}}
        try:
            result = json.loads(out)["benchmarks"][0]
        except (ValueError, KeyError, IndexError):
            row["outcome"] = "no result (exit %s, %.1f s): %s" % (code, wall, first_line(err))
            table.add(row)
            continue
        if result.get("error_occurred"):
            # The benchmark judged the row past a bound; its message carries the figures.
            message = result.get("error_message", "")
            row["error"] = message
            found = re.search(r"\(([0-9.]+) processor s, ([0-9]+) units, ([0-9]+) bytes", message)
            if found and "bytes" not in result:
                result.update(processor_s=float(found.group(1)), budget_spent=int(found.group(2)),
                              bytes=int(found.group(3)))
            repeated = re.search(r"([0-9]+) readings of ([0-9.]+) processor s", message)
            if repeated:
                result.setdefault("readings", int(repeated.group(1)))
                result.setdefault("repeat_processor_s", float(repeated.group(2)))
                if found:
                    result.setdefault("repeat_work", int(found.group(2)) * int(repeated.group(1)))
            stopped = re.search(r"stop to end ([0-9.]+) ms processor, ([0-9.]+) ms wall", message)
            if stopped:
                result.setdefault("stop_cpu_ms", float(stopped.group(1)))
                result.setdefault("stop_wall_ms", float(stopped.group(2)))
            result.setdefault("refused", 0)
            if "bytes" not in result:
                row["outcome"] = "error: " + message
                table.add(row)
                continue
        allowed = result.get("budget_allowed", 0)
        # The opening is all the case does. The budget's count where a budget told it, the readers'
        # count otherwise (as the benchmark takes a unit's cost).
        work = int(result.get("budget_spent", 0)) or int(result.get("work", 0))
        row.update(bytes=int(result["bytes"]), cpu=result["processor_s"],
                   # An error row's time is not kept (Google Benchmark gives 0).
                   wall=None if row.get("error") else result["real_time"] / 1000.0,
                   heap=int(result["heap_peak_MiB"] * MIB) if "heap_peak_MiB" in result else None, work=work,
                   share=result.get("budget_spent", 0) / allowed if allowed else None,
                   refused=bool(result["refused"]), message=result.get("label", ""))
        row.update(open_s=row["wall"], open_heap=row["heap"], open_work=row["work"],
                   stop_cpu_ms=result.get("stop_cpu_ms"), stop_wall_ms=result.get("stop_wall_ms"))
        if result.get("readings"):
            # The processor time a reading and ns/unit are the repeated readings'.
            row.update(readings=int(result["readings"]), once_cpu=result.get("once_processor_s"),
                       timed_cpu=result["repeat_processor_s"], timed_work=int(result["repeat_work"]))
        row["outcome"] = ("refused: " + row["message"][:90]) if row["refused"] else "opened"
        if row.get("error"):
            row["outcome"] = "error: " + row["error"]
        table.add(row)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--only", nargs="*", help="shapes or cases whose names hold one of these")
    parser.add_argument("--read-ahead", action="store_true", help="our readings behind the read-ahead stream")
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--json", help="the rows, as JSON, to this file too")
    parser.add_argument("--repeat-for", type=float, default=1.0, metavar="SECONDS",
                        help="each Matroska file read again, bare, until this much processor time (default 1)")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    print("load average %.2f %.2f %.2f on %d processors" % (os.getloadavg() + (os.cpu_count(),)))
    table = Table()
    scratch = tempfile.mkdtemp(prefix="open_shapes_", dir=args.build)
    try:
        matroska_rows(args, table, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    bench_rows(args, table)
    print("load average %.2f %.2f %.2f at the end" % os.getloadavg())
    if args.json:
        with open(args.json, "w") as f:
            json.dump(table.rows, f, indent=1)
    for note in table.notes:
        print("NOTE:", note)
    for miss in table.misses:
        print("MISS:", miss)
    return 1 if table.misses else 0


if __name__ == "__main__":
    sys.exit(main())
