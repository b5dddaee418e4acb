// Rule tree construction: a `SerializableRule` compiled into a `NorvelRule` for one language,
// keys in their fixed order (atomic, composite, then relational), several keys joined by
// `All`, and the first failure reported as a `RuleSerializeError`.
#pragma once

#include <expected>

#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/rule_errors.hpp"
#include "norvel-config/serializable_rule.hpp"
#include "norvel-language/support_lang.hpp"

namespace norvel_config {

// The build environment of one document: its language, and the registration through which
// `matches` names utility rules (a fresh one unless given).
struct DeserializeEnv {
  norvel_language::SupportLang lang;
  RuleRegistration registration = new_rule_registration();
};

std::expected<NorvelRule, RuleSerializeError> build_rule(SerializableRule rule, const DeserializeEnv& env);

// A `stopBy`: neighbor, end, or a rule object compiled with `build_rule`.
std::expected<StopBy, RuleSerializeError> build_stop_by(StopCondition stop, const DeserializeEnv& env);

// The regular expression of a `regex` rule (also used by the `replace` transformation):
// Unicode on, no flags, 10 MiB program limit, 2 MiB automaton cache, nesting limit 250.
std::expected<platform::regex::Regex, RegexMatcherError> compile_rule_regex(std::string_view pattern);

}  // namespace norvel_config
