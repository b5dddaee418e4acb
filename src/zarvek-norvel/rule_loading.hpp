// Loading structural rules: the YAML text of one norvel implementation (one or more rule
// documents) into `CompiledNorvelRule`s. Three stages: a language pre-check over every document
// (a language without a grammar in this build refuses the whole text), the build of every
// document through the rule language, then the compilation of each built document (its glob
// sets, its rule's JSON view and the scan flags). The first failure ends the load and nothing
// of the text is kept. Runs on the main thread, before any scan.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-config/rule_document.hpp"
#include "platform/chained_error.hpp"
#include "platform/read_error.hpp"
#include "platform/yaml/node.hpp"
#include "zarvek-norvel/compiled_rule.hpp"

namespace zarvek_norvel {

// The first reading of a document: its `language` alone, every other key ignored.
struct Head {
  std::optional<std::string> language;
};

std::expected<Head, platform::ReadError> read_rule_head_yaml(const platform::yaml::YamlDocument& document);

// One record per document, in document order.
std::expected<std::vector<CompiledNorvelRule>, platform::ChainedError> load_norvel_rules(std::string_view yaml_text);

// A load that failed, and where in the text the YAML reader met the problem (a syntax error, or
// a value that does not read as a rule document) when it was the reader's: a text of a file
// reached through a symbolic link is told by that place alone.
struct RuleTextError {
  platform::ChainedError error;
  std::optional<platform::SourcePosition> place;
};

// The same load, its failure with its place.
std::expected<std::vector<CompiledNorvelRule>, RuleTextError> load_placed_norvel_rules(std::string_view yaml_text);

// The compilation of built documents, in order, stopping at the first failure.
std::expected<std::vector<CompiledNorvelRule>, platform::ChainedError> compile_norvel_rules(
    std::vector<norvel_config::NorvelRuleConfig> configs);

}  // namespace zarvek_norvel
