// The five native rules: every message, the path cases that decide them, the path they judge
// against the path they show, the factory and the check of a catalog's native rules.
#include "zarvek-core/native/native_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-core/native/file_size_guard.hpp"

namespace {

using namespace zarvek_core;
using zarvek_catalog::Ecosystem;

// One row of a path rule's table. With rule_path left null the rule judges the same path that the
// message shows, so only the PathRules test needs to set it.
struct PathCase {
  const char* path;                    // as shown
  std::optional<std::string> message;  // none: no finding
  const char* rule_path = nullptr;     // from the project root; null: the path as shown
};

// Runs one rule on a document built in memory and returns what it appended. The document always
// carries the shown path, while the rule's second argument is the path it judges, so the two can
// differ.
std::vector<Diagnostic> check(const NativeRule& rule, std::string_view path, std::string_view bytes = "",
                              const char* rule_path = nullptr) {
  const auto document = Document::from_bytes(path, bytes);
  std::vector<Diagnostic> findings;
  rule.check(document, rule_path != nullptr ? std::string_view(rule_path) : path, findings);
  return findings;
}

// Runs each row with empty content and compares the whole diagnostic, so path, rule id, severity
// and text must all match. A failed ASSERT_EQ leaves only this helper: the remaining rows are
// skipped, but the calling test goes on.
void expect_cases(const NativeRule& rule, std::span<const PathCase> cases) {
  for (const auto& c : cases) {
    const auto findings = check(rule, c.path, "", c.rule_path);
    if (!c.message) {
      EXPECT_TRUE(findings.empty()) << rule.id() << " " << c.path;
      continue;
    }
    ASSERT_EQ(findings.size(), 1u) << rule.id() << " " << c.path;
    // The expected finding is an Error that carries the path as shown, even when the row judges
    // another path through rule_path.
    const Diagnostic expected =
        file_level_diagnostic(c.path, std::string(rule.id()), DiagnosticSeverity::Error, *c.message);
    EXPECT_EQ(findings[0], expected) << c.path;
  }
}

// Spells out the full text, so a change of wording in the rule must be repeated here. Unlike the
// messages of the other four rules, this one starts with the rule id and has no number before it.
std::string test_message(std::string_view path) {
  return "no-tests-in-package: " + std::string(path) +
         " is a test inside the package — keep tests in a `tests/` directory beside the package, not in it.";
}

TEST(NoTestsInPackage, Table) {
  // The third argument lists the code directories, each with its ecosystem. The Js entry comes
  // first to show that the rule passes over it and still finds the Python one.
  const auto rule =
      make_native_rule("no-tests-in-package", {}, {{{"web", Ecosystem::Js}, {"src/pkg", Ecosystem::Python}}});
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->needs(), zarvek_catalog::Needs::Path);
  // Two ways lead to a finding: a test folder above a Python file, or a test file name. In a test
  // folder the extension is compared in lower case, so tests/x.PY is found. A file name is matched
  // as written, so test_io.PY outside such a folder is not.
  const PathCase cases[] = {
      {"src/pkg/tests/helpers.py", test_message("src/pkg/tests/helpers.py")},
      {"src/pkg/test/deep/x.py", test_message("src/pkg/test/deep/x.py")},
      {"src/pkg/test_io.py", test_message("src/pkg/test_io.py")},
      {"src/pkg/io_test.py", test_message("src/pkg/io_test.py")},
      {"src/pkg/conftest.py", test_message("src/pkg/conftest.py")},
      {"src/pkg/tests/x.PY", test_message("src/pkg/tests/x.PY")},  // the extension is lowered
      {"src/pkg/tests/data.json", std::nullopt},
      {"tests/test_io.py", std::nullopt},    // outside the code directory
      {"src/pkg/TESTS/x.py", std::nullopt},  // folder names are case-sensitive
      {"src/pkg/Test_io.py", std::nullopt},  // so is the file name
      {"src/pkg/test_io.PY", std::nullopt},
      {"web/tests/test_a.py", std::nullopt},  // a code directory of another ecosystem
      {"src/pkg/contest.py", std::nullopt},
  };
  expect_cases(*rule, cases);
}

