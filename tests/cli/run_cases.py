#!/usr/bin/env python3
"""Runs the built `zarvek` on the cases of one case file and compares its exit status,
standard output and standard error with the expected ones, byte for byte.

A case file holds a fixture project and the cases run on it; every case runs in a fresh
copy of the fixture, in a new temporary folder:

    # What the cases of this file show (comment lines start with "#").
    === file zarvek.toml              a file of the fixture, its lines follow
    select = ["ZV001"]
    === dir .zarvek/rules             an empty folder of the fixture
    === case a short name             a case: directives, then its expected outputs
    args: rules list --json           the arguments, split like a shell does ('…', "…", \\)
    exit: 0                           the expected exit status
    cwd: sub                          optional: the working folder, below the fixture's root
    env: NAME=value                   optional, repeatable: an environment variable
    stdout: closed                    optional: the reader of standard output is gone at once
    memory: 100                       optional: the program's peak resident memory stays below
                                      100 MiB (a line on standard error says when it does not),
                                      times ZARVEK_CLI_MEMORY_FACTOR of the environment when set
                                      (the sanitizer build's own memory is several times larger)
    before: touch -d @0 AGENTS.md     optional, repeatable: a shell command run first, in order
    then: jq .rules out/catalog.json  optional, repeatable: a shell command run afterwards, in order
    --- stdin                         optional: the text on standard input
    --- stdout                        the expected standard output
    --- stderr                        the expected standard error

A section runs to the next line that starts with "=== " or "--- ". Its text is its lines,
each with its line break; "--- stdout (no newline at end)" drops the last line break.
In arguments, "{root}" is the fixture's folder and "{xNN}" the byte with hexadecimal value
NN. In outputs the fixture's folder is written "{root}" and the home folder "{home}", and every
duration of a "[timing]" line (the blanks before it too) is written " #.## ms".

The `before` and `then` commands run with `sh -c` in the case's working folder and environment,
where "{zarvek}" is the program and "{root}" the fixture's folder; they show what the program
left on disk. "{validate-sarif}" is a command that reads SARIF documents, one a line, and
answers "ok" or "invalid: " and the first problem for each, judged by the pinned SARIF 2.1.0
schema. "{fifo-probe}" is a command that plants a named pipe whose writer waits in open and
later tells whether anything opened it (see fifo_probe.py). A `before` command must succeed;
the output of each `then` command is added to the case's outputs, followed by "[exit N]" when
it fails. The exit status is the program's.

With ZARVEK_CLI_UPDATE=1 in the environment the file is rewritten with the outputs seen,
for a new case or after an intended change: read the diff before committing it.
"""

import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIFO_PROBE = "python3 " + shlex.quote(os.path.join(HERE, "fifo_probe.py"))
PEAK_MEMORY = os.path.join(HERE, "peak_memory.py")
SECTION = re.compile(r"^(===|---) (.*)$")
NO_NEWLINE = " (no newline at end)"
TIMING_LINE = re.compile(rb"^\[timing\] .*$", re.MULTILINE)
DURATION = re.compile(rb" +[0-9]+\.[0-9]{2} ms")


class Case:
    def __init__(self, name):
        self.name = name
        self.directives = []  # (key, value) in file order
        self.sections = {}  # "stdin" / "stdout" / "stderr" -> bytes
        self.no_newline = set()

    def directive(self, key, default=None):
        values = [value for k, value in self.directives if k == key]
        return values[-1] if values else default


