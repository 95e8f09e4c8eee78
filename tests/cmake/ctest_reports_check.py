#!/usr/bin/env python3
"""The reports of a CTest run that tools/load-run and .ci/run print, on a made-up run: every test
above half its CTest limit, every GoogleTest case above half the limit of one case of its program
and every test without a limit are named (tools/ctest_near_limit.py), and a test that skipped
itself is no failure (tools/ctest_failures.py).

    ctest_reports_check.py TOOLS_DIR"""
import json
import sys

sys.path.insert(0, sys.argv[1])
import ctest_failures  # noqa: E402
import ctest_near_limit  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def test(name, timeout, command):
    properties = [{"name": "TIMEOUT", "value": timeout}] if timeout is not None else []
    return {"name": name, "command": command, "properties": properties}


run = ["/build/wine-run"]
# A program whose cases may take 90 s each: a suite of three cases, one of one case; a host check
# of 300 s; one without a limit.
listing = json.dumps({"tests": [
    test("ui/Three", 270.0, run + ["/build/ui_tests.exe", "--gtest_filter=Three.*"]),
    test("ui/One.Case", 90.0, run + ["/build/ui_tests.exe", "--gtest_filter=One.Case"]),
    test("HostCheck", 300.0, ["python3", "check.py"]),
    test("QuickCheck", 300.0, ["python3", "quick.py"]),
    test("Unlimited", None, ["tool"]),
    test("Skipping", 120.0, ["bash", "skip.sh"]),
]})
console = "\n".join([
    "1/6 Test #1: ui/Three .........   Passed  120.00 sec",
    "2/6 Test #2: ui/One.Case ......   Passed   50.00 sec",
    "3/6 Test #3: HostCheck ........   Passed  151.00 sec",
    "4/6 Test #4: QuickCheck .......   Passed  149.00 sec",
    "5/6 Test #5: Unlimited ........   Passed   12.00 sec",
    "6/6 Test #6: Skipping .........***Skipped   0.00 sec",
    "",
    "The following tests did not run:",
    "\t  6 - Skipping (Skipped)",
])


def section(number, name, lines, seconds):
    return [f"{number}/6 Testing: {name}", f"{number}/6 Test: {name}", "Output:", "-" * 58, *lines,
            "<end of output>", f"Test time =  {seconds:.2f} sec", "-" * 58, "Test Passed."]


last_test_log = "\n".join(
    section(1, "ui/Three", ["[       OK ] Three.A (10000 ms)", "[       OK ] Three.Slow (60000 ms)",
                            "[       OK ] Three.B (44000 ms)"], 120) +
    section(2, "ui/One.Case", ["[       OK ] One.Case (50000 ms)"], 50))

report = ctest_near_limit.report(ctest_near_limit.limits(listing), ctest_near_limit.runs(console, last_test_log))
lines = report.splitlines()
near = lines[1:lines.index("tests without a limit of their own:")]
unlimited = lines[lines.index("tests without a limit of their own:") + 1:]
check(any(line.startswith("  ui/Three: case Three.Slow: 60 s of 90 s") for line in near),
      "a case above half the limit of one case is not named:\n" + report)
check(any(line.startswith("  ui/One.Case: 50 s of 90 s") for line in near),
      "a test above half its limit is not named:\n" + report)
check(any(line.startswith("  HostCheck: 151 s of 300 s") for line in near),
      "a host check above half its limit is not named:\n" + report)
check(len(near) == 3, "a test or case within half its limit is named:\n" + report)
check(near and near[0].startswith("  ui/Three: case Three.Slow"), "the worst does not come first:\n" + report)
check(unlimited == ["  Unlimited: 12 s, no limit"], "the test without a limit is not named alone:\n" + report)

check(ctest_failures.failed_tests(console) == [], "a test that skipped itself counts as failed")
check(ctest_failures.failed_tests(console.replace("***Skipped", "***Failed")) == [("Skipping", "Failed")],
      "a failed test is not found")

for message in failures:
    print("FAIL:", message)
sys.exit(1 if failures else 0)
