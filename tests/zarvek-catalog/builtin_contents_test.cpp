// The built-in catalog's contents as the program carries them: every family, every rule record,
// the release history, the message of every rule document, and the sections and Directive text
// of every README, compared value by value.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-catalog/readme.hpp"

#include "support/builtin_catalog.hpp"

namespace {

using namespace zarvek_catalog;

using test_support::builtin;

// "-" stands for an absent value.
template <class E>
std::string name_or_dash(const std::optional<E>& value) {
  // The overload of `name_of` is chosen by the type of the value, so one helper serves both the
  // scope and the needs of a rule. It is called only when a value is present; an absent one gives
  // the dash that the table below uses.
  return value ? std::string(name_of(*value)) : "-";
}

// What the table states about one implementation, as text. The records fill it by position, for
// example `{"norvel", {"python"}, "python.yml"}`, so the order of these fields is part of the
// table's format.
struct ExpectedImplementation {
  // The name that `name_of` gives the kind: `native`, `norvel` or `external` in this table.
  std::string kind;
  // The single entry `*` stands for every language. Native rules use it unless they are about one
  // language, as `no-utils` and `no-tests-in-package` are with `python`.
  std::vector<std::string> languages;
  // The name of the rule document inside the rule's folder, or a dash. Native implementations have
  // no document, and the external one has a dash as well, because its fragment is held under
  // `config` and not under `file`.
  std::string file;
};

// One rule as the table spells it out, with enum values as their names so that a failed comparison
// prints readable text. The records are aggregates filled by position: a field inserted or moved
// here shifts the meaning of every later value, and two neighbouring strings that are swapped
// still compile. A new field has to be added at the same place in all records.
struct ExpectedRule {
  // The slug. It also labels the failures of a record in the test below, and it is the middle part
  // of the path of a rule document.
  std::string id;
  // The records have to stay in the order of this code as text, because the test pairs them with
  // the catalog by index. A new `ZVDM006` would go after `ZVDM005` and before `ZVFAST001`.
  std::string code;
  // The identifier of the standard behind the rule, or a dash for a rule without one. Several
  // rules may share one: the four `ZVDM` rules all have `KTQ-79`.
  std::string standard;
  std::string summary;
  // `stable` or `preview`. In this table it goes together with `default_enabled`: the 19 stable
  // rules are on and the 7 in preview are off, so a rule that becomes stable needs both values
  // changed.
  std::string status;
  // Compared as a list, so the order would matter for a rule with more than one tag. The four
  // rules without a family have none.
  std::vector<std::string> tags;
  // `file` for nearly all rules. `external-config` has `project`, since it looks at the
  // configuration files of the project as a whole, and `cognitive-complexity` has a dash.
  std::string scope;
  // How much of a file the rule has to be given: its `path`, its `bytes` or its `syntax`. In this
  // table each `norvel` rule needs the syntax and each native rule needs the path or the bytes;
  // the external rule has a dash.
  std::string needs;
  // Kept optional instead of using a dash, so that a rule with no list at all stays distinct from
  // one with an empty list. `cognitive-complexity` is the one record with `nullopt`. Rules that
  // need only the path leave out `type`, as typing in a file does not change where it is;
  // `io-error`, which is about paths given on the command line, has `cli` alone.
  std::optional<std::vector<std::string>> run_on;
  bool default_enabled;
  // The severity as a name, `error` or `warning`. It is a single value even where the Directive
  // describes two levels: `file-size-guard` has `error` here, though from 400 lines up to 699 it
  // gives a warning.
  std::string default_severity;
  // In the order of the catalog, which the test follows by index. `log-no-print` has two, Python
  // before TypeScript; each other rule has one.
  std::vector<ExpectedImplementation> implementations;
  // The section titles of the README in order. Each record begins with `Directive` and `Why` and
  // ends with `Suppression`; what stands between depends on the rule, such as `Options` for the
  // one rule here that has thresholds to set, or `Tool` and `Configuration` for the external one.
  std::vector<std::string> sections;
  // A list or a table of the README counts as one paragraph with its lines joined by spaces, which
  // is why the third entry of `arch-database-package` holds a whole table on one line.
  std::vector<std::string> directive;  // its paragraphs
};

// In code order, as the catalog holds them.
const std::vector<ExpectedRule> kRules = {
    {"io-error",
     "ZV001",
     "-",
     R"txt(A path given on the command line cannot be read)txt",
     "stable",
     {},
     "file",
     "path",
     std::optional<std::vector<std::string>>({"cli"}),
     true,
     "error",
     {{"native", {"*"}, "-"}},
     {"Directive", "Why", "Suppression"},
     {R"txt(A path given on the command line that does not exist, or a file given explicitly that cannot be read, is an error reported at line 1, column 1. The rest of the paths are still checked.)txt"}},
    {"unused-suppression",
     "ZV002",
     "-",
     R"txt(A suppression comment that silences nothing)txt",
     "stable",
     {},
     "file",
     "bytes",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"native", {"*"}, "-"}},
     {"Directive", "Why", "Suppression"},
     {R"txt(A suppression comment that silences nothing is a warning. It applies to both channels: `# zarvek: ignore[...]` and `# noqa: ZV...`. A suppression of a judgment rule is never unused: `zarvek lint` never runs a judgment rule, and a judge reads the suppression.)txt"}},
    {"invalid-suppression",
     "ZV003",
     "-",
     R"txt(A suppression comment that names an unknown rule or is malformed)txt",
     "stable",
     {},
     "file",
     "bytes",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"native", {"*"}, "-"}},
     {"Directive", "Why", "Suppression"},
     {R"txt(A suppression comment that names a rule zarvek does not know, or that is malformed, is a warning. It applies to both channels: `# zarvek: ignore[...]` / `# zarvek: ignore-file[...]` and `# noqa: ZV...` (Python).)txt",
      R"txt(- An unknown rule ID is reported on that ID, unless it matches `external` in the configuration. - A malformed directive is reported on the directive: `zarvek: ignore` without `[...]`, an empty `[]`, a `[` that is never closed, or a verb other than `ignore` and `ignore-file`. - IDs are exact: a slug, a code or an alias. A family (`ZVSTRUC`) or a prefix is unknown. - A judgment rule is suppressed for a whole file, with a reason: `# zarvek: ignore-file[<slug>] -- <reason>`. A suppression of a judgment rule on a line, one written as `noqa`, and one with no reason after `--` are reported on the ID.)txt",
      R"txt(A known rule that is not active in that file, or that has nothing to silence on that line, is not invalid: it is `unused-suppression`.)txt"}},
    {"external-config",
     "ZV004",
     "-",
     R"txt(The file that an active external rule names holds the configuration of its tool)txt",
     "stable",
     {},
     "project",
     "bytes",
     std::optional<std::vector<std::string>>({"cli"}),
     true,
     "error",
     {{"native", {"*"}, "-"}},
     {"Directive", "Why", "Suppression"},
     {R"txt(An external rule is enforced by another tool, and the rule names the fragment of configuration the tool needs and the file of the project it goes into (`config = "config/prek.toml"` in its `rule.toml` goes into `prek.toml`). For each active external rule, `zarvek lint` reads that file at the root of the project and reports it, as a whole, when it does not exist, is not TOML, or lacks the fragment. The check runs on every `zarvek lint`, whatever files it is given.)txt", R"txt(A file holds a fragment when it has each key of the fragment with a value that holds the value of the fragment: a table holds the keys it names, an array holds one item for each item of the fragment, and any other value is equal. `zarvek explain <rule>` shows the configuration of an external rule.)txt"}},
    {"arch-database-package",
     "ZVARCH001",
     "KTQ-18",
     R"txt(Relational persistence lives in a database package)txt",
     "stable",
     {"layout"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(Relational persistence lives in its own `database` package: SQLModel tables, repositories, migrations and the connection and session setup, together. Not under `persistence/`, `meta/` or `core/`. A warning by default.)txt",
      R"txt(The rule looks only at the files under `**/persistence/**`, `**/meta/**` and `**/core/**`, and reports:)txt",
      R"txt(| Code | Why it is misplaced | | --- | --- | | `class X(SQLModel, table=True):` | a table outside the database package | | `create_engine(...)` | connection setup outside the database package | | `sessionmaker(...)` | a session factory outside the database package |)txt",
      R"txt(A correctly placed `database/` package, and a repository without a relational layer, are left alone.)txt"}},
    {"settings-module",
     "ZVARCH002",
     "KTQ-76",
     R"txt(Environment is read only in the settings module)txt",
     "stable",
     {"config"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Exceptions", "Do", "Don't", "Suppression"},
     {R"txt(Read the environment in one place: the settings module. `os.getenv(...)` and `os.environ` anywhere else are reported. A warning by default.)txt"}},
    {"settings-base-class",
     "ZVARCH003",
     "-",
     R"txt(A settings class extends BaseSettings, not BaseModel)txt",
     "preview",
     {"config"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     false,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A class whose name ends with `Settings` extends `pydantic_settings.BaseSettings`, not `BaseModel`. A warning by default.)txt"}},
    {"settings-direct-instantiation",
     "ZVARCH004",
     "-",
     R"txt(Settings are read through get_settings(), never built where they are used)txt",
     "preview",
     {"config"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     false,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A settings class is built in one place, the cached `get_settings()`. A call such as `Settings()` or `AppSettings(...)` anywhere else is reported. A warning by default.)txt"}},
    {"db-no-create-all",
     "ZVARCH005",
     "-",
     R"txt(The schema changes through migrations, not metadata.create_all())txt",
     "preview",
     {"layout"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     false,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(`metadata.create_all(...)` is reported outside the tests: the schema evolves through Alembic migrations only. A warning by default.)txt"}},
    {"no-dict-alias",
     "ZVDM002",
     "KTQ-79",
     R"txt(No type alias that hides a raw dict)txt",
     "stable",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "error",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A function that crosses a boundary returns a typed structure, never a raw `dict`: a `@dataclass` for internal boundaries, or a pydantic `BaseModel` where validation or serialization is needed (a FastAPI endpoint, for one). An error by default.)txt",
      R"txt(This rule catches a type alias that hides a raw dict behind a name: `X = dict`, `X = dict[...]`, `X: TypeAlias = dict[...]` and `type X = dict[...]`.)txt"}},
    {"no-dict-call-return",
     "ZVDM003",
     "KTQ-79",
     R"txt(No function returning dict(...))txt",
     "stable",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "error",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A function that crosses a boundary returns a typed structure, never a raw `dict`: a `@dataclass` for internal boundaries, or a pydantic `BaseModel` where validation or serialization is needed (a FastAPI endpoint, for one). An error by default.)txt",
      R"txt(This rule catches a function that returns `dict(...)`.)txt"}},
    {"no-dict-literal-return",
     "ZVDM004",
     "KTQ-79",
     R"txt(No function returning a dict literal)txt",
     "stable",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "error",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A function that crosses a boundary returns a typed structure, never a raw `dict`: a `@dataclass` for internal boundaries, or a pydantic `BaseModel` where validation or serialization is needed (a FastAPI endpoint, for one). An error by default.)txt",
      R"txt(This rule catches a function that returns a dict literal: `return { ... }`.)txt"}},
    {"no-dict-return-annotation",
     "ZVDM005",
     "KTQ-79",
     R"txt(No function annotated to return a raw dict)txt",
     "stable",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "error",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A function that crosses a boundary returns a typed structure, never a raw `dict`: a `@dataclass` for internal boundaries, or a pydantic `BaseModel` where validation or serialization is needed (a FastAPI endpoint, for one). An error by default.)txt",
      R"txt(This rule catches a function (`def` or `async def`) annotated to return `dict` or `dict[...]`.)txt"}},
    {"api-schemas-extra-forbid",
     "ZVFAST001",
     "KTQ-4",
     R"txt(Request and response schemas reject unknown fields)txt",
     "stable",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Exceptions", "Do", "Don't", "Suppression"},
     {R"txt(Every Pydantic request or response model at the API boundary sets `model_config = ConfigDict(extra="forbid")`. A warning by default. The rule looks at any `BaseModel` subclass under `**/api/**/schemas/requests/**` or `**/api/**/schemas/responses/**` (versioned `v*` directories included) that leaves it out.)txt"}},
    {"api-schema-in-route-module",
     "ZVFAST002",
     "-",
     R"txt(Pydantic schemas are not defined in route modules)txt",
     "preview",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     false,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A route module holds routes. A Pydantic schema (`BaseModel`) defined in a module under `api/**/routers/` or `api/**/routes/` is reported: put it in the `schemas/requests/` or `schemas/responses/` package of `api`. A warning by default.)txt"}},
    {"api-request-schema-name",
     "ZVFAST003",
     "-",
     R"txt(Request schemas are named {Name}Request)txt",
     "preview",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     false,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A Pydantic model under `api/**/schemas/requests/` is named `{Name}Request`. A warning by default.)txt"}},
    {"api-response-schema-name",
     "ZVFAST004",
     "-",
     R"txt(Response schemas are named {Name}Response)txt",
     "preview",
     {"typing"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     false,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(A Pydantic model under `api/**/schemas/responses/` is named `{Name}Response`. A warning by default.)txt"}},
    {"log-get-logger",
     "ZVLOG001",
     "KTQ-45",
     R"txt(Loggers come from the house get_logger)txt",
     "stable",
     {"logging"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(Never call `logging.getLogger(...)`, or a bare `getLogger(...)`, directly. Get loggers from the house `get_logger` of `core/logger.py`, the structlog setup shipped as `.agents/snippets/core/logger.py`. A warning by default.)txt"}},
    {"log-no-print",
     "ZVLOG002",
     "KTQ-46",
     R"txt(Libraries log, they don't print)txt",
     "stable",
     {"logging"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"norvel", {"python"}, "python.yml"}, {"norvel", {"typescript"}, "typescript.yml"}},
     {"Directive", "Why", "Exceptions", "Do", "Don't", "Suppression"},
     {R"txt(Importable library code logs through a logger. A `print()` in Python or a `console.log()` in TypeScript is a violation. A warning by default.)txt"}},
    {"cli-typed-framework",
     "ZVPROC001",
     "KTQ-67",
     R"txt(Command-line interfaces use a typed, declarative framework)txt",
     "stable",
     {"cli"},
     "file",
     "syntax",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "warning",
     {{"norvel", {"python"}, "python.yml"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(Build command-line interfaces with a typed, declarative framework (Typer, Cyclopts or `pydantic-settings`) and Rich for the output. The rule reports `argparse`, `click` and raw `sys.argv` access. The choice of framework is open; what it reports is argument handling written by hand. A warning by default: modern tools are encouraged, not required.)txt",
      R"txt(Typer and Cyclopts are both approved; follow whichever the repository already uses. Cyclopts derives its commands from plain signatures and needs no decorator on every parameter, so it suits a CLI whose arguments are already typed.)txt"}},
    {"file-size-guard",
     "ZVSTRUC001",
     "KTQ-71",
     R"txt(Keep source files small)txt",
     "stable",
     {"size"},
     "file",
     "bytes",
     std::optional<std::vector<std::string>>({"cli", "save", "type"}),
     true,
     "error",
     {{"native", {"*"}, "-"}},
     {"Directive", "Why", "Exceptions", "Do", "Don't", "Options", "Suppression"},
     {R"txt(Keep source files small. A file with **400 lines or more** gets a warning; **700 or more** is an error. Split a module along a real seam before it crosses the hard limit.)txt"}},
    {"no-utils",
     "ZVSTRUC002",
     "KTQ-63",
     R"txt(No catch-all modules)txt",
     "stable",
     {"naming"},
     "file",
     "path",
     std::optional<std::vector<std::string>>({"cli", "save"}),
     true,
     "error",
     {{"native", {"python"}, "-"}},
     {"Directive", "Why", "Do", "Don't", "Suppression"},
     {R"txt(Don't create catch-all modules. A file named `utils.py`, `helpers.py`, `aux.py`, `misc.py` or `common.py` is an error, anywhere except under `tests/`. Name a module for what it holds.)txt"}},
    {"no-artifacts-in-package",
     "ZVSTRUC003",
     "KTQ-32",
     R"txt(Keep data, models and reports outside the code)txt",
     "stable",
     {"layout"},
     "file",
     "path",
     std::optional<std::vector<std::string>>({"cli", "save"}),
     true,
     "error",
     {{"native", {"*"}, "-"}},
     {"Directive", "Why", "Exceptions", "Do", "Don't", "Suppression"},
     {R"txt(Data, trained models and reports live **beside** the code of a project, not in it. Inside the code, a file of data or of a model (`csv`, `parquet`, `pkl`, `pt`, `h5`, `npy`, `onnx`, `db`, `gz`…) is an error. In a **Python** package, so is any file that is not code under a `data/`, `resources/` or `reports/` directory.)txt",
      R"txt(The code of a project is its `code-dirs` (see `no-notebooks`).)txt"}},
    {"no-notebooks",
     "ZVSTRUC004",
     "KTQ-32",
     R"txt(Keep Jupyter notebooks outside the code)txt",
     "stable",
     {"layout"},
     "file",
     "path",
     std::optional<std::vector<std::string>>({"cli", "save"}),
     true,
     "error",
     {{"native", {"*"}, "-"}},
     {"Directive", "Why", "Exceptions", "Do", "Don't", "Suppression"},
     {R"txt(A Jupyter notebook (`*.ipynb`) inside the **code of a project** is an error. Keep notebooks beside the code, in a `notebooks/` directory of their own.)txt",
      R"txt(The code of a project is its `code-dirs`: the `code-dirs` setting, or else what is detected from the manifests. Python: the directories with an `__init__.py` inside the project or its `src/`. JavaScript and TypeScript, and Rust: `src/`. Go: `internal/`, `pkg/` and `cmd/`. Java, Kotlin and Scala: `src/main/java`, `kotlin` and `scala`. `zarvek explain no-notebooks` lists them.)txt"}},
    {"no-tests-in-package",
     "ZVSTRUC005",
     "-",
     R"txt(Keep tests beside the package, not in it)txt",
     "stable",
     {"layout"},
     "file",
     "path",
     std::optional<std::vector<std::string>>({"cli", "save"}),
     true,
     "error",
     {{"native", {"python"}, "-"}},
     {"Directive", "Why", "Exceptions", "Do", "Don't", "Suppression"},
     {R"txt(Tests live in a `tests/` directory **beside** the package, not in it. Inside a Python package, a Python file under a `tests/` or `test/` directory, a `test_*.py` or `*_test.py` file and a `conftest.py` are errors. A non-Python file under `tests/` (the end-to-end tests of a web app that ships inside the package, say) is not.)txt",
      R"txt(The package is a directory of code of the project (see the `code-dirs` setting): for Python, a directory with an `__init__.py` inside the project or inside its `src/`. The rule covers Python: Go and Rust put their tests with the code by design, and TypeScript projects are split.)txt"}},
    {"cognitive-complexity",
     "ZVSTRUC006",
     "KTQ-110",
     R"txt(A Python function has a cognitive complexity under 15)txt",
     "preview",
     {"complexity"},
     "-",
     "-",
     std::nullopt,
     false,
     "error",
     {{"external", {"python"}, "-"}},
     {"Directive", "Why", "Tool", "Configuration", "Do", "Don't", "Suppression"},
     {R"txt(The cognitive complexity of a Python function is under 15, as complexipy measures it (`complexipy --max-complexity-allowed 15`).)txt"}},
};

// Rebuilds the form in which `directive_text` returns a Directive, with one blank line between
// paragraphs and none at either end. The separator is added only when something has been written
// before: `{"a", "b"}` gives `a`, then a blank line, then `b`, while a single paragraph comes back
// unchanged and an empty list gives an empty string.
std::string joined_paragraphs(const std::vector<std::string>& paragraphs) {
  std::string out;
  for (const auto& paragraph : paragraphs) out += (out.empty() ? "" : "\n\n") + paragraph;
  return out;
}

// Walks the table and the catalog side by side and compares each record with the rule at the same
// index. Most checks are expectations, so one run shows every field of a rule that differs; the
// two assertions guard indexing and end the whole test when they fail.
TEST(BuiltinContents, RuleRecordsReadmesAndDirectives) {
  // Without equal sizes the index below could run past the end of the catalog, or rules at its end
  // could go unchecked. A rule added to the catalog fails here first, until it has a record.
  ASSERT_EQ(builtin().rules.size(), kRules.size());
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    const ExpectedRule& expected = kRules[i];
    const Rule& rule = builtin().rules[i];
    // Adds the id to each failure inside this round of the loop, since the expectations below do
    // not name the rule themselves. When a rule is missing in the middle, the ids in these
    // messages show where the two lists begin to drift apart.
    SCOPED_TRACE(expected.id);
    EXPECT_EQ(rule.id, expected.id);
    EXPECT_EQ(rule.code, expected.code);
    // The dash replaces an absent standard on the catalog's side, so both sides can be compared as
    // plain strings.
    EXPECT_EQ(rule.standard.value_or("-"), expected.standard);
    EXPECT_EQ(rule.summary, expected.summary);
    EXPECT_EQ(name_of(rule.status), expected.status);
    EXPECT_EQ(rule.tags, expected.tags);
    // The scope and the needs are optional enums, so they go through the helper that turns an
    // absent value into the dash. The status and the severity are always present and are named
    // directly.
    EXPECT_EQ(name_or_dash(rule.scope), expected.scope);
    EXPECT_EQ(name_or_dash(rule.needs), expected.needs);
    // Turns the occasions into names while keeping the difference between no list and an empty
    // one: it stays `nullopt` unless the rule has a list, and `emplace` makes the list present
    // before the first name is added. An empty list in the catalog would therefore not pass for
    // the `nullopt` of the external rule.
    std::optional<std::vector<std::string>> run_on;
    if (rule.run_on) {
      run_on.emplace();
      for (const RunOn occasion : *rule.run_on) run_on->emplace_back(name_of(occasion));
    }
    // Compares the optionals themselves, so both have to be absent, or both present with the same
    // names in the same order: `cli`, `save`, `type` and not another arrangement.
    EXPECT_EQ(run_on, expected.run_on);
    EXPECT_EQ(rule.default_enabled, expected.default_enabled);
    EXPECT_EQ(name_of(rule.default_severity), expected.default_severity);
    // These fields have no column in the table because each built-in rule leaves them empty. The
    // first built-in rule with an alias, a replacement, extra files or dependencies fails here,
    // and then needs a field in the record to state the value.
    EXPECT_TRUE(rule.aliases.empty() && !rule.replaces && rule.files.empty() && rule.dependencies.empty());
    // Guards the inner index in the same way as the size check at the top. It ends the test, not
    // just this rule, so the records after it are not compared in that run.
    ASSERT_EQ(rule.implementations.size(), expected.implementations.size());
    for (std::size_t j = 0; j < expected.implementations.size(); ++j) {
      const Implementation& implementation = rule.implementations[j];
      EXPECT_EQ(name_of(implementation.kind), expected.implementations[j].kind);
      EXPECT_EQ(implementation.languages, expected.implementations[j].languages);
      // The dash covers both the native rules and the external one, which names its fragment
      // elsewhere. For `norvel` this is the same file name that the message test below puts at the
      // end of a document's path.
      EXPECT_EQ(implementation.file.value_or("-"), expected.implementations[j].file);
    }
    // Only the titles are collected, in the order in which the sections are read from the README.
    // The text of the Directive is compared separately below, and the bodies of the other sections
    // are not part of this table.
    std::vector<std::string> titles;
    for (const auto& section : readme_sections(rule)) titles.push_back(section.title);
    EXPECT_EQ(titles, expected.sections);
    // The README as the catalog holds it begins with this heading at its very first character,
    // with no title or blank line above it, so the Directive is the first section for every rule.
    EXPECT_TRUE(rule.readme.starts_with("## Directive\n"));
    // Compares the whole text, so a changed word, a lost blank line or a list that is no longer
    // joined into one paragraph fails here. The expected side is put together from the paragraphs
    // because they are easier to keep in the table one by one.
    EXPECT_EQ(directive_text(rule), joined_paragraphs(expected.directive));
  }
}

// Finds each rule document through the catalog, rebuilds its path and looks up the expected
// message under that path. The check runs in both directions it needs: the text has to contain the
// message, and the count at the end shows that each listed path was reached.
TEST(BuiltinContents, RuleDocumentMessages) {
  // Pairs of a document's path and its message, 17 in all. The key is a path and not a rule id
  // because one rule can have a document for each language: `log-no-print` appears twice, and its
  // two messages differ.
  const std::vector<std::pair<std::string, std::string>> messages =
      {
          {"architecture/arch-database-package/python.yml",
           R"txt(KTQ-18 (arch-database-package): Relational persistence belongs in its own `database` package (SQLModel tables, repositories, migrations, connection setup) — not under persistence/, meta/, or core/. Move this into the database unit. The import-linter contract that enforces the boundary direction is the commented skeleton shipped in Slice 09 (KTQ-5).)txt"},
          {"architecture/db-no-create-all/python.yml",
           R"txt(zarvek/db-no-create-all: the schema is created with metadata.create_all(), which bypasses the migrations. Change it with an Alembic migration.)txt"},
          {"architecture/settings-base-class/python.yml",
           R"txt(zarvek/settings-base-class: a settings class extends pydantic_settings.BaseSettings, not BaseModel. Change the base class so that the environment is read and validated.)txt"},
          {"architecture/settings-direct-instantiation/python.yml",
           R"txt(zarvek/settings-direct-instantiation: a settings class is built where it is used. Read it through the cached get_settings() so that the environment is read once and tests can override it.)txt"},
          {"architecture/settings-module/python.yml",
           R"txt(KTQ-76 (settings-module): Read env/flags only in the settings module. Move this os.getenv/os.environ access into a pydantic_settings.BaseSettings subclass and read it via get_settings(). See .agents/snippets/settings.py.)txt"},
          {"data-models/no-dict-alias/python.yml",
           R"txt(KTQ-79 (no-dict-alias): Type alias points at a raw dict, hiding a raw-dict boundary behind a name. Prefer a @dataclass for internal boundaries, or a pydantic BaseModel where validation is needed (e.g. FastAPI endpoints).)txt"},
          {"data-models/no-dict-call-return/python.yml",
           R"txt(KTQ-79 (no-dict-call-return): Boundary function returns dict(...). Prefer a @dataclass for internal boundaries, or a pydantic BaseModel where validation is needed (e.g. FastAPI endpoints).)txt"},
          {"data-models/no-dict-literal-return/python.yml",
           R"txt(KTQ-79 (no-dict-literal-return): Boundary function returns a dict literal. Prefer a @dataclass for internal boundaries, or a pydantic BaseModel where validation is needed (e.g. FastAPI endpoints).)txt"},
          {"data-models/no-dict-return-annotation/python.yml",
           R"txt(KTQ-79 (no-dict-return-annotation): Boundary function returns a raw dict. Prefer a @dataclass for internal boundaries, or a pydantic BaseModel where validation is needed (e.g. FastAPI endpoints).)txt"},
          {"fastapi/api-request-schema-name/python.yml",
           R"txt(zarvek/api-request-schema-name: a request schema is named {Name}Request. Rename the class so that its name ends with `Request`.)txt"},
          {"fastapi/api-response-schema-name/python.yml",
           R"txt(zarvek/api-response-schema-name: a response schema is named {Name}Response. Rename the class so that its name ends with `Response`.)txt"},
          {"fastapi/api-schema-in-route-module/python.yml",
           R"txt(zarvek/api-schema-in-route-module: a Pydantic schema is defined in a route module. Move it to the schemas/requests or schemas/responses package of api.)txt"},
          {"fastapi/api-schemas-extra-forbid/python.yml",
           R"txt(KTQ-4 (api-schemas-extra-forbid): API request/response schema omits model_config = ConfigDict(extra='forbid'). Reject unknown fields at the API boundary so a typo'd or stale payload fails loudly instead of being silently dropped. See .agents/snippets/api-schemas.py.)txt"},
          {"logging/log-get-logger/python.yml",
           R"txt(KTQ-45 (log-get-logger): Don't call logging.getLogger directly — use the house get_logger (structlog: JSON in prod, colored console in dev, level from LOG_LEVEL). Drop in .agents/snippets/core/logger.py and `from <pkg>.core.logger import get_logger`.)txt"},
          {"logging/log-no-print/python.yml",
           R"txt(KTQ-46 (log-no-print): Libraries log, they don't print — use the house get_logger (.agents/snippets/core/logger.py) instead of print() in library code. CLI/__main__ entrypoints are exempt; this is for importable modules.)txt"},
          {"logging/log-no-print/typescript.yml",
           R"txt(KTQ-46 (log-no-print): Libraries log, they don't print — use the project logger instead of console.log() in library code.)txt"},
          {"process/cli-typed-framework/python.yml",
           R"txt(KTQ-67 (cli-typed-framework): Build CLIs with a typed, declarative framework (Typer, Cyclopts, or pydantic-settings) + Rich — not argparse, click, or manual sys.argv plumbing. The framework choice is open; imperative arg handling is the anti-pattern.)txt"},
      };
  // Collects the pairs that met a document. Only the number is used, at the end of the test.
  std::vector<std::pair<std::string, std::string>> found;
  for (const Rule& rule : builtin().rules) {
    for (const Implementation& implementation : rule.implementations) {
      // Native and external implementations have no rule document with a message, so they would
      // only produce paths that match nothing.
      if (implementation.kind != ImplementationKind::Norvel) continue;
      // Family, rule and file give, for example, `logging/log-no-print/typescript.yml`. A rule
      // without a family falls back to the folder of own rules, and an absent file leaves a path
      // that ends in a slash; neither form is in the list above.
      const std::string path =
          rule.family.value_or(std::string(OWN_RULES_FOLDER)) + "/" + rule.id + "/" + implementation.file.value_or("");
      // A plain search through the list, which is short enough not to need a map. It does not stop
      // at a match, so a path entered twice would be counted twice and the total would still agree
      // with the size of the list.
      for (const auto& [document, message] : messages) {
        if (document != path) continue;
        found.emplace_back(document, message);
        // The text is dereferenced on the next line, so a document without its text ends the test
        // here, with the path in the message.
        ASSERT_TRUE(implementation.file_text.has_value()) << path;
        // Searches for the complete line, from the newline before `message:` to the newline after
        // the closing quote, so a message that is merely the beginning of a longer one does not
        // match. The expected text is put between the quotes as it is: a message with a double
        // quote or a backslash would have to be listed in the escaped form that the document uses.
        EXPECT_NE(implementation.file_text->find("\nmessage: \"" + message + "\"\n"), std::string::npos) << path;
      }
    }
  }
  // A listed path that no implementation produces is never looked at in the loops, so it shows
  // only as a shortfall here. After renaming a rule, a family or a document, this count drops
  // below 17 until the path in the list is changed as well.
  EXPECT_EQ(found.size(), messages.size());
}

// Compares the families and then the release history with two lists written out in full, each by
// index and each behind an assertion on its size.
TEST(BuiltinContents, FamiliesAndHistory) {
  // A family as the catalog describes it, filled by position like the rule records.
  struct ExpectedFamily {
    std::string name;
    // The part of a rule's code between the prefix of the catalog and the number: `ZV`, `STRUC`
    // and `001` make `ZVSTRUC001`.
    std::string code;
    std::string description;
  };
  // In order of name, not of code. The list also holds families that have no rule yet in the table
  // above, such as `docker` and `testing`: 14 families are expected, while the rules belong to
  // only 6 of them.
  const std::vector<ExpectedFamily> families = {
      {"architecture", "ARCH", R"txt(How modules depend on each other: layers, adapters, import direction.)txt"},
      {"asr", "ASR", R"txt(Rules for speech-recognition services.)txt"},
      {"data-models", "DM", R"txt(Typed data at the boundaries: schemas, models, no raw dicts.)txt"},
      {"docker", "DOCK", R"txt(Rules for Dockerfiles and container builds.)txt"},
      {"edge", "EDGE", R"txt(Rules for edge deployments.)txt"},
      {"fastapi", "FAST", R"txt(Rules for FastAPI services.)txt"},
      {"kubernetes", "KUBE", R"txt(Rules for Kubernetes manifests.)txt"},
      {"llm", "LLM", R"txt(Rules for LLM-backed code.)txt"},
      {"logging", "LOG", R"txt(How code logs and what it must not print.)txt"},
      {"nextjs", "NEXTJS", R"txt(Rules for Next.js front ends.)txt"},
      {"prefect", "PREF", R"txt(Rules for Prefect flows and tasks.)txt"},
      {"process", "PROC", R"txt(How changes are made: commits, reviews, repository workflow.)txt"},
      {"structure", "STRUC",
       R"txt(Where code lives and how big it gets: file size, module naming, repository layout.)txt"},
      {"testing", "TEST", R"txt(How tests are written and run.)txt"},
  };
  // Ends the test before the loop could index past the shorter list. When it fails, the history
  // below is not compared in that run either.
  ASSERT_EQ(builtin().families.size(), families.size());
  for (std::size_t i = 0; i < families.size(); ++i) {
    // Name, code and description are separate expectations, so a family inserted in the middle
    // shows up as a run of differences from that index on.
    EXPECT_EQ(builtin().families[i].name, families[i].name);
    EXPECT_EQ(builtin().families[i].code, families[i].code);
    EXPECT_EQ(builtin().families[i].description, families[i].description);
  }
  // One entry of the release history: in which version a rule got which status. The version is
  // kept as text, exactly as the catalog holds it.
  struct ExpectedEvent {
    std::string version;
    std::string rule;
    // The status that the event gives the rule. Each rule has a single event here, so this is also
    // its present status in the table above; a later event for the same rule would make the two
    // differ.
    std::string status;
  };
  // Ordered by version and then by the slug of the rule, not by its code. Versions are ordered by
  // their numbers: `0.10.0` comes after `0.8.0`, although as plain text it would sort before it.
  // The three groups hold 8, 10 and 8 events, one for each of the 26 rules, so a new rule needs an
  // entry here as well as a record in the table.
  const std::vector<ExpectedEvent> events = {
      {"0.1.0", "file-size-guard", "stable"},
      {"0.1.0", "invalid-suppression", "stable"},
      {"0.1.0", "io-error", "stable"},
      {"0.1.0", "no-artifacts-in-package", "stable"},
      {"0.1.0", "no-notebooks", "stable"},
      {"0.1.0", "no-tests-in-package", "stable"},
      {"0.1.0", "no-utils", "stable"},
      {"0.1.0", "unused-suppression", "stable"},
      {"0.8.0", "api-schemas-extra-forbid", "stable"},
      {"0.8.0", "arch-database-package", "stable"},
      {"0.8.0", "cli-typed-framework", "stable"},
      {"0.8.0", "log-get-logger", "stable"},
      {"0.8.0", "log-no-print", "stable"},
      {"0.8.0", "no-dict-alias", "stable"},
      {"0.8.0", "no-dict-call-return", "stable"},
      {"0.8.0", "no-dict-literal-return", "stable"},
      {"0.8.0", "no-dict-return-annotation", "stable"},
      {"0.8.0", "settings-module", "stable"},
      {"0.10.0", "api-request-schema-name", "preview"},
      {"0.10.0", "api-response-schema-name", "preview"},
      {"0.10.0", "api-schema-in-route-module", "preview"},
      {"0.10.0", "cognitive-complexity", "preview"},
      {"0.10.0", "db-no-create-all", "preview"},
      {"0.10.0", "external-config", "stable"},
      {"0.10.0", "settings-base-class", "preview"},
      {"0.10.0", "settings-direct-instantiation", "preview"},
  };
  // The loop below reads both lists by one index, so a missing or an additional event has to stop
  // the test at this point.
  ASSERT_EQ(builtin().events.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    // The order is checked along with the contents, because each event is compared with the one at
    // the same index. An event placed in the wrong version group therefore fails for its
    // neighbours too.
    EXPECT_EQ(builtin().events[i].version, events[i].version);
    EXPECT_EQ(builtin().events[i].rule, events[i].rule);
    // The catalog holds the status as an enum, so it is turned into its name to match the text in
    // the list.
    EXPECT_EQ(name_of(builtin().events[i].status), events[i].status);
  }
}

}  // namespace
