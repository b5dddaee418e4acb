// Structural rules from small descriptions, for the scan tests and benchmarks: the language, id,
// message, severity, the rule as JSON text and optional `files`/`ignores` globs (JSON lists), catalog
// prefilter and utility rules. A description is written out as a rule document and loaded like any rule
// text; one that does not load is an error naming why.
#pragma once

#include <fmt/format.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "norvel-config/rule_config.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "zarvek-norvel/rule_loading.hpp"

namespace zarvek_norvel::testing {

struct RuleSpec {
  norvel_language::SupportLang language;
  std::string id;
  std::string rule;  // JSON text of the rule object
  std::string message = "found";
  norvel_config::NorvelSeverity severity = norvel_config::NorvelSeverity::Warning;
  std::optional<std::string> files = std::nullopt;    // JSON list text
  std::optional<std::string> ignores = std::nullopt;  // JSON list text
  std::optional<std::string> prefilter_override = std::nullopt;
  std::optional<std::string> utils = std::nullopt;  // JSON object text
};

// The rule document of a description (JSON texts are YAML flow values).
inline std::string rule_spec_document(const RuleSpec& spec) {
  const auto quoted = [](const std::string& text) {
    return platform::json::write_json(platform::json::JsonValue(text));
  };
  std::string text = fmt::format("id: {}\nlanguage: {}\nseverity: {}\nmessage: {}\nrule: {}\n", quoted(spec.id),
                                 norvel_language::support_lang_name(spec.language),
                                 norvel_config::severity_name(spec.severity), quoted(spec.message), spec.rule);
  if (spec.files) text += fmt::format("files: {}\n", *spec.files);
  if (spec.ignores) text += fmt::format("ignores: {}\n", *spec.ignores);
  if (spec.utils) text += fmt::format("utils: {}\n", *spec.utils);
  return text;
}

inline std::expected<CompiledNorvelRule, std::string> compile_rule_spec(const RuleSpec& spec) {
  auto loaded = load_norvel_rules(rule_spec_document(spec));
  if (!loaded) return std::unexpected(fmt::format("{}: {}", spec.rule, loaded.error().display()));
  if (loaded->size() != 1) return std::unexpected(fmt::format("{}: not one rule document", spec.rule));
  CompiledNorvelRule rule = std::move(loaded->front());
  if (spec.prefilter_override) rule.prefilter_override = PrefilterNode{PrefilterNode::Regex{*spec.prefilter_override}};
  return rule;
}

}  // namespace zarvek_norvel::testing
