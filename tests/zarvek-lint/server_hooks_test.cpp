// The language server's lint callback: a buffer is linted by the rules of its path, its
// findings finished by the configuration of the path, and a text that is not UTF-8 gives
// nothing.
#include "zarvek-lint/server_hooks.hpp"

#include <gtest/gtest.h>

#include "support/temp_tree.hpp"
#include "zarvek-core/report/lint_report.hpp"

namespace {

using namespace zarvek_lint;
using test_support::TempTree;
using test_support::WorkingFolder;

TEST(SessionLintCallback, LintsTheBufferByItsPath) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  auto session = build_lint_session(LintArgs{});
  ASSERT_TRUE(session.has_value()) << session.error().display();
  const auto lint = session_lint_callback(*session);
  struct Case {
    const char* path;
    std::string text;
    std::vector<std::string> rules;
  };
  const Case cases[] = {
      {"pkg/utils.py", "x = 1\n", {"no-utils"}},
      {"pkg/models.py", "x = 1\n", {}},
      {"pkg/utils.py", "x = \xff\n", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rules;
    zarvek_core::BufferMemory memory;
    for (const auto& finding : lint(c.path, c.text, memory).findings) rules.push_back(finding.rule);
    EXPECT_EQ(rules, c.rules) << c.path;
  }
}

// The configuration's word on a path counts as in a lint run: rule ignores, overrides' `ignore`
// and `severity`, a rule's configured severity.
TEST(SessionLintCallback, FindingsAreFinishedByTheConfigurationOfThePath) {
  TempTree tree;
  tree.file("zarvek.toml",
            "[rules.log-no-print]\nignores = [\"vendor/**\"]\n"
            "[rules.no-dict-literal-return]\nseverity = \"info\"\n"
            "[[overrides]]\nfiles = [\"**/a.py\"]\nignore = [\"log-no-print\"]\n"
            "[[overrides]]\nfiles = [\"gen/**\"]\nseverity = { no-dict-literal-return = \"warning\" }\n");
  WorkingFolder cwd(tree.root());
  auto session = build_lint_session(LintArgs{});
  ASSERT_TRUE(session.has_value()) << session.error().display();
  const auto lint = session_lint_callback(*session);
  const std::string prints = "def f():\n    print(1)\n    return {\"a\": 1}\n";
  struct Case {
    const char* path;
    std::vector<std::string> findings;  // rule and severity
  };
  const Case cases[] = {
      {"lib/c.py", {"log-no-print warning", "no-dict-literal-return info"}},
      {"pkg/a.py", {"no-dict-literal-return info"}},
      {"gen/b.py", {"log-no-print warning", "no-dict-literal-return warning"}},
      {"vendor/d.py", {"no-dict-literal-return info"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    zarvek_core::BufferMemory memory;
    for (const auto& finding : lint(c.path, prints, memory).findings) {
      found.push_back(finding.rule + " " + std::string(zarvek_core::severity_name(finding.severity)));
    }
    EXPECT_EQ(found, c.findings) << c.path;
  }
}

}  // namespace

namespace {

const char* const kRuleToml = R"(id = "team/no-bad"
code = "TEAMCHK001"
summary = "No bad words"
status = "stable"
scope = "file"
needs = "syntax"
run-on = ["cli"]
default-enabled = true
default-severity = "error"

[[implementations]]
kind = "extension"
runtime = "node"
languages = ["python"]
file = "check.mjs"

[[implementations]]
kind = "extension"
runtime = "command"
languages = ["python"]
command = ["no-such-extension-program"]
)";

// Answers every "bad" in a file with a finding of its rule, and of `io-error` when the file
// also says "forge".
const char* const kCheck = R"(import { createInterface } from "node:readline";
const reply = (request, result) =>
  process.stdout.write(JSON.stringify({ jsonrpc: "2.0", id: request.id, result }) + "\n");
for await (const line of createInterface({ input: process.stdin })) {
  const request = JSON.parse(line);
  if (request.method === "initialize") {
    reply(request, { rules: [{ id: "team/no-bad", languages: ["python"] }] });
  } else if (request.method === "lint/files") {
    const diagnostics = [];
    for (const file of request.params.files) {
      const at = file.text.indexOf("bad");
      if (at < 0) continue;
      diagnostics.push({ path: file.path, rule: "team/no-bad", severity: "warning", start: at, end: at + 3,
                         message: "a bad word" });
      if (file.text.includes("forge")) {
        diagnostics.push({ path: file.path, rule: "io-error", severity: "error", start: 0, end: 0, message: "x" });
      }
    }
    reply(request, { diagnostics });
  } else {
    reply(request, null);
    process.exit(0);
  }
}
)";

void write_team_catalog(const TempTree& tree) {
  tree.file(".zarvek/rules/team/catalog.toml", "code = \"TEAM\"\n");
  tree.file(".zarvek/rules/team/checks/family.toml", "code = \"CHK\"\ndescription = \"Team checks\"\n");
  tree.file(".zarvek/rules/team/checks/no-bad/rule.toml", kRuleToml);
  tree.file(".zarvek/rules/team/checks/no-bad/check.mjs", kCheck);
  tree.file(".zarvek/rules/team/checks/no-bad/README.md",
            "## Directive\n\nx\n\n## Why\n\nx\n\n## Do\n\nx\n\n## Don't\n\nx\n\n## Suppression\n\nx\n");
}

TEST(SessionExtensionHost, IdsOpeningAndLintingABuffer) {
  TempTree tree;
  write_team_catalog(tree);
  WorkingFolder cwd(tree.root());
  auto session = build_lint_session(LintArgs{});
  ASSERT_TRUE(session.has_value()) << session.error().display();
  const SessionExtensionHost host(session->extensions);

  EXPECT_EQ(host.list_extension_ids("src/a.py"), (std::vector<std::string>{"team/no-bad", "team/no-bad#1"}));
  EXPECT_TRUE(host.list_extension_ids("src/a.ts").empty());

  struct Refusal {
    const char* id;
    const char* message;
  };
  const Refusal refusals[] = {
      {"team/other", "`team/other` is not a rule of the project"},
      {"team/no-bad#2", "`team/no-bad` has no implementation 2"},
      {"team/no-bad#x", "`team/no-bad#x` is not a rule of the project"},
  };
  for (const auto& refusal : refusals) {
    const auto opened = host.open_extension(refusal.id);
    ASSERT_FALSE(opened.has_value()) << refusal.id;
    EXPECT_EQ(opened.error(), refusal.message) << refusal.id;
  }
  const auto unstartable = host.open_extension("team/no-bad#1");
  ASSERT_FALSE(unstartable.has_value());
  EXPECT_EQ(unstartable.error(), "cannot start extension `no-such-extension-program`: No such file or directory");

  auto running = host.open_extension("TEAMCHK001");
  ASSERT_TRUE(running.has_value()) << running.error();
  struct Buffer {
    const char* text;
    std::vector<std::string> rules;
  };
  const Buffer buffers[] = {
      {"x = 'bad'\n", {"team/no-bad"}},
      {"x = 'bad'  # zarvek: ignore[team/no-bad]\n", {}},
      {"x = 'bad, forge'\n", {"team/no-bad"}},
      {"x = 'fine'\n", {}},
  };
  for (const auto& buffer : buffers) {
    const auto findings = (*running)->lint_with_extension("src/a.py", buffer.text);
    ASSERT_TRUE(findings.has_value()) << findings.error();
    std::vector<std::string> rules;
    for (const auto& finding : *findings) rules.push_back(finding.rule);
    EXPECT_EQ(rules, buffer.rules) << buffer.text;
  }
  (*running)->close_extension();
}

}  // namespace