TEST(NoTestsInPackage, FirstContainingPythonDirectoryDecides) {
  // relative to src, the first one, "pkg/tests" is not a folder named tests at the top but is
  // still a folder name; relative to src/pkg it would be the same: use a name only the first sees
  const auto rule =
      make_native_rule("no-tests-in-package", {}, {{{"src", Ecosystem::Python}, {"src/tests", Ecosystem::Python}}});
  // With "src" first, the path relative to it is "tests/a.py", whose folder is a test folder, so
  // there is a finding.
  expect_cases(*rule, std::vector<PathCase>{{"src/tests/a.py", test_message("src/tests/a.py")}});
  // The same two directories in reverse order. Now "src/tests" decides and the relative path is
  // just "a.py", which has neither a test folder nor a test name. The later "src" would give a
  // finding but is not tried.
  const auto second_only =
      make_native_rule("no-tests-in-package", {}, {{{"src/tests", Ecosystem::Python}, {"src", Ecosystem::Python}}});
  expect_cases(*second_only, std::vector<PathCase>{{"src/tests/a.py", std::nullopt}});
}

std::string notebook_message(std::string_view path) {
  return "KTQ-32 (no-notebooks): " + std::string(path) +
         " is a notebook inside the code of the project — keep notebooks outside it.";
}

TEST(NoNotebooks, Table) {
  // A Go directory here and a Python one further down both give findings, so this rule is not
  // limited to Python code.
  const auto rule = make_native_rule("no-notebooks", {}, {{{"pkg", Ecosystem::Go}}});
  // The extension is compared in lower case. A test or documentation folder anywhere between the
  // code directory and the notebook exempts it: "examples" directly below pkg does, and so does
  // "unit_tests" one level deeper.
  const PathCase cases[] = {
      {"pkg/nb/analysis.ipynb", notebook_message("pkg/nb/analysis.ipynb")},
      {"pkg/A.IPYNB", notebook_message("pkg/A.IPYNB")},
      {"pkg/examples/demo.ipynb", std::nullopt},
      {"pkg/x/unit_tests/demo.ipynb", std::nullopt},
      {"other/analysis.ipynb", std::nullopt},
      {"pkg/analysis.py", std::nullopt},
  };
  expect_cases(*rule, cases);
  // An empty directory path stands for the project root, so each path that stays inside the root
  // lies in it and keeps its full length as the relative path.
  const auto everywhere = make_native_rule("no-notebooks", {}, {{{"", Ecosystem::Python}}});
  expect_cases(*everywhere, std::vector<PathCase>{{"nb/analysis.ipynb", notebook_message("nb/analysis.ipynb")}});
}

// The kind is the part that varies: either the file was recognised by its extension, or by a
// folder above it, which is then named in the text.
std::string artifact_message(std::string_view path, std::string_view kind) {
  return "KTQ-32 (no-artifacts-in-package): " + std::string(path) + " is " + std::string(kind) +
         " inside the code of the project — keep data, models and reports outside it.";
}