class CaseFile:
    def __init__(self, path):
        self.path = path
        self.header = []  # comment lines before the first section
        self.fixture = []  # ("file", path, bytes) or ("dir", path, None)
        self.cases = []
        self.parse(open(path, "rb").read().decode("utf-8"))

    def parse(self, text):
        lines = text.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        current = None  # (kind, argument, lines)
        case = None

        def close():
            nonlocal current
            if current is None:
                return
            kind, argument, body = current
            content = "".join(line + "\n" for line in body)
            if kind == "file":
                self.fixture.append(("file", argument, content.encode("utf-8")))
            elif kind in ("stdin", "stdout", "stderr"):
                if argument:
                    content = content[:-1] if content.endswith("\n") else content
                    case.no_newline.add(kind)
                case.sections[kind] = content.encode("utf-8")
            current = None

        for number, line in enumerate(lines, 1):
            match = SECTION.match(line)
            if match:
                close()
                marker, rest = match.groups()
                if marker == "===":
                    word, _, argument = rest.partition(" ")
                    if word == "file":
                        current = ("file", argument, [])
                    elif word == "dir":
                        self.fixture.append(("dir", argument, None))
                    elif word == "case":
                        case = Case(argument)
                        self.cases.append(case)
                    else:
                        sys.exit(f"{self.path}:{number}: unknown section `=== {rest}`")
                else:
                    if case is None or rest.removesuffix(NO_NEWLINE) not in ("stdin", "stdout", "stderr"):
                        sys.exit(f"{self.path}:{number}: `--- {rest}` outside a case or unknown")
                    current = (rest.removesuffix(NO_NEWLINE), rest.endswith(NO_NEWLINE), [])
                continue
            if current is not None:
                current[2].append(line)
            elif case is not None:
                if line.strip() == "" or line.startswith("#"):
                    continue
                key, sep, value = line.partition(":")
                if not sep:
                    sys.exit(f"{self.path}:{number}: expected `key: value` in case `{case.name}`")
                case.directives.append((key.strip(), value.strip()))
            elif not self.fixture and (line.startswith("#") or line.strip() == ""):
                self.header.append(line)
            else:
                sys.exit(f"{self.path}:{number}: text outside a section")
        close()

    def render(self, results):
        """The file again, with each case's outputs replaced by those in `results`."""
        out = [line + "\n" for line in self.header]
        for kind, path, content in self.fixture:
            if kind == "dir":
                out.append(f"=== dir {path}\n")
            else:
                out.append(f"=== file {path}\n")
                out.append(content.decode("utf-8"))
        for case in self.cases:
            status, stdout, stderr = results[case.name]
            out.append(f"=== case {case.name}\n")
            for key, value in case.directives:
                out.append(f"{key}: {status if key == 'exit' else value}".rstrip() + "\n")
            if case.directive("exit") is None:
                out.append(f"exit: {status}\n")
            if "stdin" in case.sections:
                out.append(section_text("stdin", case.sections["stdin"]))
            out.append(section_text("stdout", stdout))
            out.append(section_text("stderr", stderr))
        return "".join(out)


def section_text(kind, content):
    text = content.decode("utf-8", errors="backslashreplace")
    if text and not text.endswith("\n"):
        return f"--- {kind}{NO_NEWLINE}\n{text}\n"
    return f"--- {kind}\n{text}"


def expand_word(word, root):
    word = word.replace("{root}", root)
    parts = re.split(r"\{x([0-9a-fA-F]{2})\}", word)
    data = parts[0].encode("utf-8")
    for i in range(1, len(parts), 2):
        data += bytes([int(parts[i], 16)]) + parts[i + 1].encode("utf-8")
    return data


def validate_sarif_command():
    """The words of the SARIF validator of the C++ tests, with the schema that bootstrap pins."""
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    pinned = subprocess.run([os.path.join(repo, "scripts", "third-party-dir")], capture_output=True, text=True,
                            check=True).stdout.strip()
    validator = os.path.join(repo, "tests", "zarvek-core", "data", "validate_sarif.py")
    schema = os.path.join(pinned, "sarif-schema", "lib", "schemas", "sarif-2.1.0-rtm.5.json")
    return "python3 %s %s" % (shlex.quote(validator), shlex.quote(schema))


