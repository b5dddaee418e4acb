// The rule record: one rule.toml as the reader takes it, plus the fields that the loader fills
// in from the rule's folder (its README, family, catalog and the family's `extends`).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/implementation.hpp"
#include "zarvek-catalog/option_spec.hpp"
#include "zarvek-catalog/value_sets.hpp"

namespace zarvek_catalog {

struct Rule {
  std::string id;
  std::string code;
  std::optional<std::string> standard;
  std::string summary;
  Status status = Status::Preview;
  std::vector<std::string> aliases;
  std::optional<std::string> replaces;
  std::vector<std::string> tags;
  std::vector<std::string> files;
  std::vector<std::string> ignores;
  std::optional<std::string> prefilter;
  std::optional<Scope> scope;
  std::optional<Needs> needs;
  std::optional<std::vector<RunOn>> run_on;  // an empty array is not an absent key
  bool default_enabled = false;
  DefaultSeverity default_severity = DefaultSeverity::Error;
  std::vector<std::string> dependencies;
  OptionSpecs options;
  std::vector<Implementation> implementations;

  // Set by the loader, never read from rule.toml.
  std::string readme;
  std::optional<std::string> family;
  std::optional<std::string> catalog;
  std::optional<std::string> extends;
};

// Reads the whole text of a rule.toml. The failure is the first problem: its message, without
// line, column or key path, and apart from it the place where the reader met it.
std::expected<Rule, platform::ReadError> read_rule_toml(std::string_view text);

}  // namespace zarvek_catalog
