// Matching a compiled rule document on a node and rendering its message.
#include "zarvek-norvel/rule_match.hpp"

#include "norvel-config/rule_core.hpp"
#include "norvel-core/template.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

using norvel_config::NorvelSeverity;

std::string_view finding_severity_name(NorvelSeverity severity) {
  switch (severity) {
    case NorvelSeverity::Error: return "error";
    case NorvelSeverity::Warning: return "warning";
    case NorvelSeverity::Info: return "info";
    case NorvelSeverity::Hint:
    case NorvelSeverity::Off: break;
  }
  return "hint";
}

std::optional<norvel_core::NodeMatch> match_rule_document(const norvel_config::NorvelRuleConfig& document,
                                                          const norvel_config::TreeLinks::Site& site,
                                                          norvel_config::TreeLinks& links) {
  return norvel_config::match_rule_core(document.core, site, links);
}

std::string render_message(const norvel_config::NorvelRuleConfig& document, const norvel_core::NodeMatch& match) {
  // The document's message was parsed once, with its transformed variables known.
  return platform::utf8_lossy(norvel_core::render_template(document.message.template_, match));
}

}  // namespace zarvek_norvel
