// Helpers of the rule-language tests: YAML text to a value tree, and rule text to a compiled
// rule for a language.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/rule_reader.hpp"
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
  return build_rule(std::move(*rule), RuleBuildEnv{lang});
}

}  // namespace norvel_config::testing