TEST(NoArtifactsInPackage, Table) {
  // Two ecosystems are needed because the folder check applies to the Python directory but not to
  // the Js one, while the extension check applies to both.
  const auto rule =
      make_native_rule("no-artifacts-in-package", {}, {{{"src/pkg", Ecosystem::Python}, {"web", Ecosystem::Js}}});
  // A test or documentation folder exempts a file before anything else, so docs/model.onnx passes.
  // Python sources, stubs, Cython files and py.typed may lie in a data folder. Folder names are
  // case-sensitive, so Data/a.txt passes, while extensions are not, so model.ONNX is found. With
  // several matching folders the topmost is named: resources/data/a.txt reports `resources/`.
  const PathCase cases[] = {
      {"src/pkg/model.ONNX", artifact_message("src/pkg/model.ONNX", "a data or model file")},
      {"src/pkg/w.safetensors", artifact_message("src/pkg/w.safetensors", "a data or model file")},
      {"src/pkg/a.h5", artifact_message("src/pkg/a.h5", "a data or model file")},
      {"src/pkg/docs/model.onnx", std::nullopt},
      {"src/pkg/data/schema.json", artifact_message("src/pkg/data/schema.json", "a file under a `data/` directory")},
      {"src/pkg/x/reports/r.html", artifact_message("src/pkg/x/reports/r.html", "a file under a `reports/` directory")},
      {"src/pkg/resources/data/a.txt",
       artifact_message("src/pkg/resources/data/a.txt",
                        "a file under a `resources/` directory")},  // the first from the top
      {"src/pkg/data/__init__.py", std::nullopt},
      {"src/pkg/data/stub.PYI", std::nullopt},
      {"src/pkg/data/m.pyx", std::nullopt},
      {"src/pkg/data/m.pxd", std::nullopt},
      {"src/pkg/data/py.typed", std::nullopt},
      {"src/pkg/Data/a.txt", std::nullopt},
      {"src/pkg/tests/data/a.txt", std::nullopt},
      {"web/data/a.json", std::nullopt},  // another ecosystem: only data extensions count
      {"web/data/a.csv", artifact_message("web/data/a.csv", "a data or model file")},
      {"elsewhere/a.csv", std::nullopt},
  };
  expect_cases(*rule, cases);
}

std::string utils_message(std::string_view path) {
  return "KTQ-63 (no-utils): " + std::string(path) +
         " is a catch-all module — name modules for what they hold, not utils/helpers/aux/misc/common.";
}

TEST(NoUtils, Table) {
  // No code directories are passed, and the rule still reports files, so it judges paths anywhere
  // in the project, even directly at the root.
  const auto rule = make_native_rule("no-utils", {}, {});
  // The whole file name must match, case included: my.utils.py and utils.py.bak only contain a
  // listed name and pass, as does the stub utils.pyi. A test folder at any depth exempts the file.
  const PathCase cases[] = {
      {"utils.py", utils_message("utils.py")},
      {"pkg/helpers.py", utils_message("pkg/helpers.py")},
      {"pkg/misc.py", utils_message("pkg/misc.py")},
      {"aux.py", utils_message("aux.py")},
      {"a/common.py", utils_message("a/common.py")},
      {"pkg/utils.pyi", std::nullopt},
      {"pkg/Utils.py", std::nullopt},
      {"tests/utils.py", std::nullopt},
      {"pkg/tests/common.py", std::nullopt},
      {"pkg/my.utils.py", std::nullopt},
      {"pkg/utils.py.bak", std::nullopt},
  };
  expect_cases(*rule, cases);
}

// The path rules judge where a file lies by its path from the root and show it as it was given:
// a run from a tests folder, through the root's parent or from outside the root finds what a
// run from the root finds.
TEST(PathRules, JudgeThePathFromTheRootAndShowItAsGiven) {
  const auto utils = make_native_rule("no-utils", {}, {});
  // The first two rows show no test folder, yet the path from the root has one, so they pass. The
  // third is reported because "testsuite" is not one of the test folder names.
  expect_cases(*utils, std::vector<PathCase>{
                           {"utils.py", std::nullopt, "tests/utils.py"},
                           {"x/utils.py", std::nullopt, "a/tests/x/utils.py"},
                           {"utils.py", utils_message("utils.py"), "testsuite/utils.py"},
                           {"../lib/utils.py", utils_message("../lib/utils.py"), "lib/utils.py"},
                       });
  const auto tests = make_native_rule("no-tests-in-package", {}, {{{"src/pkg", Ecosystem::Python}}});
  // The last row is the reverse of the first two: the shown path looks as if it lay in src/pkg,
  // but the path from the root starts with "..", so the file is outside and passes.
  expect_cases(*tests,
               std::vector<PathCase>{
                   {"../proj/src/pkg/test_io.py", test_message("../proj/src/pkg/test_io.py"), "src/pkg/test_io.py"},
                   {"proj/src/pkg/test_io.py", test_message("proj/src/pkg/test_io.py"), "src/pkg/test_io.py"},
                   {"src/pkg/test_io.py", std::nullopt, "../other/src/pkg/test_io.py"},
               });
  // the root as a code directory holds nothing outside the root
  const auto notebooks = make_native_rule("no-notebooks", {}, {{{"", Ecosystem::Python}}});
  // Only a whole ".." component leads out of the root. The folder "..nb" merely begins with two
  // dots, so its notebook is inside and is reported.
  expect_cases(*notebooks, std::vector<PathCase>{
                               {"../nb.ipynb", std::nullopt, "../nb.ipynb"},
                               {"/elsewhere/nb.ipynb", std::nullopt, "/elsewhere/nb.ipynb"},
                               {"..nb/a.ipynb", notebook_message("..nb/a.ipynb")},
                           });
  const auto artifacts = make_native_rule("no-artifacts-in-package", {}, {{{"web", Ecosystem::Js}}});
  // The shown path alone would mislead in both rows: "../web/a.csv" is inside web when seen from
  // the root, and the bare "a.csv" is outside.
  expect_cases(*artifacts, std::vector<PathCase>{
                               {"../web/a.csv", artifact_message("../web/a.csv", "a data or model file"), "web/a.csv"},
                               {"a.csv", std::nullopt, "../web/a.csv"},
                           });
}

