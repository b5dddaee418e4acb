// Helpers of the rule-language tests: YAML text to a value tree, rule text to a compiled rule
// for a language, rule-core text to its serializable form, and source text to a syntax tree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-config/rule_reader.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "platform/yaml/reader.hpp"
#include "platform/yaml/value.hpp"

namespace norvel_config::testing {

inline platform::yaml::YamlValue yaml_value(const std::string& text) {
  auto docs = platform::yaml::read_yaml_documents(text);
  if (docs.empty() || !docs.front()) {
    ADD_FAILURE() << "not one YAML document: " << text;
    return {};
  }
  auto value = platform::yaml::to_value_tree(docs.front()->root, "");
  if (!value) {
    ADD_FAILURE() << text << ": " << value.error().display();
    return {};
  }
  return std::move(*value);
}

inline std::expected<NorvelRule, RuleSerializeError> compile(const std::string& rule_yaml,
                                                             norvel_language::SupportLang lang) {
  auto rule = read_serializable_rule(yaml_value(rule_yaml));
  if (!rule) {
    // the failure is recorded here; the error returned only keeps the caller from reading garbage
    ADD_FAILURE() << rule_yaml << ": " << rule.error().message;
    return std::unexpected(RuleSerializeError{RuleSerializeError::MissPositiveMatcher{}});
  }
  return build_rule(std::move(*rule), DeserializeEnv{lang});
}

// The four rule-core keys of a YAML mapping; transformations in the one-line form only.
inline SerializableRuleCore core_from_yaml(const std::string& text) {
  SerializableRuleCore core;
  const platform::yaml::YamlValue value = yaml_value(text);
  const auto* entries = value.mapping();
  if (entries == nullptr) {
    ADD_FAILURE() << "not a mapping: " << text;
    return core;
  }
  auto rule_of = [&](const platform::yaml::YamlValue& v) {
    auto rule = read_serializable_rule(v);
    if (!rule) ADD_FAILURE() << text << ": " << rule.error().message;
    return rule ? std::move(*rule) : SerializableRule{};
  };
  for (const auto& [key, field] : *entries) {
    const std::string& name = *key.string();
    if (name == "rule") core.rule = rule_of(field);
    if (name == "utils" || name == "constraints") {
      auto& map = name == "utils" ? core.utils.emplace() : core.constraints.emplace();
      for (const auto& [id, rule] : *field.mapping()) map.insert_or_assign(*id.string(), rule_of(rule));
    }
    if (name == "transform") {
      auto& map = core.transform.emplace();
      for (const auto& [id, form] : *field.mapping())
        map.insert_or_assign(*id.string(), Transformation{*form.string()});
    }
  }
  return core;
}

inline norvel_core::SyntaxRoot parse_source(const std::string& source, norvel_language::SupportLang lang) {
  auto text = platform::Utf8View::validate(source);
  auto root = norvel_core::parse_text(*text, lang);
  if (!root) ADD_FAILURE() << "cannot parse: " << source;
  return std::move(*root);
}

}  // namespace norvel_config::testing
