#!/usr/bin/env python3
"""Runs a program with this process's standard streams and exits as it did; when the program's
peak resident memory went above LIMIT MiB, says so on standard error first. The peak counts
what the program waited for, and this starter's own few MiB before it became the program.

The program is killed when this process ends first (the case runner's time limit kills this
process), so that a program that misbehaves on a huge file does not go on alone.

Usage: peak_memory.py LIMIT PROGRAM [ARGS...]
"""

import ctypes
import os
import signal
import sys

PR_SET_PDEATHSIG = 1


def main():
    limit = int(sys.argv[1])
    program = sys.argv[2:]
    parent = os.getpid()
    pid = os.fork()
    if pid == 0:
        try:
            ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
            # the parent may have ended before the request took effect
            if os.getppid() != parent:
                os._exit(127)
            os.execv(program[0], program)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    peak = usage.ru_maxrss // 1024  # the system counts KiB, for the program and what it waited for
    if peak > limit:
        sys.stderr.write(f"[peak memory {peak} MiB, above the limit of {limit} MiB]\n")
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))


if __name__ == "__main__":
    main()
