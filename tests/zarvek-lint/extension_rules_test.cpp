// The project's extension rules: the implementations of a path, the command words of an
// implementation, the worker against a small Node extension, and the foreign-rule filter.
#include "zarvek-lint/extension_rules.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_tree.hpp"
#include "zarvek-config/config_parse.hpp"

namespace {

using namespace zarvek_catalog;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using zarvek_lint::ExtensionImpl;
using zarvek_lint::ExtensionText;
using zarvek_lint::ExtensionWork;

// Most tests run the script from here as one word of a command list. The test of a catalog script
// reads its text instead and writes copies into project folders.
const std::string kExtension = std::string(ZARVEK_TEST_DATA) + "/fake_extension.mjs";

// Makes an implementation that is complete for `Runtime::Command`. Tests change or reset single
// fields of it, so that a failure can have one cause only. The program `true` is just a filler for
// tests that start nothing.
Implementation impl(ImplementationKind kind, std::vector<std::string> languages) {
  Implementation made;
  made.kind = kind;
  made.languages = std::move(languages);
  made.runtime = Runtime::Command;
  made.command = std::vector<std::string>{"true"};
  return made;
}

// Leaves `catalog`, `family` and `files` as they are by default. Tests that need a script path or
// a path filter must set them on the result.
Rule rule(std::string id, std::string code, bool enabled, std::vector<Implementation> impls) {
  Rule made;
  made.id = std::move(id);
  made.code = std::move(code);
  made.status = Status::Stable;
  made.default_enabled = enabled;
  made.implementations = std::move(impls);
  return made;
}

// ext-py (files src/): one python extension; ext-two: native, extension for every language,
// extension for python; no-ext: native only; ext-off: an extension rule not selected.
const Catalog& catalog() {
  // Built on the first call and kept until the program ends, so pointers and references to its
  // rules stay valid through all table rows.
  static const Catalog made = [] {
    LoadedCatalog loaded;
    loaded.families = {{"ext", "EXT", "d", "ZV", std::nullopt, std::nullopt}};
    Rule ext_py = rule("ext-py", "ZVEXT001", true, {impl(ImplementationKind::Extension, {"python"})});
    // Limits the rule to paths below `src/`, which is why `lib/a.py` gets the extensions of
    // `ext-two` alone.
    ext_py.files = {"src/"};
    loaded.rules.push_back({"", ext_py});
    // The native implementation comes first on purpose: positions count every implementation of
    // the rule, so its extensions are `#1` and `#2`, not `#0` and `#1`.
    loaded.rules.push_back(
        {"", rule("ext-two", "ZVEXT002", true,
                  {impl(ImplementationKind::Native, {"*"}), impl(ImplementationKind::Extension, {"*"}),
                   impl(ImplementationKind::Extension, {"python"})})});
    loaded.rules.push_back({"", rule("no-ext", "ZVEXT003", true, {impl(ImplementationKind::Native, {"*"})})});
    loaded.rules.push_back({"", rule("ext-off", "ZVEXT004", false, {impl(ImplementationKind::Extension, {"*"})})});
    Catalog catalog;
    merge_loaded_catalog(catalog, std::move(loaded));
    return catalog;
  }();
  return made;
}

// Uses `EXPECT` because `ASSERT` returns without a value and cannot stand in a function that
// returns one. After a failure the rules are empty, and the caller goes on to its own comparison.
zarvek_config::ResolvedRules resolved(std::string_view toml) {
  auto config = zarvek_config::parse_config_toml(toml);
  EXPECT_TRUE(config) << toml;
  if (!config) return {};
  auto rules = zarvek_config::resolve_rules(*config, catalog());
  EXPECT_TRUE(rules) << (rules ? "" : rules.error().display());
  return rules ? std::move(*rules) : zarvek_config::ResolvedRules{};
}

// "id#position" of each pair.
std::vector<std::string> pairs(const std::vector<ExtensionImpl>& found) {
  std::vector<std::string> out;
  for (const auto& pair : found) {
    const auto& impls = pair.rule->implementations;
    EXPECT_EQ(pair.implementation->kind, ImplementationKind::Extension);
    // The position is the distance from the start of the rule's own list. This is defined only if
    // `implementation` points into that list, so the function under test must return pointers into
    // the rule and not to copies.
    out.push_back(fmt::format("{}#{}", pair.rule->id, pair.implementation - impls.data()));
  }
  return out;
}

TEST(ExtensionImplsForPath, Table) {
  struct Case {
    std::string toml;
    std::optional<std::string> prefix;
    std::string path;
    std::vector<std::string> expected;
  };
  // An empty configuration selects the rules enabled by default, so `ext-off` appears only under
  // `all`. `Makefile` has no language and can match `*` alone. In the last row `x.js` gets both
  // `*` extensions, but neither `ext-py` nor the python entry of `ext-two`.
  const std::vector<Case> cases = {
      {"", std::nullopt, "src/a.py", {"ext-py#0", "ext-two#1", "ext-two#2"}},
      {"", std::nullopt, "lib/a.py", {"ext-two#1", "ext-two#2"}},
      {"", std::nullopt, "src/a.rs", {"ext-two#1"}},
      {"", std::nullopt, "Makefile", {"ext-two#1"}},
      // the path is made relative to the project root before the rules' globs see it
      {"", "src", "a.py", {"ext-py#0", "ext-two#1", "ext-two#2"}},
      {"", "lib", "a.py", {"ext-two#1", "ext-two#2"}},
      {"", "lib", "../src/a.py", {"ext-py#0", "ext-two#1", "ext-two#2"}},
      // a `languages` list leaves out every other language and paths without one
      {"languages = [\"typescript\"]", std::nullopt, "src/a.py", {}},
      {"languages = [\"typescript\"]", std::nullopt, "src/a.ts", {"ext-two#1"}},
      {"languages = [\"typescript\"]", std::nullopt, "src/a.rs", {}},
      {"select = [\"ZVEXT003\"]", std::nullopt, "src/a.py", {}},
      {"select = [\"all\"]", std::nullopt, "x.js", {"ext-two#1", "ext-off#0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml + " | " + c.path);
    const auto rules = resolved(c.toml);
    // The prefix is the folder the path is relative to, seen from the project root. With prefix
    // `lib`, the path `../src/a.py` becomes `src/a.py`, so the `src/` filter of `ext-py` matches.
    EXPECT_EQ(pairs(zarvek_lint::extension_impls_for_path(rules, zarvek_lint::PathFrame{c.prefix, {}, {}}, c.path)),
              c.expected);
  }
}

TEST(ExtensionCommand, WordsByRuntime) {
  // Only `acme` has a folder here. The rule of the catalog `other` further down fails for that
  // reason alone.
  const zarvek_project::ProjectCatalogs dirs = {{"acme", "rules/acme"}};
  Rule project_rule = rule("acme/no-print", "ACSTY001", true, {});
  project_rule.catalog = "acme";
  project_rule.family = "style";
  Rule builtin_rule = rule("no-print", "ZVSTY001", true, {});
  builtin_rule.family = "style";

  // From here each variant is a copy of a working one with few fields changed. The order matters:
  // a copy takes the fields as they are at that point, so `node` still has the python file until
  // the line that replaces it.
  Implementation python = impl(ImplementationKind::Extension, {"python"});
  python.runtime = Runtime::Python;
  python.file = "check.py";
  Implementation node = python;
  node.runtime = Runtime::Node;
  node.file = "check.mjs";
  Implementation absolute = node;
  absolute.file = "/opt/check.mjs";
  Implementation no_file = python;
  no_file.file.reset();
  Implementation command = impl(ImplementationKind::Extension, {"*"});
  command.command = std::vector<std::string>{"ruff", "check", "--quiet"};
  Implementation no_command = command;
  no_command.command.reset();
  Implementation no_runtime = command;
  no_runtime.runtime.reset();

  // These rules each break one part of the script path: the family, the catalog folder, or the
  // name that follows `acme/` in the id.
  Rule no_family = project_rule;
  no_family.family.reset();
  Rule other_catalog = project_rule;
  other_catalog.catalog = "other";
  other_catalog.id = "other/no-print";
  Rule bare_prefix = project_rule;
  bare_prefix.id = "acme/";

  using Result = std::expected<std::vector<std::string>, std::string>;
  // The rule and implementation are references to the locals above, so those must be declared
  // before the table and outlive it.
  struct Case {
    std::string name;
    const Rule& rule;
    const Implementation& implementation;
    Result expected;
  };
  // A script path is the catalog folder, the family, the id without its catalog prefix, and the
  // file: `rules/acme`, `style`, `no-print`, `check.py`. An absolute file replaces all of that. A
  // `command` needs none of these parts and is returned word for word.
  const std::vector<Case> cases = {
      {"python", project_rule, python, Result({"uv", "run", "--script", "rules/acme/style/no-print/check.py"})},
      {"node", project_rule, node, Result({"node", "rules/acme/style/no-print/check.mjs"})},
      {"an absolute file", project_rule, absolute, Result({"node", "/opt/check.mjs"})},
      {"command", project_rule, command, Result({"ruff", "check", "--quiet"})},
      {"a built-in rule has no script", builtin_rule, python, std::unexpected("`no-print` has no script")},
      {"no file", project_rule, no_file, std::unexpected("`acme/no-print` has no script")},
      {"no family", no_family, python, std::unexpected("`acme/no-print` has no script")},
      {"no catalog folder", other_catalog, python, std::unexpected("`other/no-print` has no script")},
      {"nothing after the catalog", bare_prefix, python, std::unexpected("`acme/` has no script")},
      {"no command", project_rule, no_command, std::unexpected("`acme/no-print` has no `command`")},
      {"no runtime", project_rule, no_runtime, std::unexpected("`acme/no-print` has no runtime")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole `expected`, so a row checks both whether the call succeeds and the exact
    // words or error text.
    EXPECT_EQ(zarvek_lint::extension_command(dirs, c.rule, c.implementation), c.expected);
  }
}

// Holds the rule and the implementation as members because `ExtensionWork` keeps pointers to them.
// They must live until the worker has returned.
class ExtensionWorker : public testing::Test {
 protected:
  // A work for `files` whose implementation runs the fake extension in `mode`.
  ExtensionWork work(const std::string& mode, const std::vector<ExtensionText>& files) {
    // Replaces the shared implementation, so a work made by an earlier call would then run in the
    // new mode as well. Make and run one work at a time.
    implementation_ = impl(ImplementationKind::Extension, {"python"});
    implementation_.command = std::vector<std::string>{"node", kExtension, log(), mode};
    return ExtensionWork{&rule_, &implementation_, files};
  }
  std::string log() const { return (tree_.root() / "requests.log").string(); }
  std::vector<std::string> requests() const {
    // If the extension never ran there is no log, the stream fails to open and the list is empty.
    // The test of a command error relies on this.
    std::ifstream in(log());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  test_support::TempTree tree_;
  Rule rule_ = rule("acme/ext", "ACEXT001", true, {});
  Implementation implementation_;
};

// `a.py`, `c.py` and `e.py` contain `bad`, so a full run gives three findings. In batches of 2
// each of the three requests brings one of them.
std::vector<ExtensionText> five_files() {
  return {{"a.py", "bad"}, {"b.py", "ok"}, {"c.py", "x bad"}, {"d.py", "ok"}, {"e.py", "bad"}};
}

TEST_F(ExtensionWorker, SendsItsFilesInBatches) {
  const auto result = zarvek_lint::run_extension_worker(work("plain", five_files()), tree_.root(), {}, 2);
  EXPECT_EQ(result.error, std::nullopt);
  // Compares addresses: the result must point at the very rule of the work, not at an equal one.
  EXPECT_EQ(result.rule, &rule_);
  EXPECT_THAT(requests(),
              ElementsAre("initialize", "lint/files a.py,b.py", "lint/files c.py,d.py", "lint/files e.py", "shutdown"));
  ASSERT_EQ(result.findings.size(), 3u);
  // Findings keep the order in which the files were sent, so the second is from `c.py`, where
  // `bad` follows `x` and a space and starts at column 3.
  EXPECT_EQ(result.findings[1].path, "c.py");
  EXPECT_EQ(result.findings[1].column, 3u);
  EXPECT_GT(result.times.start.count(), 0);
  EXPECT_GT(result.times.shutdown.count(), 0);
}

TEST_F(ExtensionWorker, BatchZeroSendsOneFilePerRequest) {
  const std::vector<ExtensionText> files = {{"a.py", "bad"}, {"b.py", "bad"}};
  // A batch size of 0 is handled as 1: every file still goes out, one per request.
  const auto result = zarvek_lint::run_extension_worker(work("plain", files), tree_.root(), {}, 0);
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_THAT(requests(), ElementsAre("initialize", "lint/files a.py", "lint/files b.py", "shutdown"));
}

TEST_F(ExtensionWorker, AFailedRequestLeavesNoFindingAtAll) {
  // The second request is logged and then fails. The finding on `a.py` from the first batch is
  // given up, `e.py` is never sent, and the shutdown time stays zero because no `shutdown` request
  // follows.
  const auto result = zarvek_lint::run_extension_worker(work("die:2", five_files()), tree_.root(), {}, 2);
  ASSERT_TRUE(result.error);
  EXPECT_THAT(result.error->display(), HasSubstr("`lint/files`"));
  EXPECT_THAT(result.findings, IsEmpty());
  EXPECT_THAT(requests(), ElementsAre("initialize", "lint/files a.py,b.py", "lint/files c.py,d.py"));
  EXPECT_EQ(result.times.shutdown.count(), 0);
}

TEST_F(ExtensionWorker, FindingsOnFilesItWasNotSentAreLeftOutAndNamed) {
  const auto result = zarvek_lint::run_extension_worker(work("unsent", five_files()), tree_.root(), {}, 2);
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(result.findings.size(), 3u);
  // Three requests are answered in this mode, and the path is still listed only once.
  EXPECT_THAT(result.unsent_paths, ElementsAre("ghost.py"));
}

TEST_F(ExtensionWorker, ACommandErrorStartsNothing) {
  ExtensionWork broken = work("plain", five_files());
  // The reset must come after `work`, which fills in the command. `broken` holds a pointer to this
  // member, so it sees the change.
  implementation_.command.reset();
  const auto result = zarvek_lint::run_extension_worker(broken, tree_.root(), {}, 2);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->display(), "`acme/ext` has no `command`");
  // The words of the command are worked out before any process exists, so an error there leaves
  // the start time at zero.
  EXPECT_EQ(result.times.start.count(), 0);
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(ExtensionWorker, ANodeScriptOfTheCatalogRunsInTheProjectRoot) {
  // the root and catalog folders as a discovered configuration gives them, and as a relative
  // `--config proj/zarvek.toml` gives them
  const test_support::WorkingFolder cwd(tree_.root());
  struct Case {
    std::filesystem::path root;
    std::string catalog;
  };
  // In the second case both paths are relative to the working folder, not to each other. The
  // process runs inside `proj`, where a script path of `proj/rules/acme/...` taken as it stands
  // would mean `proj/proj/rules/acme/...`, so the worker has to resolve it before changing folder.
  const Case cases[] = {{tree_.root() / "abs", (tree_.root() / "abs/rules/acme").string()},
                        {"proj", "proj/rules/acme"}};
  std::ifstream source(kExtension);
  // Stream buffer iterators copy every byte, white space included, so the copy is the same script.
  const std::string script(std::istreambuf_iterator<char>(source), {});
  rule_.catalog = "acme";
  rule_.family = "style";
  Implementation node = impl(ImplementationKind::Extension, {"python"});
  node.runtime = Runtime::Node;
  node.file = "check.mjs";
  const std::vector<ExtensionText> files = {{"a.py", "bad"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    // Puts the script where the worker looks for it: `style` is the family of the rule, and `ext`
    // is its id `acme/ext` without the catalog.
    tree_.file(c.catalog + "/style/ext/check.mjs", script);
    const auto result =
        zarvek_lint::run_extension_worker(ExtensionWork{&rule_, &node, files}, c.root, {{"acme", c.catalog}}, 256);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.findings.size(), 1u);
    // with no log named, the extension logs into its working folder: the project root
    std::ifstream log(c.root / "requests.log");
    // The stream is good only if the file exists in the project root, which proves the working
    // folder of the process.
    EXPECT_TRUE(log.good());
  }
}

// The finding on a file it was not sent is left out with the line a lint run writes.
TEST_F(ExtensionWorker, OneBufferReplyKeepsTheFindingsOnTheBuffer) {
  // Starts the process directly, without the worker, because the function under test takes one
  // that is already running.
  auto started = zarvek_ext::start_extension({"node", kExtension, log(), "unsent"}, std::nullopt);
  ASSERT_TRUE(started) << started.error().display();
  testing::internal::CaptureStderr();
  const auto findings = zarvek_lint::diagnostics_from_extension_reply(started->process, "team/x", "a.py", "x\nbad");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zarvek: `team/x` answered with a finding on `ghost.py`, a file it was not sent: left out\n");
  ASSERT_TRUE(findings) << findings.error().display();
  ASSERT_EQ(findings->size(), 1u);
  EXPECT_EQ((*findings)[0].path, "a.py");
  EXPECT_EQ((*findings)[0].line, 2u);
  // The process is still running after the reply and has to be stopped by the caller. Stopping
  // takes over `started`, so it comes last.
  EXPECT_TRUE(zarvek_ext::stop_extension(std::move(*started)));
}

TEST(DropForeignExtensionFindings, KeepsTheAnsweringRuleOnly) {
  std::vector<zarvek_core::Diagnostic> findings;
  // `theirs-b` comes twice and before `theirs-a`, so the expected lines show both one line per
  // rule and sorted order.
  for (const char* id : {"mine", "theirs-b", "mine", "theirs-a", "theirs-b"}) {
    findings.push_back(zarvek_core::Diagnostic{.path = "a.py", .rule = id, .message = id});
  }
  testing::internal::CaptureStderr();
  const auto kept = zarvek_lint::drop_foreign_extension_findings("mine", findings);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zarvek: `mine` answered with a finding of `theirs-a`: left out\n"
            "zarvek: `mine` answered with a finding of `theirs-b`: left out\n");
  // Dropping works on rules, not on repeats: both findings of `mine` stay although they are equal.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].rule, "mine");
}

}  // namespace
