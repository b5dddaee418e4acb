// The three stages of loading a rule text.
#include "zarvek-norvel/rule_loading.hpp"

#include <fmt/format.h>

#include <memory>

#include "norvel-config/rule_json.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/reader/record.hpp"
#include "platform/yaml/node_record.hpp"
#include "platform/yaml/reader.hpp"

namespace zarvek_norvel {

namespace {

using platform::ChainedError;
using platform::yaml::YamlNode;

// The shape is built on the first call and shared by later ones, so the returned reference stays
// valid after the call.
const platform::reader::RecordShape<Head, YamlNode>& head_shape() {
  static const platform::reader::RecordShape<Head, YamlNode> shape{
      .expected = "struct Head",
      .fields = {{"language", platform::reader::field(&Head::language, platform::yaml::read_node_optional_text)}},
      .unknown = platform::reader::UnknownKeys::Ignore,
  };
  return shape;
}

// Stage 1: a language known to the pattern engine but without a grammar here fails the load; a
// document whose head cannot be read ends the check silently (stage 2 reports it).
std::optional<ChainedError> refused_language(
    const std::vector<std::expected<platform::yaml::YamlDocument, platform::ReadError>>& documents) {
  // Documents are checked in text order and the first refusal wins.
  for (const auto& document : documents) {
    // This ends the check for the later documents too. If document 1 is unreadable and document 2
    // names a language without a grammar, nothing is refused here, and the build loop, which walks
    // the same order, fails on document 1 first.
    if (!document) return std::nullopt;
    const auto head = read_rule_head_yaml(*document);
    if (!head) return std::nullopt;
    // A document without a language is passed over, not refused, and the check goes on with the
    // next one.
    if (!head->language) continue;
    const auto lang = norvel_language::support_lang_from_name(*head->language);
    // A name the lookup does not know leaves `lang` empty and passes; only a known language
    // without a grammar is refused here.
    if (lang && !norvel_language::has_grammar(*lang)) {
      return ChainedError(fmt::format(
          "rule language `{}` is not compiled into this zarvek build (enable the zarvek-norvel feature for it, or "
          "`all-languages`)",
          *head->language));
    }
  }
  return std::nullopt;
}

// Shared by reading and build failures, so both carry the same outer message; failures of the
// later compilation do not get it.
ChainedError invalid_rule_error(const norvel_config::NorvelRuleConfigError& error) {
  return platform::chain(error).wrap("invalid norvel rule");
}

}  // namespace

std::expected<Head, platform::ReadError> read_rule_head_yaml(const platform::yaml::YamlDocument& document) {
  return platform::reader::read_record(document.root, head_shape());
}

std::expected<std::vector<CompiledNorvelRule>, ChainedError> load_norvel_rules(std::string_view yaml_text) {
  auto loaded = load_placed_norvel_rules(yaml_text);
  // Keeps the error chain and drops the place.
  if (!loaded) return std::unexpected(std::move(loaded.error().error));
  return std::move(*loaded);
}

std::expected<std::vector<CompiledNorvelRule>, RuleTextError> load_placed_norvel_rules(std::string_view yaml_text) {
  // Each document carries its own result, so a failed one is an element to test before use.
  const auto documents = platform::yaml::read_yaml_documents(yaml_text);
  // Runs before any build, so a missing grammar in document 2 is reported even when document 1
  // reads but would fail to build. The place stays empty.
  if (auto refused = refused_language(documents)) return std::unexpected(RuleTextError{std::move(*refused), {}});
  // One shared set of global utilities per text; the loader adds none.
  const auto global_utils = std::make_shared<norvel_config::GlobalUtils>();
  const auto global_param_utils = std::make_shared<norvel_config::GlobalParamUtils>();
  std::vector<norvel_config::NorvelRuleConfig> configs;
  for (const auto& document : documents) {
    if (!document) {
      return std::unexpected(RuleTextError{invalid_rule_error(norvel_config::NorvelRuleConfigError{
                                               norvel_config::NorvelRuleConfigError::Yaml{document.error()}}),
                                           document.error().position});
    }
    auto built = norvel_config::build_rule_document(*document, global_utils, global_param_utils);
    if (!built) {
      // Only the YAML alternative has a position; for the others `yaml` is null and the place is
      // empty. The pointer reaches into `built`, which outlives the return expression.
      const auto* yaml = std::get_if<norvel_config::NorvelRuleConfigError::Yaml>(&built.error().value);
      return std::unexpected(
          RuleTextError{invalid_rule_error(built.error()), yaml ? yaml->error.position : std::nullopt});
    }
    configs.push_back(std::move(*built));
  }
  // Starts only once every document is built, so a build error in the last document is reported
  // before a glob error in the first.
  auto compiled = compile_norvel_rules(std::move(configs));
  if (!compiled) return std::unexpected(RuleTextError{std::move(compiled.error()), {}});
  return std::move(*compiled);
}

// Takes the configs by value because each is moved into its rule. An empty list gives an empty
// result.
std::expected<std::vector<CompiledNorvelRule>, ChainedError> compile_norvel_rules(
    std::vector<norvel_config::NorvelRuleConfig> configs) {
  std::vector<CompiledNorvelRule> rules;
  rules.reserve(configs.size());
  for (norvel_config::NorvelRuleConfig& config : configs) {
    // Must come before `config` is moved into the rule below; the globs and the scan flags are
    // then read from this view.
    auto view = norvel_config::rule_config_json(config.config);
    if (!view) return std::unexpected(ChainedError(view.error().display()));
    auto files = file_glob_set(*view, "files");
    if (!files) return std::unexpected(ChainedError(files.error().display()));
    auto ignores = file_glob_set(*view, "ignores");
    if (!ignores) return std::unexpected(ChainedError(ignores.error().display()));
    // From here `config` is moved from and must not be read. The initializers have to follow the
    // order in which the fields are declared.
    CompiledNorvelRule rule{.config = std::move(config),
                            .requirement = PrefilterNode{PrefilterNode::True{}},
                            .prefilter_override = std::nullopt,
                            .files = std::move(*files),
                            .ignores = std::move(*ignores),
                            .rule_json = {},
                            .anchors_usable = false,
                            .needs_whole_regions = false,
                            .uses_inside = false};
    set_scan_flags(rule, *view);
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace zarvek_norvel
