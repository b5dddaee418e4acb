#!/usr/bin/env python3
"""A named pipe with a writer waiting in open, and the answer whether anything opened it.

    fifo_probe.py plant PATH     makes the pipe PATH and starts, in a session of their own, a
                                 writer that waits until a reader opens it and a watcher of
                                 every opening of PATH; returns once both are there
    fifo_probe.py verdict PATH   prints what happened to the pipe since it was planted, then ends
                                 the writer and the watcher

The verdict does not depend on timing: the system records every opening of the pipe (inotify)
at the moment it happens, so an opening by a program that has ended since is still seen, and a
pipe that was only looked at (O_PATH, fstat) records nothing. It prints one line:

    nothing opened the pipe, and its writer still waits
    the pipe was opened, which wakes its writer

The watcher answers on a socket beside the pipe (PATH + ".probe"); when no verdict is asked for
within ten minutes it ends the writer and itself, so that a broken case leaves nothing behind.
"""

import ctypes
import os
import select
import signal
import socket
import struct
import sys

IN_OPEN = 0x20
GIVE_UP_SECONDS = 600


def watch_openings(path):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(path), IN_OPEN) < 0:
        sys.exit(f"fifo_probe: cannot watch {path}: {os.strerror(ctypes.get_errno())}")
    return fd


def openings(watch_fd):
    count = 0
    while True:
        try:
            data = os.read(watch_fd, 4096)
        except BlockingIOError:
            return count
        at = 0
        while at < len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, at)
            count += 1 if mask & IN_OPEN else 0
            at += 16 + length


def serve(path, watch_fd, listener, ready_fd):
    writer = os.fork()
    if writer == 0:
        # blocks until a reader opens the pipe
        os.open(path, os.O_WRONLY)
        os._exit(0)
    os.write(ready_fd, b"ready")
    os.close(ready_fd)
    answer = None
    if select.select([listener], [], [], GIVE_UP_SECONDS)[0]:
        connection, _ = listener.accept()
        woken = os.waitpid(writer, os.WNOHANG)[0] != 0
        if openings(watch_fd) == 0 and not woken:
            answer = "nothing opened the pipe, and its writer still waits\n"
        else:
            answer = "the pipe was opened, which wakes its writer\n"
        connection.sendall(answer.encode())
        connection.close()
    try:
        os.kill(writer, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        os.waitpid(writer, 0)
    except ChildProcessError:
        pass


def plant(path):
    os.mkfifo(path)
    watch_fd = watch_openings(path)
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(path + ".probe")
    listener.listen(1)
    ready_read, ready_write = os.pipe()
    if os.fork() == 0:
        os.setsid()
        if os.fork() != 0:
            os._exit(0)
        os.close(ready_read)
        null = os.open(os.devnull, os.O_RDWR)
        for standard in (0, 1, 2):
            os.dup2(null, standard)
        serve(path, watch_fd, listener, ready_write)
        os._exit(0)
    os.close(ready_write)
    if os.read(ready_read, 5) != b"ready":
        sys.exit("fifo_probe: the watcher did not start")


def verdict(path):
    connection = socket.socket(socket.AF_UNIX)
    connection.connect(path + ".probe")
    answer = b""
    while chunk := connection.recv(4096):
        answer += chunk
    sys.stdout.write(answer.decode())


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("plant", "verdict"):
        sys.exit("usage: fifo_probe.py plant|verdict PATH")
    (plant if sys.argv[1] == "plant" else verdict)(sys.argv[2])


if __name__ == "__main__":
    main()
