#!/usr/bin/env python3
"""Runs `zarvek lint` 1,000 times while another process keeps swapping the files that the run
finds between a regular file and a symbolic link to /proc/self/environ, and fails when any byte
of the environment's secret shows in any output, or when a run says anything but what the
trust and link rules allow.

Three entries are swapped, one for each way a read could go wrong:
- `shared/zarvek.toml`, above the project, by another user (uid 12345): the file and the link
  are that user's, and the link's target (the runner's own environment) belongs to the runner;
- `shared/proj/pyproject.toml`, root's own: a regular file for other tools, or a link out;
- `shared/proj/.zarvek/rules/team/catalog.toml`, root's own, in the project's catalog.

Every check is made on what was opened, so a run either uses the regular file, passes it over
(another user's), or refuses the link; it never reads the link's target, whatever the timing.

Usage: swapped_links.py ZARVEK [RUNS]
"""

import concurrent.futures
import os
import secrets
import shutil
import subprocess
import sys
import tempfile

OTHER_USER = 12345
SKIPPED = 77

# Swaps each target between its prepared entries, by hard links renamed over the target, so the
# target's name always exists and each entry keeps its owner. Runs until it is ended.
SWAPPER = r"""
import os, sys
pairs = [line.split("\t") for line in sys.argv[1:]]
turn = 0
while True:
    for target, a, b in pairs:
        source = a if turn % 2 == 0 else b
        spare = target + ".swap"
        try:
            os.link(source, spare, follow_symlinks=False)
            os.rename(spare, target)
        except FileNotFoundError:
            pass
    turn += 1
"""


def write(path, text, owner=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)
    if owner is not None:
        os.chown(path, owner, owner)


def link(path, target, owner=None):
    os.symlink(target, path)
    if owner is not None:
        os.lchown(path, owner, owner)


def build(scratch):
    """The fixture; returns the project folder and the (target, file, link) triples to swap."""
    shared = os.path.join(scratch, "shared")
    project = os.path.join(shared, "proj")
    catalog = os.path.join(project, ".zarvek", "rules", "team")
    write(os.path.join(project, "a.py"), "x = 1\n")
    spares = os.path.join(scratch, "spares")
    os.makedirs(spares)
    triples = []
    for name, target, text, owner in (
        ("config", os.path.join(shared, "zarvek.toml"), 'select = ["default"]\n', OTHER_USER),
        ("pyproject", os.path.join(project, "pyproject.toml"), "[tool.black]\nline-length = 100\n", None),
        ("catalog", os.path.join(catalog, "catalog.toml"), 'code = "TEAM"\n', None),
    ):
        regular = os.path.join(spares, name + ".file")
        linked = os.path.join(spares, name + ".link")
        write(regular, text, owner)
        link(linked, "/proc/self/environ", owner)
        # start as the regular file, in the target's own folder
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(regular, target)
        if owner is not None:
            os.chown(target, owner, owner)
        triples.append((target, regular, linked))
    return project, shared, triples


def allowed_lines(project, shared):
    return {
        f"zarvek: warning: `{shared}/zarvek.toml` belongs to uid {OTHER_USER}, not to you or to root, "
        "so it is passed over",
        f"zarvek: {project}/pyproject.toml: the file is a symbolic link that leads outside the repository that "
        "holds it, so it is not read (name the file it leads to with --config to use it)",
        f"zarvek: cannot read the catalog `team` in `{project}/.zarvek/rules/team`: `catalog.toml` leads outside "
        "the catalog and the project through a symbolic link, so it is not read",
    }


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    zarvek = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    if os.geteuid() != 0:
        print("skipped: giving files to another user needs root")
        return SKIPPED
    secret = "zarvek-secret-" + secrets.token_hex(16)
    scratch = os.path.realpath(tempfile.mkdtemp(prefix="zarvek-swap-"))
    swapper = None
    try:
        project, shared, triples = build(scratch)
        allowed = allowed_lines(project, shared)
        swapper = subprocess.Popen([sys.executable, "-c", SWAPPER] + ["\t".join(t) for t in triples])
        # first in the environment, so that even a message quoting only the start of it shows it
        env = {"ZARVEK_SWAP_SECRET": secret, **{k: v for k, v in os.environ.items() if k != "ZARVEK_SWAP_SECRET"}}

        def run(_):
            done = subprocess.run([zarvek, "lint", "a.py"], cwd=project, env=env, capture_output=True, timeout=120)
            return done.returncode, done.stdout, done.stderr

        failures = []
        seen = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for number, (status, stdout, stderr) in enumerate(pool.map(run, range(runs))):
                output = stdout + stderr
                if secret[:20].encode() in output or b"ZARVEK_SWAP_SECRET" in output:
                    failures.append(f"run {number}: the environment was read:\n{output.decode(errors='replace')}")
                    continue
                lines = stderr.decode(errors="replace").splitlines()
                unexpected = [line for line in lines if line not in allowed]
                if status not in (0, 2) or stdout or unexpected:
                    failures.append(f"run {number}: exit {status}\n{output.decode(errors='replace')}")
                for line in lines:
                    seen[line] = seen.get(line, 0) + 1
                seen[f"exit {status}"] = seen.get(f"exit {status}", 0) + 1
        for what, count in sorted(seen.items()):
            print(f"{count:5d}  {what}")
        if failures:
            print(f"{len(failures)} of {runs} runs went wrong; the first ones:")
            for failure in failures[:5]:
                print(failure)
            return 1
        print(f"{runs} runs while the files were swapped: no byte of the link's target in any output")
        return 0
    finally:
        if swapper is not None:
            swapper.terminate()
            swapper.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
