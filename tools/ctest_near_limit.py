#!/usr/bin/env python3
"""The tests and GoogleTest cases of one CTest run that took more than half their time limit, and
the tests that have no limit of their own.

    ctest_near_limit.py TESTS_JSON CONSOLE_LOG [LAST_TEST_LOG]

TESTS_JSON is what `ctest --show-only=json-v1` printed in the build before the run (each test's
TIMEOUT and command; asked afterwards, CTest would write a LastTest.log of its own over the run's);
CONSOLE_LOG is what the run printed (every test's time); LAST_TEST_LOG is CTest's
Testing/Temporary/LastTest.log of the run (every test's output, with each GoogleTest case's time).
A test may take its limit only on a machine far busier than the one it ran on: one
that needs more than half of it where it ran has no room left for a busier one, and must do less
work or say why it cannot.

A GoogleTest case is held to the limit of one case of its program (tests/cmake/case_limit.cpp),
which is its program's smallest CTest limit for one case run: a suite's limit is its cases' limits
added up, so a suite far below its own limit may still hold a case near the case's limit.

Prints one line per test or case above half its limit, the worst first, then the tests without a
limit with their times; "none" where there is none. Exit code 0 either way (1 when the build or
the log cannot be read)."""

import json
import re
import sys

# ctest's line as a test ends: "12/600 Test #34: NAME ......   Passed   3.20 sec" (or ***Failed ...).
RESULT_LINE = re.compile(r"^\s*\d+/\d+ Test +#\d+: (?P<name>\S+) .*?(?P<seconds>[0-9.]+) sec\s*$")
SECTION = re.compile(r"^\d+/\d+ Testing: (?P<name>.+)$")
TEST_TIME = re.compile(r"^Test time =\s*(?P<seconds>[0-9.]+) sec$")
# GoogleTest's line as a case ends: "[       OK ] Suite.Case (1234 ms)", FAILED or SKIPPED alike.
CASE_END = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (?P<case>\S+\.\S+) \((?P<ms>\d+) ms\)$")


def limits(listing):
    """{name: (timeout or None, command)} of every test of the build."""
    result = {}
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        result[test["name"]] = (properties.get("TIMEOUT"), test.get("command") or [])
    return result


def runs(console, last_test_log):
    """{name: (seconds or None, [(case, seconds)])} of every test that ran: its time from the
    console, its cases' from LastTest.log."""
    result = {}
    for line in console.splitlines():
        match = RESULT_LINE.match(line)
        if match:
            result[match["name"]] = (float(match["seconds"]), [])
    name, seconds, cases = None, None, []
    # A section's end is the next one's start: one more after the last.
    for line in last_test_log.splitlines() + ["0/0 Testing: (the end)"]:
        section = SECTION.match(line)
        if section:
            if name is not None:
                result[name] = (result.get(name, (None, []))[0] or seconds, cases)
            name, seconds, cases = section["name"], None, []
            continue
        if name is None:
            continue
        match = TEST_TIME.match(line)
        if match:
            seconds = float(match["seconds"])
            continue
        match = CASE_END.match(line.strip())
        if match:
            cases.append((match["case"], int(match["ms"]) / 1000))
    return result


def gtest_program(command):
    """The test program a GoogleTest test runs (its first argument after the runner), or None."""
    if not any(arg.startswith("--gtest_filter=") for arg in command):
        return None
    return next((arg for arg in command[1:] if arg.endswith(".exe")), None)


def case_limits(tests, ran):
    """{program: the limit of one case}: a test's limit shared among the cases it ran, the smallest
    over the program's tests (a suite's count of cases may hold disabled ones that did not run)."""
    result = {}
    for name, (timeout, command) in tests.items():
        program = gtest_program(command)
        cases = ran.get(name, (None, []))[1]
        if program and timeout and cases:
            share = timeout / len(cases)
            result[program] = min(result.get(program, share), share)
    return result


def report(tests, ran):
    near, unlimited = [], []
    per_case = case_limits(tests, ran)
    for name, (seconds, cases) in ran.items():
        timeout, command = tests.get(name, (None, []))
        if seconds is not None:
            if timeout is None:
                unlimited.append(f"{name}: {seconds:.0f} s, no limit")
            elif seconds > timeout / 2:
                near.append((seconds / timeout, f"{name}: {seconds:.0f} s of {timeout:.0f} s"))
        limit = per_case.get(gtest_program(command))
        # A test of one case was judged whole above.
        if limit and len(cases) > 1:
            for case, case_seconds in cases:
                if case_seconds > limit / 2:
                    near.append((case_seconds / limit,
                                 f"{name}: case {case}: {case_seconds:.0f} s of {limit:.0f} s"))
    lines = ["tests and cases above half their limit:"]
    lines += [f"  {text} ({share:.0%})" for share, text in sorted(near, reverse=True)] or ["  none"]
    lines += ["tests without a limit of their own:"]
    lines += [f"  {text}" for text in sorted(unlimited)] or ["  none"]
    return "\n".join(lines)


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    try:
        texts = []
        for path in sys.argv[1:]:
            with open(path, encoding="utf-8", errors="replace") as file:
                texts.append(file.read())
        tests = limits(texts[0])
        ran = runs(texts[1], texts[2] if len(texts) > 2 else "")
    except (OSError, ValueError, KeyError) as error:
        print(f"ctest_near_limit: {error}", file=sys.stderr)
        return 1
    print(report(tests, ran))
    return 0


if __name__ == "__main__":
    sys.exit(main())
