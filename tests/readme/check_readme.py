#!/usr/bin/env python3
"""Runs the examples of the README on small projects and compares what they print with what
the README shows, so that the README cannot drift from the program.

Every fenced block of the README is an example, and an HTML comment on the line before it says
how it is checked (a reader of the rendered page does not see the comments):

    <!-- check: project shop -->      no block: the following examples work on a fresh copy of
                                      projects/shop (an empty `.git` folder is added)
    <!-- check: file app/x.py -->     the block is written to that file of the project
    <!-- check: run -->               the block is a terminal session: each line that starts
                                      with "$ " is a command, run with `sh` in the project's
                                      folder, and the lines up to the next command are what it
                                      prints, standard output and error together
    <!-- check: workflow -->          the block is a GitHub Actions workflow: it must be YAML
                                      whose steps all have names; its steps that call `zarvek`
                                      run in the project, in order, and a step that follows one
                                      that failed must say `if: always()`; a SARIF file that a
                                      step writes must be valid SARIF 2.1.0 and be the file
                                      that the upload step sends
    <!-- check: server-options F R --> the block is the initialization options of an editor: a
                                      `zarvek server` started in the project and initialized
                                      with them must publish a finding of rule R for file F
    <!-- check: exchange CMD -->      the block is what passes between the command CMD, run with
                                      `sh` in the project's folder, and the Node extensions that
                                      it starts: "→ " and a line that `zarvek` writes to one,
                                      "← " and a line that the extension answers, in the order
                                      written (a `node` first on the `PATH` records them)
    <!-- check: not run: why -->      the block is not run, for the reason given

Commands find the program under test as `zarvek`, and `tolgo` is a stand-in judge that answers
"clear 0.10" for each fixture under valid/ and "act 0.90" for each under invalid/. The sessions
of one project share its folder, so a later command sees what an earlier one left.

With ZARVEK_README_UPDATE=1 the README's sessions are rewritten with the outputs seen: read
the diff before committing it.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cli"))
import run_cases  # noqa: E402  (the environment, the SARIF validator and the diff of the case files)

CHECK = re.compile(r"^<!-- check: (.*) -->$")
FENCE = re.compile(r"^(```+|~~~+)(.*)$")
MARK = "@@readme-command-done@@"

STAND_IN_JUDGE = """#!/usr/bin/env python3
# A stand-in for the judge `tolgo`: `tolgo audit --json valid invalid` in the scratch repository
# of a rule clears every valid fixture and asks to act on every invalid one.
import json, os, sys
rule = json.load(open(".tolgo/rubric.json"))["rules"][0]["id"]
report = []
for side, band, probability in (("valid", "clear", 0.1), ("invalid", "act", 0.9)):
    for folder, _, names in sorted(os.walk(side)):
        for name in sorted(names):
            verdict = {"ruleId": rule, "probability": probability, "band": band}
            report.append({"file": os.path.join(folder, name), "verdicts": [verdict]})
print(json.dumps({"byFile": report}))
sys.exit(1 if any(entry["file"].startswith("invalid/") for entry in report) else 0)
"""


# Stands in for `node` in an exchange check: runs the real one with the same arguments and
# records every line that passes in either direction before passing it on. The protocol is one
# request, then its reply, so the record is in the order of the exchange.
RECORDING_NODE = """#!/usr/bin/env python3
import os, subprocess, sys, threading
record = open(os.environ["README_EXCHANGE_RECORD"], "a", encoding="utf-8")
lock = threading.Lock()
child = subprocess.Popen([os.environ["README_REAL_NODE"]] + sys.argv[1:], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE)
def note(mark, line):
    with lock:
        record.write(mark + " " + line.decode("utf-8", "backslashreplace").rstrip("\\n") + "\\n")
        record.flush()
def requests():
    try:
        for line in sys.stdin.buffer:
            note("\u2192", line)
            child.stdin.write(line)
            child.stdin.flush()
        child.stdin.close()
    except BrokenPipeError:
        pass
threading.Thread(target=requests, daemon=True).start()
for line in child.stdout:
    note("\u2190", line)
    sys.stdout.buffer.write(line)
    sys.stdout.buffer.flush()
