// Structural rules from small descriptions, for the scan tests and benchmarks: the language, id,
// message, severity, the rule as JSON text (read both as the rule and as its JSON view) and
// optional `files`/`ignores` globs and catalog prefilter. A description that does not build is
// an error naming why.
#pragma once

#include <fmt/format.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/rule_reader.hpp"
#include "platform/json/parse.hpp"
#include "platform/yaml/reader.hpp"
#include "platform/yaml/value.hpp"
#include "zarvek-norvel/compiled_rule.hpp"

namespace zarvek_norvel::testing {

struct RuleSpec {
  norvel_language::SupportLang language;
  std::string id;
  std::string rule;  // JSON text of the rule object
  std::string message = "found";
  NorvelSeverity severity = NorvelSeverity::Warning;
  std::optional<std::string> files = std::nullopt;    // JSON list text
  std::optional<std::string> ignores = std::nullopt;  // JSON list text
  std::optional<std::string> prefilter_override = std::nullopt;
};

inline std::expected<CompiledNorvelRule, std::string> compile_rule_spec(const RuleSpec& spec) {
  const auto failed = [&](std::string_view why) { return std::unexpected(fmt::format("{}: {}", spec.rule, why)); };
  auto docs = platform::yaml::read_yaml_documents(spec.rule);
  if (docs.size() != 1 || !docs.front()) return failed("not one YAML document");
  auto yaml = platform::yaml::to_value_tree(docs.front()->root, "");
  if (!yaml) return failed(yaml.error().display());
  auto serializable = norvel_config::read_serializable_rule(*yaml);
  if (!serializable) return failed(serializable.error().message);
  auto built = norvel_config::build_rule(std::move(*serializable), norvel_config::RuleBuildEnv{spec.language});
  if (!built) return failed("the rule does not build");
  std::optional<norvel_config::KindSet> kinds = norvel_config::rule_candidate_kinds(*built);
  if (!kinds) return failed("the rule has no candidate kinds");
  const std::string view_text = fmt::format(R"({{"rule": {}, "files": {}, "ignores": {}}})", spec.rule,
                                            spec.files.value_or("null"), spec.ignores.value_or("null"));
  auto view = platform::json::parse_json(view_text);
  if (!view) return failed(view.error().display());
  CompiledNorvelRule rule{.config = RuleDocument{.id = spec.id,
                                                 .message = spec.message,
                                                 .severity = spec.severity,
                                                 .language = spec.language,
                                                 .rule = std::move(*built),
                                                 .kinds = std::move(*kinds),
                                                 .transform_names = {}},
                          .requirement = PrefilterNode{PrefilterNode::True{}},
                          .prefilter_override = std::nullopt,
                          .files = std::nullopt,
                          .ignores = std::nullopt,
                          .rule_json = {},
                          .anchors_usable = false,
                          .needs_whole_regions = false,
                          .uses_inside = false};
  auto files = file_glob_set(*view, "files");
  if (!files) return failed(files.error().display());
  auto ignores = file_glob_set(*view, "ignores");
  if (!ignores) return failed(ignores.error().display());
  rule.files = std::move(*files);
  rule.ignores = std::move(*ignores);
  set_scan_flags(rule, *view);
  if (spec.prefilter_override) rule.prefilter_override = PrefilterNode{PrefilterNode::Regex{*spec.prefilter_override}};
  return rule;
}

}  // namespace zarvek_norvel::testing
