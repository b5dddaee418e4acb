// SuppressionContext: what the suppression scan needs of a run, built once before the
// parallel work (the names that directives may use and the rules they stand for, the
// judgment and extension rules, the names of other tools, the severities of the two
// pseudo-rules) and then shared read-only by every lint thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_hash.hpp"
#include "zarvek-core/diagnostic.hpp"

namespace zarvek_core {

struct SuppressionContext {
  std::vector<std::string> noqa_prefixes;  // "noqa" codes must begin with one; "ZV" first
  platform::TextMap<std::string> names;    // rule id, code or alias -> canonical rule id
  platform::TextSet judgment_rules;        // canonical ids of rules with a judgment implementation
  platform::TextSet extension_rules;       // ... with an extension one (and none of kind judgment)
  // True for a name of another tool that directives may carry; absent: none is.
  std::function<bool(std::string_view)> is_external;
  bool compat_norvel_ignore = false;                   // honour "norvel-ignore" comments
  std::optional<DiagnosticSeverity> unused_severity;   // none: "unused-suppression" is not reported
  std::optional<DiagnosticSeverity> invalid_severity;  // none: "invalid-suppression" is not reported
};

// `noqa_prefixes` ["ZV"], nothing else known but the two pseudo-rules "unused-suppression"
// (ZV002) and "invalid-suppression" (ZV003), both severities none.
SuppressionContext new_suppression_context();

// Enters `id` as the name of itself, then each other name (its code, its aliases) as a name
// of `id`; a name entered again now stands for the later rule.
void add_suppressible_rule(SuppressionContext& context, std::string_view id,
                           const std::vector<std::string>& other_names);

// The prefilter of the suppression scan: whether any marker occurs anywhere in the text
// ("zarvek:", "noqa", "NOQA", and "norvel-ignore" when the context honours it). Most files
// have none, and for them no comment is lexed.
bool has_suppression_marker(const SuppressionContext& context, std::string_view text);

}  // namespace zarvek_core
