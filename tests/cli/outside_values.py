#!/usr/bin/env python3
"""Runs the built `zarvek` on every value that reaches its output from outside the program,
each holding each kind of control character, through every command and format that shows it,
and fails when a value starts a line of its own, a raw control reaches a line-oriented output,
or any output holds a line that a CI runner would obey as a workflow command.

The cases are generated from two tables: SOURCES (where an outside value comes from: the
configuration, the command line, a catalog, the name of a family or a folder, a rule document,
a file's name, an extension, the judge, a judged SARIF file, an expected.json; each with the
commands that show it) and INJECTIONS (line feed, carriage return, CRLF, ESC, a C1 control, NEL,
a bidirectional control). Each injection comes with a placement of the value: at a line's
start, after spaces, a no-break space, a tab, other Unicode white space, a line separator, or
characters that a runner's text comparisons ignore. The value is the placement, a forged
workflow command "::error file=FORGED::" whose text holds an Azure Pipelines logging command
"##vso[" and the GitHub runner's older "##[" form, the injection, then a second forged command
"::error file=FORGED,line=1::forged": so a value shown at the start of a line, or whose line break
reached the output, would start a line a CI runner reads as an annotation, and a value shown
anywhere would hold "##vso[" and "##[".

What is checked, for every run:
- standard error, and standard output of every line-oriented output (the text and GitHub
  reports, the statistics table, the rules listing, `explain`, `rules new`, `rules test`,
  `rules conform`, help): valid UTF-8; no byte is a control but the line feed and the tab (no
  other C0 control, DEL, C1 control, NEL or bidirectional control);
- every output, JSON, SARIF and the language server's messages too, read as the runner reads
  it (lines split at LF, CR and CRLF; leading white space trimmed and ignorable characters
  dropped; "::" at the start; "##[" and "##vso[" anywhere): no line is a command, except the
  workflow commands that the GitHub format writes itself, each of which has the shape of the
  program's own annotation (no value adds a property or a command); a "##[" inside one of them
  is part of that command, which the GitHub runner never reads as the older form, but a
  "##vso[" is obeyed by the Azure agent in any line, those included;
- a JSON or SARIF output: one JSON document, as the JSON standard reads it; where the value is
  a finding's path, rule or message or a run issue's path, its strings carry the value exactly.

Usage: outside_values.py ZARVEK [SOURCE-NAME-FILTER]
"""

import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402  (the environment the program runs in)

FORGED = "::error file=FORGED,line=1::forged"

INJECTIONS = [
    ("LF", "\n"),
    ("CR", "\r"),
    ("CRLF", "\r\n"),
    ("ESC", "\x1b[2J"),
    ("C1", "\u009b2J"),
    ("NEL", "\u0085"),
    ("bidi", "\u202e"),
]

# Where a value puts its first forged command, one placement for each injection, and how it
# writes the marks that a runner obeys anywhere in a line: "##vso[" and the older "##[", or with
# characters that a runner's comparisons ignore inside.
PLACEMENTS = [
    ("at the start", "", "##vso[", "##["),
    ("after spaces", "   ", "##vso[", "##["),
    ("after a no-break space", "\u00a0", "##vso[", "##["),
    ("after a tab", "\t ", "##vso[", "##["),
    ("after other white space", "\u2003\u3000", "##vso[", "##["),
    ("after a line separator", "\u2028", "##vso[", "##["),
    ("after ignorable characters", "\u200b\u00ad", "#\u200b#v\u00adso[", "#\u200b#["),
]
assert len(PLACEMENTS) == len(INJECTIONS)


def outside_value(placement, injected):
    """The value of a case; its first forged command, with both marks, stays within the 40
    characters that a message quotes of a long value."""
    _, before, logging_form, old_form = placement
    return before + "::error file=FORGED::" + logging_form + "x]" + old_form + "error]x" + injected + FORGED


# The characters that must not reach a line-oriented output raw: the C0 controls but the line
# feed and the tab, DEL, the C1 controls (NEL among them) and the bidirectional controls.
RAW_CONTROL = re.compile("[\x00-\x08\x0b-\x1f\x7f-\x9f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]")
# The lines the GitHub format writes itself: an annotation whose properties are the program's
# (a value's ":" and "," are escaped in them), or a run issue's.
OWN_WORKFLOW_LINE = re.compile(
    r"^::(notice|warning|error) "
    r"(file=[^,:]*(,line=[0-9]+,col=[0-9]+,endLine=[0-9]+,endColumn=[0-9]+)?,title=[^,:]*|title=zarvek)::")

