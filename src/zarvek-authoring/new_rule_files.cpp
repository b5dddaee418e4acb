// The templates of a new rule's files.
#include "zarvek-authoring/new_rule_files.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "platform/toml/write.hpp"

namespace zarvek_authoring {

namespace {

using platform::toml::toml_string_text;
using zarvek_catalog::CatalogFile;

// One README heading with its placeholder text. Both views point at string literals, which lets
// the tables below be constexpr.
struct Section {
  std::string_view title;
  std::string_view todo;
};

// Used for each kind without a table of its own. The order of the entries is the order of the
// sections in the README.
constexpr std::array<Section, 5> kDefaultReadme{{
    {"Directive", "TODO: what the rule asks, and the severity it reports by default."},
    {"Why", "TODO: what goes wrong without the rule."},
    {"Do", "TODO: code that follows the rule."},
    {"Don't", "TODO: code that breaks the rule."},
    {"Suppression", "TODO: the comment or the configuration that silences a finding."},
}};

constexpr std::array<Section, 7> kExternalReadme{{
    {"Directive", "TODO: what the rule asks, and the tool that measures it."},
    {"Why", "TODO: what goes wrong without the rule."},
    {"Tool", "TODO: the tool, its documentation, and the configuration that enforces the rule."},
    {"Configuration", "TODO: the configuration the tool needs, as a repository writes it."},
    {"Do", "TODO: code that follows the rule."},
    {"Don't", "TODO: code that breaks the rule."},
    {"Suppression", "TODO: how the tool silences a finding."},
}};

constexpr std::array<Section, 8> kJudgmentReadme{{
    {"Directive", "TODO: what the judge asks of the code."},
    {"Why", "TODO: what goes wrong without the rule."},
    {"Flag", "TODO: what the judge reports."},
    {"Do not flag", "TODO: what the judge leaves alone in every repository."},
    {"Confirm", "TODO: what the judge checks before it reports."},
    {"Do", "TODO: code that follows the rule."},
    {"Don't", "TODO: code that breaks the rule."},
    {"Suppression", "TODO: the `ignore-file` comment, with its reason, or the configuration that silences the rule."},
}};

// A format string: `{id}` and `{language}` are filled by name, and any other brace added to the
// script has to be doubled. The block between the `# ///` lines is inline script metadata and must
// stay in comment form.
constexpr std::string_view kPythonScript = R"(# /// script
# requires-python = ">=3.10"
# dependencies = ["zarvek[sdk]==0.11.0"]
# ///
from zarvek.sdk import rule, serve


@rule("{id}", ["{language}"])
def check(path, text):
    # TODO: yield (start, end, message) for each finding; start and end are byte offsets
    return []


if __name__ == "__main__":
    serve()
)";

// Also a format string, so each brace of the JavaScript is doubled and comes out single. In the
// raw literal `\n` stays two characters, which the script reads as its own escape and which ends
// each reply with a line break. `path`, `rule` and `severity` stand after `...finding`, so they
// win over keys of the same name. On `shutdown`, closing the reader fires the `close` handler,
// which destroys stdin so that the process can end.
constexpr std::string_view kNodeScript = R"(import {{ createInterface }} from "node:readline";

const RULE = "{id}";

function check(path, text) {{
  // TODO: return {{ start, end, message }} for each finding; start and end are byte offsets
  return [];
}}

function reply(id, result) {{
  process.stdout.write(JSON.stringify({{ jsonrpc: "2.0", id, result }}) + "\n");
}}

const lines = createInterface({{ input: process.stdin }});
lines.on("line", (line) => {{
  const request = JSON.parse(line);
  if (request.method === "initialize") {{
    reply(request.id, {{ protocolVersion: 1, rules: [{{ id: RULE, languages: ["{language}"] }}] }});
  }} else if (request.method === "lint/files") {{
    const diagnostics = [];
    for (const file of request.params.files) {{
      for (const finding of check(file.path, file.text)) {{
        diagnostics.push({{ ...finding, path: file.path, rule: RULE, severity: "warning" }});
      }}
    }}
    reply(request.id, {{ diagnostics }});
  }} else if (request.method === "shutdown") {{
    reply(request.id, null);
    lines.close();
  }}
}});
lines.on("close", () => process.stdin.destroy());
)";