sys.exit(child.wait())
"""


class Example:
    def __init__(self, line, check, start, end, body):
        self.line = line  # the README line of the check comment
        self.check = check
        self.start, self.end = start, end  # the README lines of the block's body, end excluded
        self.body = body


def read_examples(lines):
    """The README's checks in order: (line, check, None) for a check of its own, Example for a
    fenced block; an error text for a fenced block without a check."""
    items, pending, i = [], None, 0
    while i < len(lines):
        check = CHECK.match(lines[i])
        fence = FENCE.match(lines[i])
        if check:
            words = check.group(1)
            if words.startswith("project "):
                items.append((i + 1, words, None))
            else:
                pending = (i + 1, words)
        elif fence:
            opening = fence.group(1)
            end = next((j for j in range(i + 1, len(lines))
                        if lines[j].rstrip().startswith(opening) and not lines[j].rstrip().strip(opening[0])), None)
            if end is None:
                return items, f"README.md:{i + 1}: a fenced block that is never closed"
            if pending is None or pending[0] != i:
                return items, f"README.md:{i + 1}: a fenced block without a `<!-- check: … -->` on the line before"
            items.append(Example(pending[0], pending[1], i + 1, end, "".join(l + "\n" for l in lines[i + 1:end])))
            pending = None
            i = end
        i += 1
    return items, None


class Project:
    def __init__(self, scratch, projects, name, zarvek):
        self.root = os.path.join(scratch, name)
        shutil.rmtree(self.root, ignore_errors=True)
        shutil.copytree(os.path.join(projects, name), self.root, symlinks=True)
        os.makedirs(os.path.join(self.root, ".git"), exist_ok=True)
        home = os.path.join(scratch, "home")
        os.makedirs(os.path.join(home, ".config"), exist_ok=True)
        bin_dir = os.path.join(scratch, "bin")
        if not os.path.isdir(bin_dir):
            os.makedirs(bin_dir)
            os.symlink(zarvek, os.path.join(bin_dir, "zarvek"))
            with open(os.path.join(bin_dir, "tolgo"), "w") as f:
                f.write(STAND_IN_JUDGE)
            os.chmod(os.path.join(bin_dir, "tolgo"), 0o755)
        self.env = run_cases.program_environment(home)
        self.env["PATH"] = bin_dir + os.pathsep + self.env["PATH"]

    def write(self, path, text):
        target = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w") as f:
            f.write(text)

    def shell(self, script):
        return subprocess.run(["/bin/sh", "-c", script], cwd=self.root, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)


def session_commands(body):
    """The commands of a terminal session and the output that the README shows for each."""
    commands = []
    for line in body.splitlines(keepends=True):
        if line.startswith("$ "):
            commands.append([line[2:].rstrip("\n"), ""])
        elif commands:
            commands[-1][1] += line
        else:
            raise ValueError("a session must start with a command (`$ …`)")
    return commands


def run_session(project, body):
    """The session's text as the program prints it: the commands run in one shell, so that `$?`
    is the status of the one before."""
    commands = session_commands(body)
    script = "".join(f"{command}\n__status=$?; echo {MARK}; (exit $__status)\n" for command, _ in commands)
    printed = project.shell(script).stdout.decode("utf-8", errors="backslashreplace")
    outputs = printed.split(MARK + "\n")
    if len(outputs) != len(commands) + 1 or outputs[-1]:
        raise ValueError(f"the session did not run to its end: {printed}")
    return "".join(f"$ {command}\n{output}" for (command, _), output in zip(commands, outputs))


def run_exchange(project, command):
    """What passes between the command and the Node extensions it starts, as the block shows it."""
    real_node = shutil.which("node", path=project.env["PATH"])
    if real_node is None:
        raise ValueError("no `node` on the PATH")
    shim = tempfile.mkdtemp(prefix="zarvek-readme-node-")
    try:
        with open(os.path.join(shim, "node"), "w") as f:
            f.write(RECORDING_NODE)
        os.chmod(os.path.join(shim, "node"), 0o755)
        record = os.path.join(shim, "record")
        open(record, "w").close()
        env = dict(project.env, PATH=shim + os.pathsep + project.env["PATH"], README_EXCHANGE_RECORD=record,
                   README_REAL_NODE=real_node)
        done = subprocess.run(["/bin/sh", "-c", command], cwd=project.root, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)
        if done.returncode not in (0, 1):
            raise ValueError(f"`{command}` ended with {done.returncode}: {done.stdout.decode()}")
        with open(record, encoding="utf-8") as f:
            return f.read()
    finally:
        shutil.rmtree(shim, ignore_errors=True)


def check_workflow(project, body):
    import yaml  # Debian's python3-yaml

    problems = []
    workflow = yaml.safe_load(body)
    steps = [step for job in workflow["jobs"].values() for step in job["steps"]]
    unnamed = [i for i, step in enumerate(steps) if not step.get("name")]
    if unnamed:
        problems.append(f"steps without a name: {unnamed}")
    failed_before, sarif_files = None, []
    for step in steps:
        if failed_before and str(step.get("if", "")).strip() != "always()":
            problems.append(f"`{step['name']}` does not run after `{failed_before}` failed: it needs `if: always()`")
        command = step.get("run", "")
        if not command.startswith("zarvek "):
            continue
        done = project.shell(command)
        if done.returncode not in (0, 1):
            problems.append(f"`{command}` ended with {done.returncode}: {done.stdout.decode()}")
        if done.returncode != 0 and failed_before is None:
            failed_before = step["name"]
        sarif_files += re.findall(r">\s*(\S+\.sarif)\b", command)
    uploads = [step["with"]["sarif_file"] for step in steps if "upload-sarif" in step.get("uses", "")]
    if uploads != sarif_files or not sarif_files:
        problems.append(f"the SARIF files written {sarif_files} are not those uploaded {uploads}")
    for name in sarif_files:
        with open(os.path.join(project.root, name), "rb") as f:
            document = json.dumps(json.load(f))
        verdict = subprocess.run(["/bin/sh", "-c", run_cases.validate_sarif_command()], input=document + "\n",
                                 capture_output=True, text=True).stdout.strip()
        if verdict != "ok":
            problems.append(f"{name}: {verdict}")
    return problems


def frame(message):
    data = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(data) + data


def read_frame(stream):
    length = None
    while True:
        line = stream.readline()
        if not line:
            return None
        if line in (b"\r\n", b"\n"):
            break
        name, _, value = line.decode().partition(":")
        if name.strip().lower() == "content-length":
            length = int(value)
    return json.loads(stream.read(length))


def check_server_options(project, body, path, rule):
    """Whether a server initialized with these options publishes a finding of the rule for the
    file; it is asked to end once it has, or after a minute."""
    with open(os.path.join(project.root, path)) as f:
        text = f.read()
    uri = "file://" + os.path.join(project.root, path)
    server = subprocess.Popen(["zarvek", "server"], cwd=project.root, env=project.env, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    timer = threading.Timer(60, server.kill)
    timer.start()
    try:
        for message in ({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                         "params": {"initializationOptions": json.loads(body)}},
                        {"jsonrpc": "2.0", "method": "initialized", "params": {}},
                        {"jsonrpc": "2.0", "method": "textDocument/didOpen",
                         "params": {"textDocument": {"uri": uri, "languageId": "", "version": 1, "text": text}}}):
            server.stdin.write(frame(message))
        server.stdin.flush()
        found = False
        while not found:
            message = read_frame(server.stdout)
            if message is None:
                break
            if message.get("method") == "textDocument/publishDiagnostics":
                found = any(d.get("code") == rule for d in message["params"]["diagnostics"])
        if found:
            server.stdin.write(frame({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}))
            server.stdin.write(frame({"jsonrpc": "2.0", "method": "exit"}))
            server.stdin.close()
        server.wait()
        stderr = server.stderr.read().decode()
    finally:
        timer.cancel()
    if not found:
        return [f"no finding of `{rule}` was published for {path}: {stderr}"]
    return [f"the server said: {stderr}"] if stderr else []


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: check_readme.py <zarvek> <README.md> <projects folder>")
    zarvek, readme, projects = (os.path.abspath(a) for a in sys.argv[1:])
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    items, error = read_examples(lines)
    if error:
        sys.exit(error)
    update = os.environ.get("ZARVEK_README_UPDATE") == "1"
    rewrites = []  # (start, end, new body)
    failures, checked, failed = [], 0, 0
    scratch = tempfile.mkdtemp(prefix="zarvek-readme-")
    project = None
    try:
        for item in items:
            if not isinstance(item, Example):
                project = Project(scratch, projects, item[1].split()[1], zarvek)
                continue
            kind, _, rest = item.check.partition(" ")
            where = f"README.md:{item.start}"
            if kind == "not":
                continue
            checked += 1
            before = len(failures)
            if project is None:
                failures.append(f"{where}: an example before any `<!-- check: project … -->`")
            elif kind == "file":
                project.write(rest, item.body)
            elif kind == "run":
                seen = run_session(project, item.body)
                if seen != item.body:
                    failures.append(f"{where}: the session prints otherwise\n"
                                    + run_cases.diff("session", item.body.encode(), seen.encode()))
                    rewrites.append((item.start, item.end, seen))
            elif kind == "exchange":
                seen = run_exchange(project, rest)
                if seen != item.body:
                    failures.append(f"{where}: the exchange goes otherwise\n"
                                    + run_cases.diff("exchange", item.body.encode(), seen.encode()))
                    rewrites.append((item.start, item.end, seen))
            elif kind == "workflow":
                failures += [f"{where}: {problem}" for problem in check_workflow(project, item.body)]
            elif kind == "server-options":
                path, rule = rest.split()
                failures += [f"{where}: {problem}" for problem in check_server_options(project, item.body, path, rule)]
            else:
                failures.append(f"{where}: unknown check `{item.check}`")
            failed += len(failures) > before
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if update and rewrites:
        for start, end, body in reversed(rewrites):
            lines[start:end] = body.rstrip("\n").split("\n")
        with open(readme, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        print(f"{readme}: rewritten with the outputs seen")
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"{checked - failed} passed, {failed} failed")
    return 1 if failures and not update else 0


if __name__ == "__main__":
    sys.exit(main())
