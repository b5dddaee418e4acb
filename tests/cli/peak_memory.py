#!/usr/bin/env python3
"""Runs a program with this process's standard streams and exits as it did; when the program's
peak resident memory went above LIMIT MiB, says so on standard error first.

Usage: peak_memory.py LIMIT PROGRAM [ARGS...]
"""

import os
import sys


def main():
    limit = int(sys.argv[1])
    program = sys.argv[2:]
    pid = os.fork()
    if pid == 0:
        try:
            os.execv(program[0], program)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    peak = usage.ru_maxrss // 1024  # the system counts KiB
    if peak > limit:
        sys.stderr.write(f"[peak memory {peak} MiB, above the limit of {limit} MiB]\n")
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))


if __name__ == "__main__":
    main()