// Written out as it is, without formatting, so a brace in this text would not be doubled.
constexpr std::string_view kCommandScript =
    "# TODO: speak the extension protocol of zarvek on stdin and stdout: newline-delimited\n"
    "# JSON-RPC 2.0 with the methods `initialize`, `lint/files` and `shutdown`.\n";

// The text between the quotes of its TOML form: the escapes without the quotes, for a value
// that stands inside a comment.
std::string escaped_inline(std::string_view text) {
  std::string quoted = toml_string_text(text);
  // Counts on the TOML form having one quote at each end. The escapes matter because a raw line
  // break in the value would end the comment and start a line of its own in the file.
  return quoted.substr(1, quoted.size() - 2);
}

std::string toml_array(std::initializer_list<std::string_view> items) {
  std::string out = "[";
  for (const std::string_view item : items) {
    // A size over 1 means an item is already in, since even an empty string adds its two quotes.
    // No items give `[]`; "cli" and "save" give `["cli", "save"]`.
    if (out.size() > 1) out += ", ";
    out += toml_string_text(item);
  }
  return out + "]";
}

// Collects `key = value` lines. text_line quotes and escapes its value; raw_line writes it
// unchanged, so its value must already be valid TOML, such as an array or a boolean.
struct TomlLines {
  std::string text;
  void text_line(std::string_view key, std::string_view value) { raw_line(key, toml_string_text(value)); }
  void raw_line(std::string_view key, std::string_view value) { text += fmt::format("{} = {}\n", key, value); }
};

// Gives the keys of one `[[implementations]]` table, whose header rule_toml writes just before
// them.
std::string implementation_lines(const NewRule& rule) {
  TomlLines lines;
  const std::string languages = toml_array({rule.language});
  switch (rule.kind) {
    case zarvek_project::NewRuleKind::Norvel:
      lines.text_line("kind", "norvel");
      lines.raw_line("languages", languages);
      // Has to be the same name under which new_rule_files adds the rule document.
      lines.text_line("file", rule.language + ".yml");
      break;
    case zarvek_project::NewRuleKind::Judgment:
      lines.text_line("kind", "judgment");
      lines.raw_line("languages", languages);
      lines.text_line("when", "edit");
      lines.text_line("why-not-deterministic",
                      "TODO: why no check of the code or of the configuration of a repository decides it");
      // Opens a sub-table of the implementation. Keys written after this line belong to the
      // question, so all keys of the implementation itself have to come before it.
      lines.text += "\n[implementations.question]\n";
      lines.text_line("type", "boolean");
      lines.text_line("instructions", "TODO: the question the judge answers about the code");
      break;
    case zarvek_project::NewRuleKind::External:
      lines.text_line("kind", "external");
      lines.raw_line("languages", languages);
      // A missing tool or docs value is written as an empty string, so both keys are there to be
      // filled in.
      lines.text_line("tool", rule.tool.value_or(""));
      lines.text_line("docs", rule.docs.value_or(""));
      lines.raw_line("codes", "[]");
      // The same path that new_rule_files gives the configuration fragment, relative to the rule
      // folder.
      if (rule.config) lines.text_line("config", "config/" + *rule.config);
      break;
    case zarvek_project::NewRuleKind::Native: break;  // refused before any file is made
    case zarvek_project::NewRuleKind::Extension: {
      lines.text_line("kind", "extension");
      const zarvek_project::NewRuleRuntime runtime = rule.runtime.value_or(zarvek_project::NewRuleRuntime::Python);
      lines.text_line("runtime", name_of(runtime));
      lines.raw_line("languages", languages);
      if (runtime == zarvek_project::NewRuleRuntime::Command) {
        // The script is named by its path through `command_folder`, as an argument of `sh`; the
        // other runtimes name only the file in the rule folder.
        lines.raw_line("command", toml_array({"sh", rule.command_folder + "/check.sh"}));
      } else {
        lines.text_line("file", extension_script_name(runtime, rule.slug));
      }
      break;
    }
  }
  return lines.text;
}

