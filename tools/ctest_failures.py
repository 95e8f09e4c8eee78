#!/usr/bin/env python3
"""The failed tests of one CTest run, each with the words that tell why it failed.

    ctest_failures.py CONSOLE_LOG LAST_TEST_LOG

CONSOLE_LOG is what ctest printed (its closing list "The following tests FAILED:" names each
failed test and how it ended: Failed, Timeout, SEGFAULT...); LAST_TEST_LOG is CTest's
Testing/Temporary/LastTest.log of the same run, which holds every test's whole output (a run that
was stopped has neither the closing list nor that log: the console's own lines then tell). Prints one
block per failure, "NAME (HOW)" and its telling lines indented below it; nothing when none failed.
Exit code 0 either way (1 when a log cannot be read)."""

import re
import sys

# The closing list of ctest's console output: "\t  12 - E2E.SaveFrame (Failed)".
FAILED_LINE = re.compile(r"^\s*\d+ - (?P<name>.+?) \((?P<how>[^()]+)\)\s*$")
# A test's section in LastTest.log: "12/600 Testing: NAME", then its output between the line of
# dashes after "Output:" and "<end of output>".
SECTION = re.compile(r"^\d+/\d+ Testing: (?P<name>.+)$")
# Lines that say why a test failed: GoogleTest's failed cases, a host check's FAILED line, what
# wine-run says of a program that ended badly, and Wine's own words. GoogleTest's failures and a
# Python traceback's exception are found by telling_lines itself.
TELLING = re.compile(r"^\[  FAILED  \] \S+\.\S+( \(\d+ ms\))?$|^FAILED: |^wine-run: |^wine: ")
MAX_LINES = 12


# A test's line as it ends: "12/600 Test #34: NAME ......***Failed   3.20 sec" (or ***Timeout,
# ***Exception: ...). A run that was stopped has no closing list; these lines name its failures.
RESULT_LINE = re.compile(r"^\s*\d+/\d+ Test +#\d+: (?P<name>\S+) \.*\s*\*\*\*(?P<how>\w+)")


def failed_tests(console):
    """[(name, how)] from ctest's closing list, in its order, then any other test whose line says
    it failed."""
    failures, listing, seen = [], False, set()
    for line in console.splitlines():
        if line.startswith("The following tests FAILED:"):
            listing = True
        elif listing:
            match = FAILED_LINE.match(line)
            if match:
                failures.append((match["name"], match["how"]))
                seen.add(match["name"])
            elif line.strip():
                listing = False
    for line in console.splitlines():
        match = RESULT_LINE.match(line)
        # A test that skipped itself (its skip code or expression: nothing to check here) did not
        # fail; ctest lists it apart, under "did not run".
        if match and match["how"] == "Skipped":
            continue
        if match and match["name"] not in seen:
            failures.append((match["name"], match["how"]))
            seen.add(match["name"])
    return failures


def console_outputs(console):
    """{name: output lines} of the failed tests as ctest --output-on-failure printed them: the lines
    after a test's failing line, up to the next test's line. For a run that left no LastTest.log."""
    result, name = {}, None
    for line in console.splitlines():
        match = RESULT_LINE.match(line)
        if match:
            name = match["name"]
            result[name] = []
        elif re.match(r"^\s*(\d+/\d+ Test +#|Start +\d+:|The following tests|\d+% tests passed)", line):
            name = None
        elif name is not None:
            result[name].append(line)
    return result


def outputs(last_test_log):
    """{name: output lines} of every test in LastTest.log."""
    result, name, lines, inside = {}, None, [], False
    for line in last_test_log.splitlines():
        section = None if inside else SECTION.match(line)
        if section:
            name, lines, inside = section["name"], [], False
        elif name is not None and inside is False and line == "Output:":
            inside = None  # the dashes come next
        elif inside is None:
            inside = True
        elif inside and line == "<end of output>":
            result[name] = lines
            name, inside = None, False
        elif inside:
            lines.append(line)
    return result


def telling_lines(lines):
    """The lines of a test's output that say why it failed: a GoogleTest failure with the lines
    that follow it up to the next blank line or marker, the exception that ends a Python
    traceback, the TELLING lines. Without any, the output's last lines."""
    chosen, traceback = [], False
    for i, line in enumerate(lines):
        if line.endswith(": Failure"):
            chosen.append(line)
            for follow in lines[i + 1:i + 6]:
                if not follow.strip() or follow.startswith("["):
                    break
                chosen.append(follow)
        elif line.startswith("Traceback (most recent call last):"):
            traceback = True
        elif traceback and line and not line[0].isspace():
            chosen.append(line)
            traceback = False
        elif TELLING.search(line):
            chosen.append(line)
    if not chosen:
        chosen = [line for line in lines if line.strip()][-3:] or ["(no output at all)"]
    if len(chosen) > MAX_LINES:
        chosen = chosen[:MAX_LINES - 1] + [f"... and {len(chosen) - MAX_LINES + 1} more lines"]
    return chosen


def report(console, last_test_log):
    """The failures as text: "NAME (HOW)" and the telling lines indented."""
    texts = outputs(last_test_log)
    printed = console_outputs(console)
    blocks = []
    for name, how in failed_tests(console):
        lines = telling_lines(texts.get(name) or printed.get(name, []))
        blocks.append("\n".join([f"{name} ({how})", *("    " + line for line in lines)]))
    return "\n".join(blocks)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as console, \
                open(sys.argv[2], encoding="utf-8", errors="replace") as log:
            text = report(console.read(), log.read())
    except OSError as error:
        print(f"ctest_failures: {error}", file=sys.stderr)
        return 1
    if text:
        print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