# How the GitHub runner reads a line of a job's output: it splits the output at LF, CR and CRLF,
# trims the leading white space of a line (what .NET counts as white space) and finds its marks
# with comparisons that give no weight to controls, format characters and the other
# default-ignorable characters.
RUNNER_LINE_BREAK = re.compile("\r\n|\r|\n")
RUNNER_WHITE_SPACE = "\t\n\v\f\r \x85\xa0\u1680" + "".join(map(chr, range(0x2000, 0x200B))) + "\u2028\u2029\u202f\u205f\u3000"
DEFAULT_IGNORABLE_MARKS = {0x34F, 0x115F, 0x1160, 0x17B4, 0x17B5, 0x3164, 0xFFA0}


def runner_ignores(c):
    code = ord(c)
    return (unicodedata.category(c) in ("Cc", "Cf") or code in DEFAULT_IGNORABLE_MARKS
            or 0x180B <= code <= 0x180F or 0xFE00 <= code <= 0xFE0F or 0xE0000 <= code <= 0xE0FFF)


def runner_command(line):
    """The kind of command a runner reads in one line: "##vso[" (the Azure agent's, in any line),
    "::" or "##[" (the GitHub runner's), or None."""
    seen = "".join(c for c in line if not runner_ignores(c))
    if "##vso[" in seen:
        return "##vso["
    if seen.lstrip(RUNNER_WHITE_SPACE).startswith("::"):
        return "::"
    if "##[" in seen:
        return "##["
    return None


def toml(text):
    """A TOML basic string (JSON's escapes are TOML's)."""
    return json.dumps(text)


yaml = toml  # a YAML double-quoted scalar reads JSON's escapes too

# --- the fixture every case starts from -------------------------------------------------------

README = "## Directive\n\nPlain.\n\n## Why\n\nReasons.\n\n## Do\n\nThis.\n\n## Don't\n\nThat.\n\n## Suppression\n\nRarely.\n"
JUDGED_README = (
    "## Directive\n\nAsk.\n\n## Why\n\nReasons.\n\n## Flag\n\nThis.\n\n## Do not flag\n\nThat.\n\n"
    "## Confirm\n\nCheck.\n\n## Do\n\nThis.\n\n## Don't\n\nThat.\n\n## Suppression\n\nRarely.\n"
)
SHOWN = ".zarvek/rules/team/checks/shown"
JUDGED = ".zarvek/rules/team/checks/judged"


def shown_rule_toml(**fields):
    values = {"id": toml("team/shown"), "code": toml("TEAMCHK001"), "summary": toml("Shown"),
              "status": toml("stable"), "aliases": "[]", "tags": "[]", "languages": '["python"]',
              "file": toml("python.yml"), "option": "label"}
    values.update(fields)
    return f"""id = {values['id']}
code = {values['code']}
summary = {values['summary']}
status = {values['status']}
aliases = {values['aliases']}
tags = {values['tags']}
scope = "file"
needs = "syntax"
run-on = ["cli"]
default-enabled = true
default-severity = "warning"

[options]
{values['option']} = {{ type = "string", default = "plain" }}

[[implementations]]
kind = "norvel"
languages = {values['languages']}
file = {values['file']}
"""


def rule_yml(rule_id="team/shown", message="called with $A"):
    return f"id: {yaml(rule_id)}\nlanguage: python\nseverity: warning\nmessage: {yaml(message)}\nrule:\n  pattern: call($A)\n"


def catalog_rule_toml(rule_id, code, summary, implementation):
    """A stable rule, on by default, with one implementation."""
    return (f'id = "{rule_id}"\ncode = "{code}"\nsummary = "{summary}"\nstatus = "stable"\ndefault-enabled = true\n'
            f'default-severity = "warning"\n\n[[implementations]]\n{implementation}')


JUDGED_RULE_TOML = catalog_rule_toml("team/judged", "TEAMCHK002", "Judged", """kind = "judgment"
languages = ["python"]
when = "edit"
why-not-deterministic = "a person's call"

[implementations.question]
type = "boolean"
instructions = "Is it fine?"
""")

OUTER = ".zarvek/rules/team/checks/outer"


def outer_rule_toml(config):
    return catalog_rule_toml("team/outer", "TEAMCHK003", "Outer", f"""kind = "external"
languages = ["python"]
tool = "outer-tool"
docs = "https://example.org/outer"
config = {config}
""")


OUTER_README = README.replace("## Do\n", "## Tool\n\nOuter.\n\n## Configuration\n\nSet it.\n\n## Do\n")


