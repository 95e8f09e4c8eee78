#!/usr/bin/env python3
"""Host-side test of the fuzz driver: a planted crash, hang, over-allocations (by malloc and by
operator new, and past the cap that follows the input's size), work in the square of the input's
size for each way a reader counts its work (the Matroska reader's account; the readers' common
count, by a byte stream read again and again, by a parse loop, and by a decoder whose cap
follows the picture its input declares) and unexpected exception are each reported as findings
with their seed and iteration, and replay from the seed and iteration and from the saved input;
a clean target, and one that holds what its inputs allow, report nothing; the brief run's parts
find what the whole run finds.

    planted_findings_test.py WINE_RUN PLANTED_EXE FINDINGS_DIR"""

import os
import re
import shutil
import subprocess
import sys

wine_run, program, findings = sys.argv[1:4]
shutil.rmtree(findings, ignore_errors=True)
os.makedirs(findings)
failures = []


def fuzz(*args, timeout=240):
    result = subprocess.run([wine_run, program, *args], capture_output=True, text=True, timeout=timeout)
    return result.returncode, result.stdout + result.stderr


def check(condition, message):
    if not condition:
        failures.append(message)



def picture_cap(data):
    """The planted decoder's cap: the input rule and 64 units a pixel of the picture it declares."""
    return 1000000 + 64 * len(data) + 64 * 4096 * (1 + data[0] % 4)


# The work targets after the first count the way a kind of reader does; replaying is the driver's,
# shown by the others, so they are only run.
for target, kind, trigger in [("planted_crash", "crash", 0xCC), ("planted_hang", "hang", 0xAA),
                              ("planted_alloc", "memory", 0xBB), ("planted_new", "memory", 0xEE),
                              ("planted_amplify", "memory", 0xAB), ("planted_quadratic", "work", 0x5A),
                              ("planted_rescan", "work", 0x5B), ("planted_parse", "work", 0x5C),
                              ("planted_picture", "work", 0x5D),
                              ("planted_throw", "exception", 0xDD)]:
    code, out = fuzz("run", target, "--seed", "7", "--iterations", "3000", "--max-findings", "1",
                     "--timeout-ms", "1500", "--memcap-mb", "512", "--findings", findings)
    check(code == 1, f"{target}: exit code {code}\n{out}")
    m = re.search(rf"FINDING {target} {kind} seed 7 iteration (\d+)", out)
    check(m is not None, f"{target}: no {kind} finding reported\n{out}")
    if m is None:
        continue
    iteration = m.group(1)
    base = os.path.join(findings, target, f"{kind}-seed7-iteration{iteration}")
    check(os.path.exists(base + ".txt"), f"{target}: no record")
    with open(base + ".bin", "rb") as f:
        data = f.read()
    check(trigger in data, f"{target}: the saved input lacks its trigger")
    if kind == "work":
        with open(base + ".txt") as f:
            record = re.search(r"work units (\d+) \(cap (\d+)\)", f.read())
        cap = picture_cap(data) if target == "planted_picture" else 1000000 + 64 * len(data)
        check(record is not None and int(record.group(2)) == cap and int(record.group(1)) > cap,
              f"{target}: the record does not give the work over the target's cap {cap}")
    if target in ("planted_rescan", "planted_parse", "planted_picture"):
        continue
    code, out = fuzz("replay", target, "--seed", "7", "--iteration", iteration, "--timeout-ms", "1500",
                     "--findings", os.path.join(findings, "replay"))
    check(code == 1 and f"FINDING {target} {kind} seed 7 iteration {iteration}" in out,
          f"{target}: the seed and iteration do not reproduce it\n{out}")
    code, out = fuzz("replay", target, "--input", base + ".bin", "--timeout-ms", "1500",
                     "--findings", os.path.join(findings, "replay-input"))
    check(code == 1 and f"FINDING {target} {kind}" in out, f"{target}: the saved input does not reproduce it\n{out}")

code, out = fuzz("run", "planted_clean", "--seed", "7", "--iterations", "500", "--findings", findings)
check(code == 0 and "500 inputs" in out and "0 findings" in out, f"clean target: {code}\n{out}")
code, out = fuzz("run", "planted_within", "--seed", "7", "--iterations", "300", "--memcap-mb", "512",
                 "--findings", findings)
check(code == 0 and "300 inputs" in out and "0 findings" in out, f"target within its inputs' rule: {code}\n{out}")

# The brief run's parts (ci --part K/N) run the whole run's inputs between them, each once, and
# find what it finds at the same iterations.
def brief(*more):
    code, out = fuzz("ci", "--only", "planted_crash", "--scale", "3", "--timeout-ms", "1500",
                     "--findings", os.path.join(findings, "brief"), *more)
    inputs = re.search(r"^planted_crash: (\d+) inputs", out, re.M)
    found = [int(i) for i in re.findall(r"FINDING planted_crash crash seed \d+ iteration (\d+)", out)]
    return (int(inputs.group(1)) if inputs else None), found, out


whole_inputs, whole_found, out = brief()
check(whole_inputs == 300 and 0 < len(whole_found) < 10, f"brief run: {whole_inputs} inputs, {whole_found}\n{out}")
parts = [brief("--part", f"{k}/3") for k in (1, 2, 3)]
check([p[0] for p in parts] == [100, 100, 100], f"brief run's parts: {[p[0] for p in parts]} inputs")
check(sorted(i for p in parts for i in p[1]) == sorted(whole_found),
      f"brief run's parts found {[p[1] for p in parts]}, the whole run {whole_found}")

for message in failures:
    print("FAIL:", message)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
