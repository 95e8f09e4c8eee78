"""The runner the damage checks share: damaged copies of one fixture written to files, read in one
batch by the program under test (one at a time when the batch crashes or hangs, to name the case),
each document checked, and the problems and a line of outcomes printed.
"""
import os
import shutil

import mkv_fixtures as fx

SECONDS_PER_CASE = 10.0
HEAP_ALLOWANCE = 4 << 20


def limit_problems(doc, size, recognised_errors):
    """What every damaged copy is held to: its time, its heap against its size, and an error only
    of the recognised ones. Returns the problems and whether the copy ended in an error."""
    problems = []
    if doc["seconds"] > SECONDS_PER_CASE:
        problems.append("took %.1f s" % doc["seconds"])
    if doc["heap_peak"] > size + HEAP_ALLOWANCE:
        problems.append("heap peak %d for %d bytes" % (doc["heap_peak"], size))
    if doc["error"] is None:
        return problems, False
    if not any(text in fx.text_bytes(doc["error"]).decode("latin-1") for text in recognised_errors):
        problems.append("error %s" % doc["error"])
    return problems, True


def run_fixture(name, cases, folder, run_batch, crashed_doc, check):
    """Runs the cases (label, damaged bytes, offset of the first damaged byte) of fixture name in
    folder (made, and removed afterwards). run_batch(paths) gives one document a path or None on a
    crash or hang; crashed_doc is what a case that crashes alone counts as (one marked "crashed" is
    not checked further); check(label, size, doc, offset) gives (problems, outcome).
    Returns whether every case passed."""
    os.makedirs(folder)
    files = []
    for number, (_, damaged, _) in enumerate(cases):
        files.append(os.path.join(folder, "%04d.mkv" % number))
        with open(files[-1], "wb") as f:
            f.write(damaged)
    ok = True
    docs = run_batch(files)
    if docs is None:
        # A crash or a hang in the batch: find the case, one at a time.
        docs = []
        for file, (label, _, _) in zip(files, cases):
            one = run_batch([file])
            if one is None:
                print("%s: %s: crashed or hung" % (name, label))
                ok = False
                one = [dict(crashed_doc)]
            docs += one
    outcomes = {}
    for (label, damaged, offset), doc in zip(cases, docs):
        if doc.get("crashed"):
            continue
        problems, outcome = check(label, len(damaged), doc, offset)
        outcomes[outcome] = outcomes.get(outcome, 0) + 1
        for p in problems:
            print("%s: %s: %s" % (name, label, p))
        ok = ok and not problems
    print("%s: %d damaged copies: %s" % (name, len(cases),
                                         ", ".join("%d %s" % (n, o) for o, n in sorted(outcomes.items()))))
    shutil.rmtree(folder)
    return ok