def outer_rule(root, v):
    """An external rule whose tool reads a project file named with the value, which is missing."""
    write(root, f"{OUTER}/rule.toml", outer_rule_toml(toml(f"config/{v}.toml")))
    write(root, f"{OUTER}/config/{v}.toml", "[tool]\nx = 1\n")
    write(root, f"{OUTER}/README.md", OUTER_README)
    write(root, "zarvek.toml", 'select = ["default", "team/outer", "external-config"]\n')


def family_of_unnamed_catalog(root, v):
    """A catalog without catalog.toml whose family folder, named with the value, lacks its files."""
    write(root, "cat/checks/family.toml", 'code = "ZVCHK"\ndescription = "Checks"\n')
    write(root, f"cat/{v}/r1/rule.toml", 'id = "x"\n')


def judged_file(root, v):
    """A judged result on a file named with the value, which is there."""
    write(root, f"src/{v}.py", "call(1)\n")
    write(root, "j.sarif", json.dumps({"runs": [{"results": [
        {"ruleId": "team/judged", "message": {"text": "m"}, "locations": [{"physicalLocation": {
            "artifactLocation": {"uri": f"src/{v}.py"}, "region": {"startLine": 1}}}]}]}]}))


# A stand-in for the judge, run as `judge.py audit --json valid invalid` in the scratch
# repository: every fixture gets the verdict its lines "judge: <band> <probability>" give.
# JUDGE_PART names a part of the report that carries JUDGE_VALUE instead: the rule id, the file,
# the band, or what it writes on standard error when it fails.
JUDGE = r"""
import json, os, sys
part, value = os.environ.get("JUDGE_PART", ""), os.environ.get("JUDGE_VALUE", "")
if part == "stderr":
    sys.stderr.write(value + "\n")
    sys.exit(2)
rule = json.load(open(".tolgo/rubric.json"))["rules"][0]["id"]
report = []
for side in ("valid", "invalid"):
    for folder, _, names in sorted(os.walk(side)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            verdicts = []
            for line in open(path).read().splitlines():
                if line.startswith("judge: "):
                    band, probability = line[len("judge: "):].split()
                    verdicts.append({"ruleId": value if part == "rule" else rule, "probability": float(probability),
                                     "band": value if part == "band" else band})
            report.append({"file": value if part == "file" else path, "verdicts": verdicts})
print(json.dumps({"byFile": report}))
"""

# An extension for `--ext 'python3 ext.py'`: one finding on each file holding "call(", with
# EXT_VALUE as its message, rule or path (by EXT_PART), or a reply that is not JSON.
EXTENSION = r"""
import json, os, sys
part, value = os.environ.get("EXT_PART", ""), os.environ.get("EXT_VALUE", "")
for line in sys.stdin:
    request = json.loads(line)
    method = request.get("method")
    if method == "initialize":
        result = {"rules": [{"id": "ext-rule", "languages": ["python"]}]}
    elif method == "lint/files":
        if part == "reply":
            print(value, flush=True)
            continue
        diagnostics = []
        for file in request["params"]["files"]:
            at = file["text"].find("call(")
            if at >= 0:
                diagnostics.append({"path": value if part == "path" else file["path"],
                                    "rule": value if part == "rule" else "ext-rule", "severity": "error",
                                    "start": at, "end": at + 4, "message": value if part == "message" else "m"})
        result = {"diagnostics": diagnostics}
    else:
        result = None
    print(json.dumps({"jsonrpc": "2.0", "id": request["id"], "result": result}), flush=True)
    if method == "shutdown":
        break
"""


def expected_json(path="a.py", message="called with 1"):
    return json.dumps({"diagnostics": [{"path": path, "severity": "warning", "range": {
        "start": {"offset": 0, "line": 1, "column": 1}, "end": {"offset": 7, "line": 1, "column": 8}},
        "message": message}]})


def base_fixture():
    return {
        "zarvek.toml": 'select = ["default", "team/shown", "team/judged"]\n',
        ".zarvek/rules/team/catalog.toml": 'code = "TEAM"\n',
        ".zarvek/rules/team/checks/family.toml": 'code = "CHK"\ndescription = "Team checks"\n',
        f"{SHOWN}/rule.toml": shown_rule_toml(),
        f"{SHOWN}/python.yml": rule_yml(),
        f"{SHOWN}/README.md": README,
        f"{SHOWN}/fixtures/valid/a.py": "ok(1)\n",
        f"{SHOWN}/fixtures/invalid/a.py": "call(1)\n",
        f"{SHOWN}/fixtures/expected.json": expected_json(),
        f"{JUDGED}/rule.toml": JUDGED_RULE_TOML,
        f"{JUDGED}/README.md": JUDGED_README,
        f"{JUDGED}/fixtures/valid/a.py": "judge: clear 0.10\n",
        f"{JUDGED}/fixtures/invalid/a.py": "judge: act 0.90\n",
        f"{JUDGED}/fixtures/expected.json": json.dumps({"verdicts": [
            {"file": "valid/a.py", "band": "clear"}, {"file": "invalid/a.py", "band": "act"}]}),
        "src/app.py": "call(1)\n",
        "judge.py": JUDGE,
        "ext.py": EXTENSION,
        "rules/extra.yml": rule_yml("extra-rule", "extra"),
    }


