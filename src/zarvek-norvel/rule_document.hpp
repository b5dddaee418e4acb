// What a scan reads of one built rule document: its id, message template, severity, language,
// the compiled rule with its candidate node kinds, and the names of its transformed variables.
// This is the one place where the scan meets the rule language's compiled document: matching a
// node and rendering a finding's message go through the functions below.
//
// Built on the loading thread, then immutable; matched by any number of scanning threads at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-config/kind_set.hpp"
#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"
#include "norvel-core/source.hpp"
#include "norvel-language/support_lang.hpp"

namespace zarvek_norvel {

// The severity a rule document gives, in this order.
enum class NorvelSeverity { Off, Hint, Info, Warning, Error };

// The severity name of a finding: "off" is reported as "hint", since a finding is never "off".
std::string_view finding_severity_name(NorvelSeverity severity);

struct RuleDocument {
  std::string id;
  std::string message;  // a template: "$NAME" references are filled from the match
  NorvelSeverity severity = NorvelSeverity::Hint;
  norvel_language::SupportLang language = norvel_language::SupportLang::JavaScript;
  norvel_config::NorvelRule rule;
  // The node kinds the rule can match; the loader refuses a document without them.
  norvel_config::KindSet kinds;
  std::vector<std::string> transform_names;
};

// The rule's match on `node` with a fresh environment. `links` is the file's: one per walked tree.
std::optional<norvel_core::NodeMatch> match_document(const RuleDocument& document, const norvel_core::Node& node,
                                                     norvel_config::TreeLinks& links);

// The message template with the match's variables filled in, invalid UTF-8 replaced by U+FFFD.
std::string render_message(const RuleDocument& document, const norvel_core::NodeMatch& match);

}  // namespace zarvek_norvel
