// `zarvek rules` and `zarvek rules list`: which rules of the catalog run in the project and
// why, as text rows or one compact JSON document.
#include <fmt/format.h>

#include "platform/json/write.hpp"
#include "platform/json/writer.hpp"
#include "platform/process/standard_output.hpp"
#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/json_form.hpp"
#include "zarvek-cli/commands.hpp"
#include "zarvek-project/error_output.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_cli {

namespace {

using zarvek_config::RuleEntry;

// Loads the project and lists its rule entries in their stored order, either as padded text rows
// or as one JSON document. Both forms are built completely in memory before anything is written,
// and both use the same filter: without `all`, inactive rules are left out. The text form puts
// values on one line, whereas the JSON form hands strings to the writer as they are. Paths pass
// through a lossy UTF-8 conversion in both.
std::string shown(const std::filesystem::path& path) { return platform::utf8_lossy(path.string()); }

// Writes a key and its array as a pair. An empty list still gives the key with an empty array, so
// the key is present for every rule.
template <typename Texts>
void string_list(platform::json::JsonWriter& json, std::string_view name, const Texts& texts) {
  json.key(name);
  json.begin_array();
  for (const auto& text : texts) json.string(text);
  json.end_array();
}

// Writes one complete object into the array the caller has opened. Every value must directly
// follow its key, so a new field needs both calls together.
void write_rule(platform::json::JsonWriter& json, const RuleEntry& entry) {
  const auto& rule = entry.rule;
  json.begin_object();
  json.key("rule");
  json.string(rule.id);
  json.key("code");
  json.string(rule.code);
  // The key is written even for a rule without a family, with null as its value.
  json.string_or_null("family", rule.family ? &*rule.family : nullptr);
  json.key("summary");
  json.string(rule.summary);
  json.key("status");
  json.string(zarvek_catalog::name_of(rule.status));
  json.key("active");
  json.boolean(entry.active);
  json.key("reason");
  json.string(entry.reason.display());
  json.key("severity");
  json.string(zarvek_catalog::name_of(entry.severity));
  string_list(json, "languages", zarvek_catalog::rule_languages(rule));
  string_list(json, "aliases", rule.aliases);
  string_list(json, "tags", rule.tags);
  json.key("ignores");
  json.begin_array();
  for (const auto& ignore : entry.ignore_globs) {
    json.begin_object();
    json.key("glob");
    json.string(ignore.glob);
    json.key("origin");
    json.string(zarvek_config::glob_origin_name(ignore.origin));
    json.end_object();
  }
  json.end_array();
  json.key("options");
  json.begin_object();
  for (const auto& [name, value] : entry.options) {
    json.key(name);
    // the compact form, whose tables list their keys in order
    json.json_text(platform::json::write_json(platform::toml::toml_to_json(value)));
  }
  json.end_object();
  json.end_object();
}

// The writer appends to `out` through the sink, so `finish` has to run before `out` is returned.
std::string json_listing(const zarvek_project::Project& project, bool all) {
  const auto& loaded = project.config;
  std::string out;
  platform::StringWriter sink(out);
  platform::json::JsonWriter json(sink);
  json.begin_object();
  json.key("schema_version");
  json.unsigned_integer(1);
  json.key("config");
  json.begin_object();
  json.key("path");
  // Without a configuration file the path is null rather than absent.
  if (loaded.file) {
    json.string(shown(*loaded.file));
  } else {
    json.null();
  }
  json.key("root");
  json.string(shown(loaded.root));
  json.key("preview");
  json.boolean(loaded.config.preview);
  json.end_object();
  json.key("rules");
  json.begin_array();
  for (const auto& entry : project.rules.entries) {
    // Without `all`, each listed rule has "active" set to true.
    if (all || entry.active) write_rule(json, entry);
  }
  json.end_array();
  json.end_object();
  (void)json.finish();
  return out;
}

// The first row describes the configuration, so the listing has a line even when no rule passes
// the filter.
std::vector<std::string> text_listing(const zarvek_project::Project& project, bool all) {
  using platform::reader::one_line;
  const auto& loaded = project.config;
  std::vector<std::string> lines{
      loaded.file ? fmt::format("config: {}", one_line(shown(*loaded.file)))
                  : fmt::format("config: none (the defaults apply; root {})", one_line(shown(loaded.root)))};
  for (const auto& entry : project.rules.entries) {
    if (!all && !entry.active) continue;
    // The widths are minimums: a longer code or id is not cut but pushes the rest of its row to
    // the right. "active" is padded with three spaces to nine characters, "inactive" with one. The
    // reason comes last and needs no width.
    lines.push_back(fmt::format("{:<12} {:<22} {:<9} {}", one_line(entry.rule.code), one_line(entry.rule.id),
                                entry.active ? "active" : "inactive", one_line(entry.reason.display())));
  }
  return lines;
}

}  // namespace

std::expected<void, platform::ChainedError> run_rules_listing(const ListArgs& args) {
  auto project = zarvek_project::load_project(args.project);
  if (!project) return std::unexpected(project.error());
  if (!args.json) return zarvek_project::print_output_lines(text_listing(*project, args.all));
  platform::StdoutWriter out;
  out.write(json_listing(*project, args.all));
  // The result of `finish` is what tells whether the output was written, so it must be checked
  // before success is returned.
  if (auto written = out.finish(); !written)
    return std::unexpected(zarvek_project::stdout_write_error(written.error()));
  return {};
}

}  // namespace zarvek_cli