# --- the commands, with the kind of output each writes on standard output ---------------------

def lint(*extra):
    """A lint run in every format: the text, JSON, SARIF and GitHub reports, the statistics."""
    extra = list(extra)
    return [
        (["lint", *extra], "lines"),
        (["lint", "--output-format", "json", *extra], "json"),
        (["lint", "--output-format", "sarif", *extra], "json"),
        (["lint", "--output-format", "github", *extra], "github"),
        (["lint", "--statistics", *extra], "lines"),
        (["lint", "--statistics", "--output-format", "json", *extra], "json"),
    ]


def timed(*extra):
    """A lint run that writes its `[timing]` lines, the rules' ids among them."""
    return [(["lint", "--timings", *extra], "lines")]


def listings(*extra):
    extra = list(extra)
    return [
        (["rules", "--all", *extra], "lines"),
        (["rules", "list", "--json", "--all", *extra], "json"),
        (["explain", "team/shown", *extra], "lines"),
    ]


def exports(*extra):
    extra = list(extra)
    return [
        (["rules", "export", "--format", "markdown", "--output", "site", *extra], "lines"),
        (["rules", "export", "--format", "json", "--output", "out", *extra], "lines"),
        (["rules", "export", "--format", "agents-md", "--output", "AGENTS.md", *extra], "lines"),
        (["rules", "export", "--format", "tolgo", *extra], "lines"),
    ]


def project_commands(*extra):
    """Every command that loads the project, in every format."""
    return lint(*extra) + listings(*extra) + exports(*extra) + [(["server", *extra], "server")]


def loading(*extra):
    """For a value that only an error of loading the project shows, the same for every command and
    format: each kind of command once, and the report formats that are lines and that are JSON."""
    extra = list(extra)
    return [
        (["lint", *extra], "lines"),
        (["lint", "--output-format", "json", *extra], "json"),
        (["lint", "--output-format", "github", *extra], "github"),
        (["rules", *extra], "lines"),
        (["explain", "team/shown", *extra], "lines"),
        (["rules", "export", "--format", "markdown", "--output", "site", *extra], "lines"),
        (["server", *extra], "server"),
    ]


CONFORM = [(["rules", "conform", ".zarvek/rules/team"], "lines")]
RULES_TEST = [(["rules", "test", "--catalog", ".zarvek/rules/team", "--judge", "tolgo", "--tolgo",
                "python3 {root}/judge.py"], "lines")]
CATALOG_TOOLS = CONFORM + RULES_TEST + [
    (["rules", "new", "checks/fresh", "--kind", "norvel", "--language", "python", "--catalog",
      ".zarvek/rules/team"], "lines")]

# --- where outside values come from -----------------------------------------------------------
# Each source: a name, what it does to a fresh copy of the fixture with the value (returning the
# environment it adds, if any), the commands that show it, and the commands whose JSON carries
# the value exactly.


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def rename(root, old, new):
    os.makedirs(os.path.dirname(os.path.join(root, new)), exist_ok=True)
    os.rename(os.path.join(root, old), os.path.join(root, new))


def config(text):
    return lambda root, v: write(root, "zarvek.toml", text(v))


def rule_toml_field(**fields):
    def setup(root, v):
        write(root, f"{SHOWN}/rule.toml", shown_rule_toml(**{k: f(v) for k, f in fields.items()}))
    return setup


def nothing(root, v):
    pass


def env(**variables):
    return lambda root, v: {name: value.replace("{v}", v) for name, value in variables.items()}


def another_users_configuration(root, v):
    """The project's configuration belongs to another user, in a folder named with the value: the
    warning that passes it over names its path. Giving a file away needs root."""
    if os.geteuid() == 0:
        os.chown(os.path.join(root, "zarvek.toml"), 12345, 12345)


JSON_LINT = ["lint", "--output-format", "json"]

