// Helpers of the rule-language tests: YAML text to a value tree, and rule text to a compiled
// rule for a language.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/rule_reader.hpp"
#include "platform/yaml_reader.hpp"
#include "platform/yaml_value.hpp"

namespace norvel_config::testing {

inline platform::yaml::YamlValue yaml_value(const std::string& text) {
  auto docs = platform::yaml::read_yaml_documents(text);
  EXPECT_FALSE(docs.empty());
  EXPECT_TRUE(docs.at(0).has_value()) << text;
  auto value = platform::yaml::to_value_tree(docs.at(0)->root, "");
  EXPECT_TRUE(value.has_value()) << text;
  return std::move(*value);
}

inline std::expected<NorvelRule, RuleSerializeError> compile(const std::string& rule_yaml,
                                                              norvel_language::SupportLang lang) {
  auto rule = read_serializable_rule(yaml_value(rule_yaml));
  EXPECT_TRUE(rule.has_value()) << rule_yaml << ": " << rule.error().message;
  return build_rule(std::move(*rule), RuleBuildEnv{lang});
}

}  // namespace norvel_config::testing
