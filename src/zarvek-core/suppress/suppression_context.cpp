// Building the suppression context, and its marker prefilter.
#include "zarvek-core/suppress/suppression_context.hpp"

namespace zarvek_core {

// Builds the table that turns the names written in directives into canonical rule ids, and
// pre-checks raw text for markers. The two pseudo-rules are entered first, through the same call
// as other rules, so directives can name them too.
SuppressionContext new_suppression_context() {
  SuppressionContext context;
  context.noqa_prefixes.push_back("ZV");
  add_suppressible_rule(context, "unused-suppression", {"ZV002"});
  add_suppressible_rule(context, "invalid-suppression", {"ZV003"});
  return context;
}

void add_suppressible_rule(SuppressionContext& context, std::string_view id,
                           const std::vector<std::string>& other_names) {
  context.names.insert_or_assign(std::string(id), std::string(id));
  for (const std::string& name : other_names) context.names.insert_or_assign(name, std::string(id));
}

bool has_suppression_marker(const SuppressionContext& context, std::string_view text) {
  // Matching is case-sensitive and blind to syntax: "Noqa" is missed, while "noqa" inside a string
  // literal counts.
  for (const std::string_view marker : {"zarvek:", "noqa", "NOQA"}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  return context.compat_norvel_ignore && text.find("norvel-ignore") != std::string_view::npos;
}

}  // namespace zarvek_core