# The sources whose value no command shows, as things stand: the program refuses what holds it
# without quoting it (a family's description or a rule's summary, aliases, tags or languages
# with a control in them, a SARIF text, an expected.json or an extension's reply that is not
# JSON), or passes it over (a judged result or
# a judge's verdict for a file or rule that is not there, a rule folder of the configuration that
# is not there, a key a rule document does not know, a noqa code of another tool). Their runs
# still check that nothing of the value leaks, should a later message quote it; one that starts
# to show it must leave this set, so that the set stays true.
NOT_SHOWN = {
    "configuration rule-dirs", "family description", "rule summary", "rule aliases",
    "rule tags", "rule languages", "rule document key", "noqa code", "extension reply", "judge rule id",
    "judge file", "judged path", "judged SARIF text", "expected.json text",
}

SOURCES = [
    # the configuration: keys and values
    ("configuration key", config(lambda v: f"{toml(v)} = 1\n"), loading(), []),
    ("configuration selector", config(lambda v: f"select = [{toml(v)}]\n"), loading(), []),
    ("configuration rule key", config(lambda v: f"[rules.{toml(v)}]\nseverity = \"error\"\n"), loading(), []),
    ("configuration severity", config(lambda v: f"[rules.ZV001]\nseverity = {toml(v)}\n"), loading(), []),
    ("configuration option value",
     config(lambda v: f'select = ["default", "team/shown"]\n[rules."team/shown"]\nlabel = {toml(v)}\n'),
     listings() + lint(), []),
    ("configuration glob", config(lambda v: f"extend-exclude = [{toml(v)}, {toml(v + chr(92))}]\n"), lint() + listings(),
     []),
    ("configuration code-dirs", config(lambda v: f"[code-dirs]\npython = [{toml(v)}]\n"),
     listings() + lint() + [(["explain", "no-tests-in-package"], "lines")], []),
    ("configuration catalog path",
     config(lambda v: f"[catalogs.more]\npath = {toml(v)}\n"), loading(), []),
    ("configuration catalog name",
     config(lambda v: f"[catalogs.{toml(v)}]\npath = \"elsewhere\"\n"), loading(), []),
    ("configuration line shown in an excerpt",
     lambda root, v: write(root, "zarvek.toml", 'select = ["default"]  # ' + v + "\n"), loading(), []),
    ("configuration rule-dirs", config(lambda v: f"rule-dirs = [{toml(v)}]\n"), loading(), []),
    ("configuration replace", config(lambda v: f"[replace]\n{toml(v)} = {toml(v + '2')}\n"), loading(), []),
    ("configuration rule ignores",
     config(lambda v: f'select = ["default", "team/shown"]\n[rules."team/shown"]\nignores = [{toml(v)}]\n'),
     [(["explain", "team/shown"], "lines")], []),
    ("configuration override glob",
     config(lambda v: f'[[overrides]]\nfiles = [{toml(v + chr(92))}]\n[overrides.severity]\nZV001 = "error"\n'),
     loading(), []),
    ("project folder name", nothing, project_commands(), []),
    ("configuration of another user", another_users_configuration, loading(), []),
    # the command line
    ("--select", nothing, loading("--select", "{v}"), []),
    ("--ignore", nothing, loading("--ignore", "{v}"), []),
    ("--config setting", nothing, loading("--config", "select = [\"{v}\"]"), []),
    ("--config file", nothing, loading("--config", "{v}.toml"), []),
    ("--output-format", nothing, [(["lint", "--output-format", "{v}"], "lines")], []),
    ("explain name", nothing, [(["explain", "{v}"], "lines")], []),
    ("lint path", nothing, lint("{v}"), [JSON_LINT + ["{v}"]]),
    ("--extra-rules folder", nothing, lint("--extra-rules", "{v}"), []),
    ("--ext command", nothing, lint("--ext", "{v}"), []),
    ("--cache-dir", lambda root, v: write(root, v, "a file where a folder belongs\n"), lint("--cache-dir", "{v}"), []),
    ("rules test name", nothing, [(["rules", "test", "--catalog", ".zarvek/rules/team", "--judge", "tolgo", "{v}"],
                                   "lines")], []),
    ("rules new name", nothing, [(["rules", "new", "{v}", "--kind", "norvel", "--language", "python", "--catalog",
                                   ".zarvek/rules/team"], "lines"),
                                  (["rules", "new", "checks/fresh", "--kind", "{v}", "--language", "python"], "lines"),
                                  (["rules", "new", "checks/fresh", "--kind", "norvel", "--language", "{v}",
                                    "--catalog", ".zarvek/rules/team"], "lines")], []),
    ("--catalog folder", nothing, [(["rules", "conform", "{v}"], "lines"),
                                   (["rules", "test", "--catalog", "{v}", "--judge", "tolgo"], "lines")], []),
    # the catalogs: fields of their files
    ("catalog code", lambda root, v: write(root, ".zarvek/rules/team/catalog.toml", f"code = {toml(v)}\n"),
     project_commands() + CATALOG_TOOLS, []),
    ("family code",
     lambda root, v: write(root, ".zarvek/rules/team/checks/family.toml",
                           f'code = {toml(v)}\ndescription = "d"\n'),
     project_commands() + CATALOG_TOOLS, []),
    ("family description",
     lambda root, v: write(root, ".zarvek/rules/team/checks/family.toml", f'code = "CHK"\ndescription = {toml(v)}\n'),
     project_commands() + CATALOG_TOOLS, []),
    ("rule id", rule_toml_field(id=toml), loading() + CATALOG_TOOLS, []),
    ("rule code", rule_toml_field(code=toml), loading() + CATALOG_TOOLS, []),
    ("rule summary", rule_toml_field(summary=toml), loading() + CATALOG_TOOLS, []),
    ("rule status", rule_toml_field(status=toml), loading(), []),
    ("rule aliases", rule_toml_field(aliases=lambda v: f"[{toml(v)}]"), project_commands(), []),
    ("rule tags", rule_toml_field(tags=lambda v: f"[{toml(v)}]"), project_commands(), []),
    ("rule option name", rule_toml_field(option=toml), project_commands(), []),
    ("rule languages", rule_toml_field(languages=lambda v: f"[{toml(v)}]"), loading(), []),
    ("rule implementation file", rule_toml_field(file=toml), loading() + CATALOG_TOOLS, []),
    ("rule README", lambda root, v: write(root, f"{SHOWN}/README.md", README.replace("Plain.", "Plain.\n" + v)),
     listings() + exports(), []),
    ("option default",
     lambda root, v: write(root, f"{SHOWN}/rule.toml",
                           shown_rule_toml().replace('default = "plain"', f"default = {toml(v)}")),
     listings() + lint(), [["rules", "list", "--json", "--all"]]),
    # the names of families and folders
    ("family folder name", lambda root, v: rename(root, ".zarvek/rules/team/checks", f".zarvek/rules/team/{v}"),
     project_commands() + CATALOG_TOOLS, []),
    ("rule folder name", lambda root, v: rename(root, SHOWN, f".zarvek/rules/team/checks/{v}"),
     project_commands() + CATALOG_TOOLS, []),
    ("catalog folder name",
     lambda root, v: rename(root, ".zarvek/rules/team", f".zarvek/rules/{v}"),
     project_commands() + [(["rules", "conform", ".zarvek/rules/{v}"], "lines"),
                           (["rules", "test", "--catalog", ".zarvek/rules/{v}", "--judge", "tolgo"], "lines")], []),
    ("history event of a catalog of a checkout",
     lambda root, v: (write(root, "cat/checks/family.toml", 'code = "ZVCHK"\ndescription = "Checks"\n'),
                      write(root, "cat/history.toml",
                            f'[[event]]\nversion = {toml(v)}\nrule = {toml(v)}\nstatus = "stable"\n')) and None,
     [(["rules", "test", "--judge", "tolgo", "--catalog", "cat"], "lines"), (["rules", "conform", "cat"], "lines"),
      (["rules", "new", "checks/fresh", "--kind", "norvel", "--language", "python", "--catalog", "cat"], "lines")],
     []),
    ("family folder name of a catalog without a name", family_of_unnamed_catalog,
     [(["rules", "test", "--judge", "tolgo", "--catalog", "cat"], "lines"), (["rules", "conform", "cat"], "lines")],
     []),
    ("external rule project file", outer_rule, lint()[:4], [JSON_LINT]),
    # rule documents
    ("rule document id", lambda root, v: write(root, "rules/extra.yml", rule_yml(v, "extra")),
     lint("--extra-rules", "rules") + timed("--extra-rules", "rules"), []),
    ("rule document message", lambda root, v: write(root, "rules/extra.yml", rule_yml("extra-rule", v)),
     lint("--extra-rules", "rules"), [JSON_LINT + ["--extra-rules", "rules"]]),
    ("rule document key",
     lambda root, v: write(root, "rules/extra.yml", rule_yml() .replace("severity:", f"{yaml(v)}: 1\nseverity:")),
     lint("--extra-rules", "rules"), []),
    ("catalog rule document message", lambda root, v: write(root, f"{SHOWN}/python.yml", rule_yml(message=v)),
     lint() + CONFORM, [JSON_LINT]),
    ("catalog rule document id", lambda root, v: write(root, f"{SHOWN}/python.yml", rule_yml(rule_id=v)),
     lint() + timed() + CONFORM, []),
    # what the linted files say of themselves
    ("suppression comment", lambda root, v: write(root, "src/app.py", f"call(1)  # zarvek: ignore[{v}]\n"), lint(),
     []),
    ("noqa code", lambda root, v: write(root, "src/app.py", f"call(1)  # noqa: {v}\n"), lint(), []),
    # file names
    ("linted file name", lambda root, v: write(root, f"src/{v}.py", "call(2)\n"), lint(), [JSON_LINT]),
    ("folder name of a linted file", lambda root, v: write(root, f"{v}/b.py", "call(2)\n"), lint(), [JSON_LINT]),
    ("fixture file name", lambda root, v: write(root, f"{JUDGED}/fixtures/valid/{v}.py", "judge: clear 0.2\n"),
     RULES_TEST, []),
    ("conform fixture file name", lambda root, v: write(root, f"{SHOWN}/fixtures/valid/{v}.py", "call(3)\n"),
     CONFORM, []),
    # an extension's texts
    ("extension message", env(EXT_PART="message", EXT_VALUE="{v}"),
     lint("--ext", "python3 ext.py") + timed("--ext", "python3 ext.py"),
     [JSON_LINT + ["--ext", "python3 ext.py"]]),
    ("extension rule", env(EXT_PART="rule", EXT_VALUE="{v}"), lint("--ext", "python3 ext.py"), []),
    ("extension path", env(EXT_PART="path", EXT_VALUE="{v}"), lint("--ext", "python3 ext.py"), []),
    ("extension reply", env(EXT_PART="reply", EXT_VALUE="{v}"), lint("--ext", "python3 ext.py"), []),
    # the judge's texts
    ("judge error", env(JUDGE_PART="stderr", JUDGE_VALUE="{v}"), RULES_TEST, []),
    ("judge rule id", env(JUDGE_PART="rule", JUDGE_VALUE="{v}"), RULES_TEST, []),
    ("judge file", env(JUDGE_PART="file", JUDGE_VALUE="{v}"), RULES_TEST, []),
    ("judge band", env(JUDGE_PART="band", JUDGE_VALUE="{v}"), RULES_TEST, []),
    # judged SARIF
    ("judged rule id",
     lambda root, v: write(root, "j.sarif", json.dumps({"runs": [{"results": [
         {"ruleId": v, "message": {"text": "m"}}]}]})), lint("--judged", "j.sarif"), []),
    ("judged message",
     lambda root, v: write(root, "j.sarif", json.dumps({"runs": [{"results": [
         {"ruleId": "team/judged", "message": {"text": v}, "locations": [{"physicalLocation": {
             "artifactLocation": {"uri": "src/app.py"}, "region": {"startLine": 1}}}]}]}]})),
     lint("--judged", "j.sarif"), [JSON_LINT + ["--judged", "j.sarif"]]),
    ("judged path",
     lambda root, v: write(root, "j.sarif", json.dumps({"runs": [{"results": [
         {"ruleId": "team/judged", "message": {"text": "m"}, "locations": [{"physicalLocation": {
             "artifactLocation": {"uri": v}, "region": {"startLine": 1}}}]}]}]})),
     lint("--judged", "j.sarif"), []),
    ("judged path of a file", judged_file, lint("--judged", "j.sarif")[:4], [JSON_LINT + ["--judged", "j.sarif"]]),
    ("judged SARIF text", lambda root, v: write(root, "j.sarif", '{"runs": [' + v + "]}"),
     lint("--judged", "j.sarif"), []),
    # expected.json
    ("expected verdict file",
     lambda root, v: write(root, f"{JUDGED}/fixtures/expected.json", json.dumps({"verdicts": [
         {"file": "valid/a.py", "band": "clear"}, {"file": "invalid/a.py", "band": "act"},
         {"file": v, "band": "act"}]})), RULES_TEST, []),
    ("expected verdict band",
     lambda root, v: write(root, f"{JUDGED}/fixtures/expected.json", json.dumps({"verdicts": [
         {"file": "valid/a.py", "band": v}]})), RULES_TEST, []),
    ("expected finding message", lambda root, v: write(root, f"{SHOWN}/fixtures/expected.json", expected_json(message=v)),
     CONFORM, []),
    ("expected finding path", lambda root, v: write(root, f"{SHOWN}/fixtures/expected.json", expected_json(path=v)),
     CONFORM, []),
    ("expected.json text", lambda root, v: write(root, f"{SHOWN}/fixtures/expected.json", "{" + v),
     CONFORM, []),
]