std::string rule_toml(const NewRule& rule) {
  // Only these two kinds get `scope`, `needs` and `run-on`.
  const bool runs_on_files = rule.kind == zarvek_project::NewRuleKind::Norvel ||
                             rule.kind == zarvek_project::NewRuleKind::Extension;
  TomlLines lines;
  lines.text_line("id", rule.id);
  lines.text_line("code", rule.code);
  if (rule.standard) lines.text_line("standard", *rule.standard);
  lines.text_line("summary", "TODO: what the rule asks, in one line");
  lines.text_line("status", "preview");
  if (runs_on_files) {
    lines.text_line("scope", "file");
    lines.text_line("needs", "syntax");
    // A norvel rule also runs on save and while typing; an extension rule starts with the command
    // line alone.
    lines.raw_line("run-on", rule.kind == zarvek_project::NewRuleKind::Norvel ? toml_array({"cli", "save", "type"})
                                                                              : toml_array({"cli"}));
  }
  // Written raw, because quotes would make it a string instead of a boolean.
  lines.raw_line("default-enabled", "false");
  lines.text_line("default-severity", "warning");
  // The keys of the rule must all stand above the `[[implementations]]` header: in TOML, a key
  // after a table header belongs to that table.
  return lines.text + "\n[[implementations]]\n" + implementation_lines(rule);
}

// The size is a template parameter so that the tables of five, seven and eight sections share one
// function.
template <std::size_t N>
std::string readme(const std::array<Section, N>& sections) {
  std::string out;
  for (const Section& section : sections) {
    // Puts a blank line between sections but none before the first.
    if (!out.empty()) out += "\n";
    out += fmt::format("## {}\n\n{}\n", section.title, section.todo);
  }
  return out;
}

std::string readme_of(zarvek_project::NewRuleKind kind) {
  if (kind == zarvek_project::NewRuleKind::Judgment) return readme(kJudgmentReadme);
  if (kind == zarvek_project::NewRuleKind::External) return readme(kExternalReadme);
  return readme(kDefaultReadme);
}

std::string norvel_rule_document(const NewRule& rule) {
  const std::string prefix = rule.standard ? fmt::format("{} ({})", *rule.standard, rule.id) : rule.id;
  // The message is quoted because it contains a colon followed by a space, which a plain YAML
  // value on one line cannot hold.
  return fmt::format("id: {}\nlanguage: {}\nseverity: warning\nmessage: {}\nrule:\n  pattern: TODO\n", rule.id,
                     rule.language, toml_string_text(prefix + ": TODO: the rule and its fix"));
}

std::string extension_script(const NewRule& rule, zarvek_project::NewRuleRuntime runtime) {
  switch (runtime) {
    case zarvek_project::NewRuleRuntime::Python:
      // fmt::runtime puts off the check of the format string to run time, so a brace left single
      // in a template shows only when a rule of that runtime is made, as an exception from fmt.
      return fmt::format(fmt::runtime(kPythonScript), fmt::arg("id", rule.id), fmt::arg("language", rule.language));
    case zarvek_project::NewRuleRuntime::Node:
      return fmt::format(fmt::runtime(kNodeScript), fmt::arg("id", rule.id), fmt::arg("language", rule.language));
    case zarvek_project::NewRuleRuntime::Command: return std::string(kCommandScript);
  }
  return {};
}

// The extension of the example files and the comment marker of their one line.
std::pair<std::string, std::string_view> fixture_naming(const std::string& language) {
  if (language == "python") return {"py", "#"};
  if (language == "rust") return {"rs", "//"};
  if (language == "javascript") return {"js", "//"};
  if (language == "typescript") return {"ts", "//"};
  if (language == "kotlin") return {"kt", "//"};
  // Any other language serves as its own extension: "go" gives "go" and "//".
  return {language, "//"};
}

