// The language server's lint callback: a buffer is linted by the rules of its path, its
// findings finished by the configuration of the path, and a text that is not UTF-8 gives
// nothing.
#include "zarvek-lint/server_hooks.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_tree.hpp"
#include "zarvek-core/report/lint_report.hpp"

namespace {

using namespace zarvek_lint;
using test_support::TempTree;
using test_support::WorkingFolder;

TEST(SessionLintCallback, LintsTheBufferByItsPath) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  auto sessions = ServerSessions::start(LintArgs{});
  ASSERT_TRUE(sessions.has_value()) << sessions.error().display();
  const auto lint = session_lint_callback(**sessions);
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
  auto sessions = ServerSessions::start(LintArgs{});
  ASSERT_TRUE(sessions.has_value()) << sessions.error().display();
  const auto lint = session_lint_callback(**sessions);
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

// The server's messages name an extension by its rule and implementation, never by the
// number of the session that runs it.
TEST(SessionExtensionHost, ShowsAnIdWithoutItsSession) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  auto sessions = ServerSessions::start(LintArgs{});
  ASSERT_TRUE(sessions.has_value()) << sessions.error().display();
  const SessionExtensionHost host(**sessions);
  const std::pair<std::string, std::string> cases[] = {
      {"team/bad", "team/bad"},     {"team/bad@1", "team/bad"},   {"team/bad#1@12", "team/bad#1"},
      {"team/bad#1", "team/bad#1"}, {"team/bad@x", "team/bad@x"}, {"team/bad@", "team/bad@"},
  };
  for (const auto& [id, shown] : cases) EXPECT_EQ(host.shown_extension_id(id), shown) << id;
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
  auto sessions = ServerSessions::start(LintArgs{});
  ASSERT_TRUE(sessions.has_value()) << sessions.error().display();
  const SessionExtensionHost host(**sessions);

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
    const auto opened = host.open_extension(refusal.id, {});
    ASSERT_FALSE(opened.has_value()) << refusal.id;
    EXPECT_EQ(opened.error(), refusal.message) << refusal.id;
  }
  const auto unstartable = host.open_extension("team/no-bad#1", {});
  ASSERT_FALSE(unstartable.has_value());
  EXPECT_EQ(unstartable.error(), "cannot start extension `no-such-extension-program`: No such file or directory");

  auto running = host.open_extension("TEAMCHK001", {});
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

// Gives "nob" and its configuration `config` to another user: the folder in which the server is
// started.
void configure_folder_of_another_user(const TempTree& tree, const std::string& config) {
  constexpr uid_t kOther = 12345;
  tree.file("nob/zarvek.toml", config);
  ASSERT_EQ(::chown((tree.root() / "nob").c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chown((tree.root() / "nob/zarvek.toml").c_str(), kOther, kOther), 0);
}

// Another user's configuration in the working folder lints their files and not root's: a
// document of root's is linted by a session of its own, which passes their configuration over
// as `zarvek lint` would and finds root's above, with root's extension rule under an id of that
// session, while the first session knows no such rule.
TEST(SessionExtensionHost, EachDocumentGetsTheSessionOfItsTrust) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  TempTree tree;
  write_team_catalog(tree);
  tree.file("zarvek.toml", "");
  tree.file("mine/a.py", "print('bad')\n");
  ASSERT_NO_FATAL_FAILURE(configure_folder_of_another_user(tree, "ignore = [\"log-no-print\"]\n"));
  WorkingFolder cwd(tree.root() / "nob");
  auto sessions = ServerSessions::start(LintArgs{});
  ASSERT_TRUE(sessions.has_value()) << sessions.error().display();
  const auto lint = session_lint_callback(**sessions);
  const SessionExtensionHost host(**sessions);

  const std::string mine = (tree.root() / "mine/a.py").string();
  struct Case {
    std::string path;
    std::vector<std::string> rules;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"theirs.py", {}, {}},
      {mine, {"log-no-print"}, {"team/no-bad@1", "team/no-bad#1@1"}},
      {"again.py", {}, {}},  // back to the first session
  };
  for (const auto& c : cases) {
    std::vector<std::string> rules;
    zarvek_core::BufferMemory memory;
    for (const auto& finding : lint(c.path, "print('bad')\n", memory).findings) rules.push_back(finding.rule);
    EXPECT_EQ(rules, c.rules) << c.path;
    EXPECT_EQ(host.list_extension_ids(c.path), c.ids) << c.path;
  }
  const auto other = host.open_extension("team/no-bad", {});
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), "`team/no-bad` is not a rule of the project");
  const auto missing = host.open_extension("team/no-bad@2", {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "`team/no-bad` is not a rule of the project");
  auto running = host.open_extension("team/no-bad@1", {});
  ASSERT_TRUE(running.has_value()) << running.error();
  const auto findings = (*running)->lint_with_extension(mine, "x = 'bad'\n");
  ASSERT_TRUE(findings.has_value()) << findings.error();
  ASSERT_EQ(findings->size(), 1u);
  EXPECT_EQ(findings->front().rule, "team/no-bad");
  (*running)->close_extension();
}

// A document whose session does not load is not linted, and that is said once; the documents
// of the first session go on being linted.
TEST(SessionLintCallback, ADocumentWhoseSessionDoesNotLoadIsNotLinted) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  TempTree tree;
  tree.file("zarvek.toml", "select = [\n");
  ASSERT_NO_FATAL_FAILURE(configure_folder_of_another_user(tree, ""));
  WorkingFolder cwd(tree.root() / "nob");
  auto sessions = ServerSessions::start(LintArgs{});
  ASSERT_TRUE(sessions.has_value()) << sessions.error().display();
  const auto lint = session_lint_callback(**sessions);
  const std::string mine = (tree.root() / "a.py").string();
  testing::internal::CaptureStderr();
  std::vector<std::size_t> counts;
  for (const std::string& path : {mine, std::string("theirs.py"), mine}) {
    zarvek_core::BufferMemory memory;
    counts.push_back(lint(path, "print(1)\n", memory).findings.size());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 0}));
  // said once, naming the document and the configuration that does not load
  const std::string not_linted =
      fmt::format("zarvek: warning: `{0}/a.py` is not linted, since its project does not load: {0}/zarvek.toml: ",
                  tree.root().string());
  const auto at = said.find(not_linted);
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find("is not linted", at + not_linted.size()), std::string::npos) << said;
}

}  // namespace