def program_environment(home):
    """The environment in which the program runs: this one's PATH and sanitizer options, a home
    folder of its own, and nothing of the user's locale or git configuration."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LC_ALL": "C.UTF-8",
           "XDG_CONFIG_HOME": os.path.join(home, ".config"), "GIT_CONFIG_NOSYSTEM": "1"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def run_case(zarvek, case_file, case):
    scratch = tempfile.mkdtemp(prefix="zarvek-cli-")
    try:
        root = os.path.join(scratch, "project")
        home = os.path.join(scratch, "home")
        os.makedirs(root)
        os.makedirs(os.path.join(home, ".config"))
        for kind, path, content in case_file.fixture:
            target = os.path.join(root, path)
            if kind == "dir":
                os.makedirs(target, exist_ok=True)
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(content)
        env = program_environment(home)
        for key, value in case.directives:
            if key == "env":
                name, _, setting = value.partition("=")
                env[name] = setting.replace("{root}", root)
        cwd = os.path.join(root, case.directive("cwd", "."))
        args = [zarvek.encode()] + [expand_word(word, root) for word in shlex.split(case.directive("args", ""))]
        if case.directive("memory") is not None:
            limit = int(case.directive("memory")) * int(os.environ.get("ZARVEK_CLI_MEMORY_FACTOR", "1"))
            args = [sys.executable.encode(), PEAK_MEMORY.encode(), str(limit).encode()] + args
        closed = case.directive("stdout") == "closed"

        def commands(key):
            values = [value for k, value in case.directives if k == key]
            validator = validate_sarif_command() if any("{validate-sarif}" in v for v in values) else ""
            return [value.replace("{zarvek}", shlex.quote(zarvek)).replace("{root}", shlex.quote(root))
                    .replace("{validate-sarif}", validator).replace("{fifo-probe}", FIFO_PROBE) for value in values]

        for command in commands("before"):
            subprocess.run(["/bin/sh", "-c", command], cwd=cwd, env=env, check=True, timeout=120)
        stdin = case.sections.get("stdin", b"")
        if closed:
            # A pipe whose reader is gone before the program writes.
            read_end, write_end = os.pipe()
            os.close(read_end)
            proc = subprocess.run(args, cwd=cwd, env=env, input=stdin, stdout=write_end, stderr=subprocess.PIPE,
                                  timeout=120)
            os.close(write_end)
            stdout = b""
        else:
            proc = subprocess.run(args, cwd=cwd, env=env, input=stdin, capture_output=True, timeout=120)
            stdout = proc.stdout
        stderr = proc.stderr
        for command in commands("then"):
            step = subprocess.run(["/bin/sh", "-c", command], cwd=cwd, env=env, capture_output=True, timeout=120)
            stdout += step.stdout + (f"[exit {step.returncode}]\n".encode() if step.returncode != 0 else b"")
            stderr += step.stderr

        def tidy(data):
            for folder, name in ((root, b"{root}"), (home, b"{home}")):
                for form in {folder, os.path.realpath(folder)}:
                    data = data.replace(form.encode(), name)
            return TIMING_LINE.sub(lambda line: DURATION.sub(b" #.## ms", line.group(0)), data)

        return proc.returncode, tidy(stdout), tidy(stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def show(data):
    return data.decode("utf-8", errors="backslashreplace").splitlines(keepends=True)


def diff(label, expected, actual):
    lines = difflib.unified_diff(show(expected), show(actual), f"expected {label}", f"actual {label}")
    out = []
    for line in lines:
        if line.startswith(("+", "-", " ")) and not line.startswith(("+++", "---")):
            # Make the end of each line visible: a missing final line break or trailing spaces.
            body = line[1:]
            end = "" if body.endswith("\n") else "⏎ (no newline)"
            body = body.rstrip("\n")
            if body != body.rstrip(" "):
                body = body.rstrip(" ") + "·" * (len(body) - len(body.rstrip(" ")))
            out.append(f"{line[0]}{body}{end}\n")
        else:
            out.append(line if line.endswith("\n") else line + "\n")
    return "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: run_cases.py <zarvek> <case file>")
    zarvek, path = os.path.abspath(sys.argv[1]), sys.argv[2]
    case_file = CaseFile(path)
    if not case_file.cases:
        sys.exit(f"{path}: no case")
    names = [case.name for case in case_file.cases]
    if len(set(names)) != len(names):
        sys.exit(f"{path}: two cases have the same name")
    results = {}
    failures = 0
    for case in case_file.cases:
        status, stdout, stderr = run_case(zarvek, case_file, case)
        results[case.name] = (status, stdout, stderr)
        expected_status = case.directive("exit")
        report = []
        if expected_status is None or int(expected_status) != status:
            report.append(f"exit status: expected {expected_status}, got {status}\n")
        for label, actual in (("stdout", stdout), ("stderr", stderr)):
            expected = case.sections.get(label, b"")
            if expected != actual:
                report.append(diff(label, expected, actual))
        if report:
            failures += 1
            print(f"FAIL {case.name}  (args: {case.directive('args', '')})")
            print("".join(report))
    if os.environ.get("ZARVEK_CLI_UPDATE") == "1":
        with open(path, "w", encoding="utf-8") as f:
            f.write(case_file.render(results))
        print(f"{path}: rewritten with the outputs seen")
        return 0
    print(f"{len(case_file.cases) - failures} of {len(case_file.cases)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
