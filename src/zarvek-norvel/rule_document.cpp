// Matching a rule document on a node and rendering its message.
#include "zarvek-norvel/rule_document.hpp"

#include "norvel-config/match_rule.hpp"
#include "norvel-core/template.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

std::string_view finding_severity_name(NorvelSeverity severity) {
  switch (severity) {
    case NorvelSeverity::Error:
      return "error";
    case NorvelSeverity::Warning:
      return "warning";
    case NorvelSeverity::Info:
      return "info";
    case NorvelSeverity::Hint:
    case NorvelSeverity::Off:
      break;
  }
  return "hint";
}

std::optional<norvel_core::NodeMatch> match_document(const RuleDocument& document, const norvel_core::Node& node,
                                                     norvel_config::TreeLinks& links) {
  if (!document.kinds.contains(node.kind_id())) return std::nullopt;
  return norvel_config::match_rule_fresh(document.rule, node, links);
}

std::string render_message(const RuleDocument& document, const norvel_core::NodeMatch& match) {
  // Compiled for every finding: findings are rare next to nodes, and a template kept per rule
  // would be one more thing every thread shares.
  const norvel_core::FixTemplate message =
      norvel_core::parse_fix_template(document.message, U'$', document.transform_names);
  return platform::utf8_lossy(norvel_core::render_template(message, match));
}

}  // namespace zarvek_norvel