TEST(FileSizeGuard, LineCounts) {
  // Each newline ends one line, and text after the last newline counts as one more: "a\n" has 1
  // line and "a\nb" has 2. A carriage return adds nothing, so "\r\n" is 1.
  const std::pair<std::string, std::uint64_t> cases[] = {
      {"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"\n\n", 2}, {"\r\n", 1},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(count_lines(bytes), lines) << bytes;
}

TEST(FileSizeGuard, ThresholdsAndMessages) {
  const auto rule = make_native_rule("file-size-guard", {}, {});
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->needs(), zarvek_catalog::Needs::Bytes);
  // No severity means that no finding is expected; the message of such a row is not looked at.
  struct Case {
    std::string bytes;
    std::optional<DiagnosticSeverity> severity;
    std::string message;
  };
  // Both limits are inclusive: 399 lines pass, 400 to 699 warn and 700 fail. The row with 399
  // newlines and "last" reaches 400 through its unterminated final line.
  const Case cases[] = {
      {std::string(399, '\n'), std::nullopt, ""},
      {std::string(400, '\n'), DiagnosticSeverity::Warning,
       "KTQ-71 (file-size-guard): big.py has 400 lines (warns at 400, fails at 700)"},
      {std::string(399, '\n') + "last", DiagnosticSeverity::Warning,
       "KTQ-71 (file-size-guard): big.py has 400 lines (warns at 400, fails at 700)"},
      {std::string(699, '\n'), DiagnosticSeverity::Warning,
       "KTQ-71 (file-size-guard): big.py has 699 lines (warns at 400, fails at 700)"},
      {std::string(700, '\n'), DiagnosticSeverity::Error,
       "KTQ-71 (file-size-guard): big.py is too large (700 lines, limit is 700)"},
  };
  for (const auto& c : cases) {
    const auto findings = check(*rule, "big.py", c.bytes);
    if (!c.severity) {
      EXPECT_TRUE(findings.empty()) << c.bytes.size();
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0], file_level_diagnostic("big.py", "file-size-guard", *c.severity, c.message));
  }
}

TEST(FileSizeGuard, Options) {
  using platform::toml::TomlValue;
  struct Case {
    std::map<std::string, TomlValue> options;
    std::uint64_t warn, max;
  };
  // Each option falls back to its own default when its value is not a usable integer, so a
  // negative number, a float and a string leave 400 or 700 in place. Zero is accepted as a limit
  // and is not taken for a missing value.
  const Case cases[] = {
      {{}, 400, 700},
      {{{"warn", TomlValue(std::int64_t{10})}, {"max", TomlValue(std::int64_t{20})}}, 10, 20},
      {{{"warn", TomlValue(std::int64_t{0})}}, 0, 700},
      {{{"warn", TomlValue(std::int64_t{-1})}, {"max", TomlValue(2.5)}}, 400, 700},
      {{{"max", TomlValue(std::string("9"))}}, 400, 700},
  };
  for (const auto& c : cases) {
    const FileSizeGuard guard = file_size_guard_from_options(c.options);
    EXPECT_EQ(guard.warn(), c.warn);
    EXPECT_EQ(guard.max(), c.max);
  }
  // warn above max never warns
  const FileSizeGuard odd(50, 10);
  std::vector<Diagnostic> findings;
  // Twenty lines are past the maximum of 10 but below the warning limit of 50. The error must come
  // all the same, so the maximum cannot be checked only after the warning limit has been reached.
  const std::string twenty_lines(20, '\n');
  const auto document = Document::from_bytes("f", twenty_lines);
  odd.check(document, "f", findings);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].severity, DiagnosticSeverity::Error);
}

