// Where the scan meets a compiled rule document (`NorvelRuleConfig`): matching the document's
// rule core on one node, the severity name of its findings, and a finding's message rendered
// from the match (transformed variables included).
//
// Reads the document only; any number of scanning threads call these at once on one document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "norvel-config/rule_config.hpp"
#include "norvel-config/rule_document.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"
#include "norvel-core/source.hpp"

namespace zarvek_norvel {

// The severity name of a finding. A document whose severity is off is never enabled by the
// scan; should one match anyway it is named "hint", since a finding is never "off".
std::string_view finding_severity_name(norvel_config::NorvelSeverity severity);

// The document's rule core on one node of the walked tree with a fresh environment. `links` are
// the calling thread's; a site that `links` did not number is looked up in them when needed.
std::optional<norvel_core::NodeMatch> match_rule_document(const norvel_config::NorvelRuleConfig& document,
                                                          const norvel_config::TreeLinks::Site& site,
                                                          norvel_config::TreeLinks& links);

// The message template with the match's variables filled in, invalid UTF-8 replaced by U+FFFD.
std::string render_message(const norvel_config::NorvelRuleConfig& document, const norvel_core::NodeMatch& match);

}  // namespace zarvek_norvel
