// The rule document as read from YAML: `SerializableRuleConfig` with its sixteen keys, the
// value types it owns (`NorvelSeverity`, `LabelConfig`, `LabelStyle`, `RuleFileGlob`, the
// metadata map) and the rewriter entries (`SerializableRewriter`). Plain values: absent keys
// are `std::nullopt`, kept apart from empty texts, lists and maps. Compiling a document is
// `build_rule_document`'s job; writing it out is the JSON view's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvel-config/fixer.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/yaml/value.hpp"

namespace norvel_config {

enum class NorvelSeverity : std::uint8_t { Off, Hint, Info, Warning, Error };
enum class LabelStyle : std::uint8_t { Primary, Secondary };

// The names rule documents use, in value order.
std::string_view severity_name(NorvelSeverity severity);
std::string_view label_style_name(LabelStyle style);

struct LabelConfig {
  LabelStyle style = LabelStyle::Primary;
  std::optional<std::string> message;
};

// One entry of `files` or `ignores`: a glob, or a glob with its case flag.
struct RuleFileGlobConfig {
  std::string glob;
  bool case_insensitive = false;
};
using RuleFileGlob = std::variant<std::string, RuleFileGlobConfig>;

// Metadata keys are texts; values are YAML values of any shape.
using Metadata = std::map<std::string, platform::yaml::YamlValue>;

struct SerializableRewriter {
  std::string id;
  SerializableFixer fix;
  SerializableRuleCore core;
};

struct SerializableRuleConfig {
  SerializableRuleCore core;  // `rule`, `constraints`, `utils`, `transform`
  std::optional<SerializableFixer> fix;
  std::optional<std::vector<SerializableRewriter>> rewriters;
  std::string id;
  norvel_language::SupportLang language = norvel_language::SupportLang::Bash;
  std::string message;
  std::optional<std::string> note;
  NorvelSeverity severity = NorvelSeverity::Hint;
  std::optional<std::map<std::string, LabelConfig>> labels;
  std::optional<std::vector<RuleFileGlob>> files;
  std::optional<std::vector<RuleFileGlob>> ignores;
  std::optional<std::string> url;
  std::optional<Metadata> metadata;
};

}  // namespace norvel_config