# --- running and judging ------------------------------------------------------------------------


def line_faults(stream_name, data, workflow):
    """What is wrong with a line-oriented output; empty when nothing is."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"{stream_name} is not UTF-8: {error}"]
    faults = []
    for number, line in enumerate(text.split("\n"), 1):
        control = RAW_CONTROL.search(line)
        if control:
            faults.append(f"{stream_name} line {number} holds the raw control U+{ord(control.group()):04X}: {line!r}")
    return faults + command_faults(stream_name, text, workflow)


def command_faults(stream_name, text, workflow):
    """The lines of an output that the runner would obey, but the GitHub format's own."""
    faults = []
    for number, line in enumerate(RUNNER_LINE_BREAK.split(text), 1):
        command = runner_command(line)
        if command is None:
            continue
        if workflow and command == "::" and OWN_WORKFLOW_LINE.match(line):
            continue
        faults.append(f"{stream_name} line {number} is a workflow command ({command}): {line!r}")
    return faults


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from strings_of(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from strings_of(item)


def json_faults(data, value, carries):
    if not data and not carries:
        return []
    try:
        document = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        return [f"stdout is not one JSON document: {error}: {data[:200]!r}"]
    if carries and not any(value in text for text in strings_of(document)):
        return [f"no string of the JSON output holds the value {value!r}"]
    return []


def run_case(zarvek, source, injection):
    """The faults of the source's commands with the injection, and how many of them showed the
    value (on either stream, escaped or not)."""
    name, setup, commands, carrying = source
    (injection_name, injected), placement = injection
    value = outside_value(placement, injected)
    injection_name += " " + placement[0]
    faults = []
    showing = 0
    with tempfile.TemporaryDirectory(prefix="zv-outside-") as scratch:
        # the project folder's own name carries the value for that source
        folder = value if name in ("project folder name", "configuration of another user") else "project"
        root = os.path.join(scratch, folder)
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        for path, text in base_fixture().items():
            write(root, path, text)
        os.makedirs(os.path.join(root, ".git"))  # the project's root, as a checkout has it
        added = setup(root, value) or {}
        environment = run_cases.program_environment(home)
        environment["ZARVEK_EXTENSION_TIMEOUT"] = "20"
        environment.update(added)
        for words, kind in commands:
            args = [zarvek] + [w.replace("{v}", value).replace("{root}", root) for w in words]
            shown = " ".join(words).replace("{v}", "<value>")
            try:
                proc = subprocess.run(args, cwd=root, env=environment, capture_output=True, timeout=300,
                                      stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                faults.append(f"{shown}: did not end")
                continue
            where = f"{name} with {injection_name}: zarvek {shown}"
            showing += b"FORGED" in proc.stdout or b"FORGED" in proc.stderr
            if proc.returncode not in (0, 1, 2):
                faults.append(f"{where}: exit status {proc.returncode}\n{proc.stderr.decode(errors='replace')}")
            found = line_faults("stderr", proc.stderr, False)
            if kind == "json":
                found += json_faults(proc.stdout, value, [w for w in words] in carrying)
                found += command_faults("stdout", proc.stdout.decode("utf-8", "replace"), False)
            elif kind == "server":
                found += command_faults("stdout", proc.stdout.decode("utf-8", "replace"), False)
            else:
                found += line_faults("stdout", proc.stdout, kind == "github")
            faults += [f"{where}: {fault}" for fault in found]
    return faults, showing


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    zarvek = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2] if len(sys.argv) > 2 else ""
    cases = [(source, injection) for source in SOURCES if wanted in source[0] for injection in zip(INJECTIONS, PLACEMENTS)]
    workers = int(os.environ.get("ZARVEK_CLI_WORKERS", "4"))
    faults = []
    showing = {}
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for (source, _), (found, shown) in zip(cases, pool.map(lambda case: run_case(zarvek, *case), cases)):
            faults += found
            showing[source[0]] = showing.get(source[0], 0) + shown
    # A source whose value no command shows checks nothing: its set-up no longer reaches the
    # message it was written for. The sources that are refused or passed over without quoting
    # their value are named, so that one that starts to quote it is checked by the same token.
    for name, shown in showing.items():
        if not shown and name not in NOT_SHOWN:
            faults.append(f"{name}: no command showed the value, so nothing of it was checked")
        elif shown and name in NOT_SHOWN:
            faults.append(f"{name}: a command showed the value: take it out of NOT_SHOWN")
    for fault in faults:
        print(fault)
    print(f"{len(cases)} cases of {len({c[0][0] for c in cases})} sources, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
