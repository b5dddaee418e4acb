// Building the suppression context.
#include "zarvek-core/suppress/suppression_context.hpp"

namespace zarvek_core {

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

}  // namespace zarvek_core
