// The three stages of loading a rule text.
#include "zarvek-norvel/rule_loading.hpp"

#include <fmt/format.h>

#include "norvel-config/rule_json.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/yaml/reader.hpp"
#include "platform/yaml/value.hpp"

namespace zarvek_norvel {

namespace {

using platform::ChainedError;

// Stage 1: a refused language fails the load; a document whose head cannot be read ends the
// check silently (stage 2 reports it).
std::optional<ChainedError> refused_language(
    const std::vector<std::expected<platform::yaml::YamlDocument, platform::ReadError>>& documents) {
  for (const auto& document : documents) {
    // The stop also covers the documents after this one: with an unreadable first document and a
    // refused language in the second, the caller sees the error of the first.
    if (!document) return std::nullopt;
    const auto head = read_rule_head_yaml(*document);
    if (!head) return std::nullopt;
    // A rule head without a language is no reason to refuse, so the check moves on to the next
    // document.
    if (!head->language) continue;
    const auto lang = norvel_language::support_lang_from_name(*head->language);
    // Only a language that is known but has no grammar is refused here; a name that
    // `support_lang_from_name` does not recognise passes this check.
    if (lang && !norvel_language::has_grammar(*lang)) {
      return ChainedError(fmt::format(
          "rule language `{}` is not compiled into this zarvek build (enable the zarvek-norvel feature for it, or "
          "`all-languages`)",
          *head->language));
    }
  }
  return std::nullopt;
}

ChainedError invalid_rule_error(const norvel_config::NorvelRuleConfigError& error) {
  return platform::chain(error).wrap("invalid norvel rule");
}

// Puts the read error into the `Yaml` case of the config error, so that it gets the same wrap as
// an error from building a rule.
ChainedError yaml_rule_error(const platform::ReadError& error) {
  return invalid_rule_error(norvel_config::NorvelRuleConfigError{norvel_config::NorvelRuleConfigError::Yaml{error}});
}

}  // namespace

// Picks `language` out of the root mapping and ignores every other key, so a fault elsewhere in
// the rule does not fail the head. `language` stays unset when the key is absent or null.
std::expected<Head, platform::ReadError> read_rule_head_yaml(const platform::yaml::YamlDocument& document) {
  const platform::yaml::YamlNode& root = document.root;
  if (!root.is_mapping()) {
    return std::unexpected(platform::yaml::node_error(root, "", fmt::format("invalid type: {}, expected struct Head",
                                                                           platform::yaml::describe_node(root))));
  }
  Head head;
  bool seen = false;
  // The loop runs on after a match, since a second `language` key must be found and rejected.
  for (const platform::yaml::YamlEntry& entry : root.entries) {
    if (!entry.key.is_scalar() || entry.key.text != "language") continue;
    if (seen) return std::unexpected(platform::yaml::node_error(entry.key, "", "duplicate field `language`"));
    // Set before the value is looked at, so `language: null` followed by another `language` still
    // counts as a duplicate.
    seen = true;
    auto value = platform::yaml::to_value_tree(entry.value, "language");
    if (!value) return std::unexpected(value.error());
    if (value->is_null()) continue;
    const std::string* text = value->string();
    if (text == nullptr) {
      return std::unexpected(platform::yaml::node_error(
          entry.value, "language",
          fmt::format("invalid type: {}, expected a string", platform::yaml::describe(*value))));
    }
    head.language = *text;
  }
  return head;
}

// All documents pass the language check before any is built: if document 1 has a readable head but
// a bad rule body and document 2 a refused language, the language error is returned. Loading is
// all or nothing, as the first error drops the configs built so far.
std::expected<std::vector<CompiledNorvelRule>, ChainedError> load_norvel_rules(std::string_view yaml_text) {
  const auto documents = platform::yaml::read_yaml_documents(yaml_text);
  if (auto refused = refused_language(documents)) return std::unexpected(std::move(*refused));
  // One shared set of global utilities per text; the loader adds none.
  const auto global_utils = std::make_shared<norvel_config::GlobalUtils>();
  const auto global_param_utils = std::make_shared<norvel_config::GlobalParamUtils>();
  std::vector<norvel_config::NorvelRuleConfig> configs;
  for (const auto& document : documents) {
    if (!document) return std::unexpected(yaml_rule_error(document.error()));
    auto built = norvel_config::build_rule_document(*document, global_utils, global_param_utils);
    if (!built) return std::unexpected(invalid_rule_error(built.error()));
    configs.push_back(std::move(*built));
  }
  return compile_norvel_rules(std::move(configs));
}

// Takes over the configs and returns one compiled rule for each, in the same order, or the first
// error alone.
std::expected<std::vector<CompiledNorvelRule>, ChainedError> compile_norvel_rules(
    std::vector<norvel_config::NorvelRuleConfig> configs) {
  std::vector<CompiledNorvelRule> rules;
  rules.reserve(configs.size());
  for (norvel_config::NorvelRuleConfig& config : configs) {
    // Must come before `config` is moved into the rule below; the globs and scan flags are then
    // read from this view.
    auto view = norvel_config::rule_config_json(config.config);
    // Errors in this function carry their display text without the `invalid norvel rule` wrap.
    if (!view) return std::unexpected(ChainedError(view.error().display()));
    auto files = file_glob_set(*view, "files");
    if (!files) return std::unexpected(ChainedError(files.error().display()));
    auto ignores = file_glob_set(*view, "ignores");
    if (!ignores) return std::unexpected(ChainedError(ignores.error().display()));
    CompiledNorvelRule rule{.config = std::move(config)};
    rule.files = std::move(*files);
    rule.ignores = std::move(*ignores);
    set_scan_flags(rule, *view);
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace zarvek_norvel