std::string expected_json(const NewRule& rule, std::string_view extension) {
  // Each kind but judgment starts with an empty list of diagnostics to fill in.
  if (rule.kind != zarvek_project::NewRuleKind::Judgment) return "{\n  \"diagnostics\": []\n}\n";
  // The two verdicts name the two example files that new_rule_files adds, `clear` for the valid
  // one and `act` for the invalid one, so the new file meets the rules of
  // expected_verdict_problems from the start. Doubled braces come out single.
  return fmt::format(
      "{{\n  \"verdicts\": [\n    {{ \"file\": \"valid/example.{0}\", \"band\": \"clear\" }},\n"
      "    {{ \"file\": \"invalid/example.{0}\", \"band\": \"act\" }}\n  ]\n}}\n",
      extension);
}

}  // namespace

// Both the `file` line of rule.toml and the script's path in new_rule_files come from here, which
// keeps them the same.
std::string extension_script_name(zarvek_project::NewRuleRuntime runtime, std::string_view slug) {
  switch (runtime) {
    case zarvek_project::NewRuleRuntime::Python: return fmt::format("{}.py", slug);
    case zarvek_project::NewRuleRuntime::Node: return fmt::format("{}.mjs", slug);
    case zarvek_project::NewRuleRuntime::Command: return "check.sh";
  }
  return {};
}

std::vector<CatalogFile> new_rule_files(const NewRule& rule) {
  std::vector<CatalogFile> files;
  // Puts the rule key before each path: with the key "style/x", "README.md" becomes
  // "style/x/README.md".
  const auto add = [&](std::string path, std::string text) {
    files.push_back(CatalogFile{fmt::format("{}/{}", rule.rule_key, path), std::move(text)});
  };
  add("rule.toml", rule_toml(rule));
  add("README.md", readme_of(rule.kind));
  if (rule.kind == zarvek_project::NewRuleKind::Norvel) add(rule.language + ".yml", norvel_rule_document(rule));
  if (rule.kind == zarvek_project::NewRuleKind::External && rule.config) {
    // Tool and config names stand inside a comment here, so they are escaped but not quoted.
    add("config/" + *rule.config, fmt::format("# TODO: the configuration of {} in {} that enforces the rule\n",
                                              escaped_inline(rule.tool.value_or("")), escaped_inline(*rule.config)));
  }
  if (rule.kind == zarvek_project::NewRuleKind::Extension && rule.runtime) {
    add(extension_script_name(*rule.runtime, rule.slug), extension_script(rule, *rule.runtime));
  }
  // An external rule is measured by its own tool and gets no fixtures.
  if (rule.kind != zarvek_project::NewRuleKind::External) {
    const auto [extension, marker] = fixture_naming(rule.language);
    const std::string_view outcome = rule.kind == zarvek_project::NewRuleKind::Judgment ? "verdict" : "findings";
    add("fixtures/expected.json", expected_json(rule, extension));
    add("fixtures/valid/example." + extension, fmt::format("{} TODO: code that follows the rule\n", marker));
    add("fixtures/invalid/example." + extension,
        fmt::format("{} TODO: code that breaks the rule, with its {} in ../expected.json\n", marker, outcome));
  }
  return files;
}

std::vector<CatalogFile> new_rule_catalog_files(const std::vector<CatalogFile>& files) {
  std::vector<CatalogFile> kept;
  for (const CatalogFile& file : files) {
    // The leading slashes make this match whole path parts; they are there because new_rule_files
    // puts the rule key in front. A Python or Node script is kept, even for the slug "check", as
    // its name ends in .py or .mjs.
    if (file.path.find("/fixtures/") != std::string::npos || file.path.ends_with("/check.sh")) continue;
    kept.push_back(file);
  }
  return kept;
}

}  // namespace zarvek_authoring