TEST(MakeNativeRule, ObjectsForTheFiveIdsOnly) {
  for (const char* id :
       {"no-tests-in-package", "no-artifacts-in-package", "no-notebooks", "file-size-guard", "no-utils"}) {
    // Empty options and no code directories are enough to build each of the rules, so the factory
    // returns null only because of the id.
    const auto rule = make_native_rule(id, {}, {});
    ASSERT_TRUE(rule) << id;
    EXPECT_EQ(rule->id(), id);
  }
  // These ids, the empty one included, get no object. A caller must therefore test the result
  // before using it.
  for (const char* id : {"io-error", "external-config", "unused-suppression", "invalid-suppression", "nope", ""}) {
    EXPECT_FALSE(make_native_rule(id, {}, {})) << id;
  }
}

// Builds a catalog rule with just an id and its implementation kinds, in the order given. An empty
// list of kinds gives a rule without any implementation.
zarvek_catalog::Rule rule_of(std::string id, std::vector<zarvek_catalog::ImplementationKind> kinds) {
  zarvek_catalog::Rule rule;
  rule.id = std::move(id);
  for (const auto kind : kinds) {
    zarvek_catalog::Implementation implementation;
    implementation.kind = kind;
    rule.implementations.push_back(implementation);
  }
  return rule;
}

TEST(UnimplementedNativeRules, UnknownNativeIdsInCatalogOrder) {
  using K = zarvek_catalog::ImplementationKind;
  zarvek_catalog::Catalog catalog;
  // "zeta" is native only through its second implementation, so all implementations of a rule must
  // be looked at. The answer keeps the catalog's order, "zeta" before "alpha", and is not sorted
  // by name.
  catalog.rules = {rule_of("no-utils", {K::Native}), rule_of("zeta", {K::Norvel, K::Native}),
                   rule_of("alpha", {K::Native}), rule_of("norvel-only", {K::Norvel}), rule_of("bare", {})};
  EXPECT_EQ(unimplemented_native_rules(catalog), (std::vector<std::string>{"zeta", "alpha"}));
  // Removes the entries at positions 1 and 2, "zeta" and "alpha". What is left is either
  // implemented or not native, and the answer is then no value at all, not an empty list.
  catalog.rules.erase(catalog.rules.begin() + 1, catalog.rules.begin() + 3);
  EXPECT_EQ(unimplemented_native_rules(catalog), std::nullopt);

  const MissingImplementations missing{{"zeta", "alpha"}};
  EXPECT_EQ(missing.display(), "the catalog has native rules that this build does not implement: zeta, alpha");
  EXPECT_EQ(missing.debug(), "MissingImplementations { slugs: [\"zeta\", \"alpha\"] }");
}

TEST(UnimplementedNativeRules, BuiltinCatalogIsFullyImplemented) {
  const auto catalog = zarvek_catalog::builtin_catalog();
  // Stops here if the catalog failed to load, since the lines below dereference it.
  ASSERT_TRUE(catalog) << catalog.error().display();
  EXPECT_EQ(unimplemented_native_rules(*catalog), std::nullopt);
  // and the five objects' ids are native rules of the built-in catalog
  for (const char* id :
       {"no-tests-in-package", "no-artifacts-in-package", "no-notebooks", "file-size-guard", "no-utils"}) {
    EXPECT_NE(zarvek_catalog::rule_by_name(*catalog, id), nullptr) << id;
  }
}

}  // namespace
