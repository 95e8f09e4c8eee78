#!/usr/bin/env python3
"""What tools/wine-run says when a Windows program ends with a non-zero exit code: the code read as
Windows would, and Wine's own words for that process.

    wine_exit.py EXIT_CODE WINE_WORDS PROGRAM

EXIT_CODE is what the program's Wine process ended with on the host: the low byte of the Windows
exit code (1 for a code whose low byte is 0), or 128 + a signal. WINE_WORDS is the file of Wine's
lines that wine-run kept apart from the program's standard error: debug lines with "PID:TID:" in
front (WINEDEBUG with +pid), among them the relay lines of the process ending itself, which carry
the whole Windows exit code, and Wine's own messages ("wine: Unhandled page fault ..."). Lines of
other processes (the program's children share its standard error) are left out: the program's
process is the one that wrote the first debug line. Writes lines beginning with "wine-run: "."""

import os
import re
import sys

# Windows exit codes of the NTSTATUS kind that a crash, the runtime or Wine ends a process with.
STATUS_NAMES = {
    0x40000015: "STATUS_FATAL_APP_EXIT",
    0x80000003: "STATUS_BREAKPOINT",
    0xC0000001: "STATUS_UNSUCCESSFUL",
    0xC0000005: "STATUS_ACCESS_VIOLATION",
    0xC0000008: "STATUS_INVALID_HANDLE",
    0xC0000017: "STATUS_NO_MEMORY",
    0xC0000018: "STATUS_CONFLICTING_ADDRESSES",
    0xC000001D: "STATUS_ILLEGAL_INSTRUCTION",
    0xC0000025: "STATUS_NONCONTINUABLE_EXCEPTION",
    0xC000008C: "STATUS_ARRAY_BOUNDS_EXCEEDED",
    0xC0000094: "STATUS_INTEGER_DIVIDE_BY_ZERO",
    0xC0000095: "STATUS_INTEGER_OVERFLOW",
    0xC0000096: "STATUS_PRIVILEGED_INSTRUCTION",
    0xC00000FD: "STATUS_STACK_OVERFLOW",
    0xC0000135: "STATUS_DLL_NOT_FOUND",
    0xC0000139: "STATUS_ENTRYPOINT_NOT_FOUND",
    0xC000013A: "STATUS_CONTROL_C_EXIT",
    0xC0000142: "STATUS_DLL_INIT_FAILED",
    0xC0000374: "STATUS_HEAP_CORRUPTION",
    0xC0000409: "STATUS_STACK_BUFFER_OVERRUN",
    0xC0000417: "STATUS_INVALID_CRUNTIME_PARAMETER",
}
SIGNALS = {1: "SIGHUP", 2: "SIGINT", 6: "SIGABRT", 9: "SIGKILL", 11: "SIGSEGV", 13: "SIGPIPE", 15: "SIGTERM"}

WINE_LINE = re.compile(r"^(?P<pid>[0-9a-f]{4,}):(?P<tid>[0-9a-f]{4,}):(?P<text>.*)$")
# The process ends itself: "Call ntdll.RtlExitUserProcess(00000001) ret=..." (ExitProcess, the C
# runtime's exit) or "Call ntdll.NtTerminateProcess(ffffffffffffffff,00000001) ret=..." (itself;
# a handle of 0 only ends its other threads, which ExitProcess does first).
EXIT_CALL = re.compile(r"^Call ntdll\.(?:RtlExitUserProcess\((?P<exit>[0-9a-f]+)\)|"
                       r"NtTerminateProcess\((?P<handle>[0-9a-f]+),(?P<terminate>[0-9a-f]+)\))")
SELF = "ffffffffffffffff"
SAID = re.compile(r"^(err|warn|fixme):")
# Wine's message for an exception that no handler took, by the exception's code.
UNHANDLED = [
    (re.compile(r"^wine: Unhandled page fault"), 0xC0000005),
    (re.compile(r"^wine: Unhandled stack overflow"), 0xC00000FD),
    (re.compile(r"^wine: Unhandled illegal instruction"), 0xC000001D),
    (re.compile(r"^wine: Unhandled privileged instruction"), 0xC0000096),
    (re.compile(r"^wine: Unhandled division by zero"), 0xC0000094),
    (re.compile(r"^wine: Unhandled overflow"), 0xC0000095),
    (re.compile(r"^wine: Unhandled array bounds"), 0xC000008C),
    (re.compile(r"^wine: Unhandled \^C"), 0xC000013A),
    (re.compile(r"^wine: Unhandled exception 0x(?P<code>[0-9a-f]{8})", re.I), None),
]
# Wine's words shown, at most: the last ones, what came just before the end.
MAX_WORDS = 12


def named(code):
    name = STATUS_NAMES.get(code)
    return f"0x{code:08X}" + (f" ({name})" if name else "")


def low_byte(code):
    """The host's exit code for a Windows exit code: Wine keeps the low byte, 1 for a 0 there."""
    return (code & 0xFF) or (1 if code else 0)


def unhandled_code(line):
    for pattern, code in UNHANDLED:
        match = pattern.match(line)
        if match:
            return code if code is not None else int(match["code"], 16)
    return None


def reading(exit_code, words):
    """(how the process ended, [Wine's words for it]) from the host's exit code and Wine's lines."""
    pid, ending, exception, said = None, None, None, []
    for line in words:
        match = WINE_LINE.match(line)
        if not match:
            if line.startswith(("wine: ", "wine client error")):
                said.append(line)
                exception = unhandled_code(line) or exception
            continue
        pid = pid or match["pid"]
        if match["pid"] != pid:
            continue
        call = EXIT_CALL.match(match["text"])
        if call and call["exit"] is not None:
            ending = f"Windows exit code {named(int(call['exit'], 16))}, by ExitProcess in thread {match['tid']}"
        elif call and call["handle"] == SELF:
            ending = (f"Windows exit code {named(int(call['terminate'], 16))}, by TerminateProcess of itself "
                      f"in thread {match['tid']}")
        elif SAID.match(match["text"]):
            said.append(f"{match['tid']}:{match['text']}")
    if ending is None and exception is not None and low_byte(exception) == exit_code:
        ending = f"Windows exit code {named(exception)}, an exception that no handler took"
    if ending is None:
        ending = ("it did not end itself (no ExitProcess or TerminateProcess of its own): Wine ended it, or "
                  f"another process did; the low byte of its Windows exit code is 0x{exit_code & 0xFF:02X}")
        if exit_code == 1:
            ending += " (or 0x00, which Wine passes on as 1)"
        elif exit_code > 128 and exit_code - 128 in SIGNALS:
            ending += f", unless the host's {SIGNALS[exit_code - 128]} ended it"
    return ending, said[-MAX_WORDS:]


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    exit_code, words_path, program = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    try:
        with open(words_path, encoding="utf-8", errors="replace") as words:
            ending, said = reading(exit_code, words.read().splitlines())
    except OSError:
        ending, said = reading(exit_code, [])
    print(f"wine-run: {os.path.basename(program)} ended with exit code {exit_code}: {ending}")
    if said:
        print("wine-run: Wine's words for that process:")
        for line in said:
            print(f"wine-run:   {line}")
    else:
        print("wine-run: Wine said nothing of that process")
    return 0


if __name__ == "__main__":
    sys.exit(main())
