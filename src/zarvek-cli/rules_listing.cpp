// `zarvek rules` and `zarvek rules list`: which rules of the catalog run in the project and
// why, as text rows or one compact JSON document.
#include <fmt/format.h>

#include "platform/json/write.hpp"
#include "platform/process/standard_output.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/json_form.hpp"
#include "zarvek-cli/commands.hpp"
#include "zarvek-cli/error_output.hpp"
#include "zarvek-cli/project.hpp"

namespace zarvek_cli {

namespace {

using zarvek_config::RuleEntry;

std::string shown(const std::filesystem::path& path) { return platform::utf8_lossy(path.string()); }

void append_key(std::string& out, std::string_view key) {
  platform::json::append_json_string(out, key);
  out += ':';
}

template <typename Texts>
void append_string_array(std::string& out, const Texts& texts) {
  out += '[';
  bool first = true;
  for (const auto& text : texts) {
    if (!first) out += ',';
    first = false;
    platform::json::append_json_string(out, text);
  }
  out += ']';
}

void append_rule(std::string& out, const RuleEntry& entry) {
  const auto& rule = entry.rule;
  out += '{';
  append_key(out, "rule");
  platform::json::append_json_string(out, rule.id);
  out += ',';
  append_key(out, "code");
  platform::json::append_json_string(out, rule.code);
  out += ',';
  append_key(out, "family");
  if (rule.family) {
    platform::json::append_json_string(out, *rule.family);
  } else {
    out += "null";
  }
  out += ',';
  append_key(out, "summary");
  platform::json::append_json_string(out, rule.summary);
  out += ',';
  append_key(out, "status");
  platform::json::append_json_string(out, zarvek_catalog::name_of(rule.status));
  out += ',';
  append_key(out, "active");
  out += entry.active ? "true" : "false";
  out += ',';
  append_key(out, "reason");
  platform::json::append_json_string(out, entry.reason.display());
  out += ',';
  append_key(out, "severity");
  platform::json::append_json_string(out, zarvek_catalog::name_of(entry.severity));
  out += ',';
  append_key(out, "languages");
  append_string_array(out, zarvek_catalog::rule_languages(rule));
  out += ',';
  append_key(out, "aliases");
  append_string_array(out, rule.aliases);
  out += ',';
  append_key(out, "tags");
  append_string_array(out, rule.tags);
  out += ',';
  append_key(out, "ignores");
  out += '[';
  for (std::size_t i = 0; i < entry.ignore_globs.size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    append_key(out, "glob");
    platform::json::append_json_string(out, entry.ignore_globs[i].glob);
    out += ',';
    append_key(out, "origin");
    platform::json::append_json_string(out, zarvek_config::glob_origin_name(entry.ignore_globs[i].origin));
    out += '}';
  }
  out += "],";
  append_key(out, "options");
  out += '{';
  bool first = true;
  for (const auto& [name, value] : entry.options) {
    if (!first) out += ',';
    first = false;
    append_key(out, name);
    platform::json::append_json(out, platform::toml::toml_to_json(value));
  }
  out += "}}";
}

std::string json_listing(const Project& project, bool all) {
  const auto& loaded = project.config;
  std::string out = "{";
  append_key(out, "schema_version");
  out += "1,";
  append_key(out, "config");
  out += '{';
  append_key(out, "path");
  if (loaded.file) {
    platform::json::append_json_string(out, shown(*loaded.file));
  } else {
    out += "null";
  }
  out += ',';
  append_key(out, "root");
  platform::json::append_json_string(out, shown(loaded.root));
  out += ',';
  append_key(out, "preview");
  out += loaded.config.preview ? "true" : "false";
  out += "},";
  append_key(out, "rules");
  out += '[';
  bool first = true;
  for (const auto& entry : project.rules.entries) {
    if (!all && !entry.active) continue;
    if (!first) out += ',';
    first = false;
    append_rule(out, entry);
  }
  out += "]}\n";
  return out;
}

std::string text_listing(const Project& project, bool all) {
  const auto& loaded = project.config;
  std::string out = loaded.file ? fmt::format("config: {}\n", shown(*loaded.file))
                                : fmt::format("config: none (the defaults apply; root {})\n", shown(loaded.root));
  for (const auto& entry : project.rules.entries) {
    if (!all && !entry.active) continue;
    out += fmt::format("{:<12} {:<22} {:<9} {}\n", entry.rule.code, entry.rule.id, entry.active ? "active" : "inactive",
                       entry.reason.display());
  }
  return out;
}

}  // namespace

std::expected<void, platform::ChainedError> run_rules_listing(const ListArgs& args) {
  auto project = load_project(args.project);
  if (!project) return std::unexpected(project.error());
  platform::StdoutWriter out;
  out.write(args.json ? json_listing(*project, args.all) : text_listing(*project, args.all));
  if (auto written = out.finish(); !written) return std::unexpected(stdout_write_error(written.error()));
  return {};
}

}  // namespace zarvek_cli
