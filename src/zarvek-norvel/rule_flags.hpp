// What a rule's JSON view says about the scan's shortcuts: whether its matches can be located
// from its prefilter hits (`rule_allows_anchors`), whether text regions holding its hits must be
// parsed whole (`rule_needs_whole_regions`), and whether it looks at ancestors,
// so that subtrees without hits may not be skipped (`rule_uses_inside`). Pure functions; an
// object key whose value is null counts as missing unless said otherwise.
#pragma once

#include <string_view>

#include "norvel-language/support_lang.hpp"
#include "platform/json/value.hpp"

namespace zarvek_norvel {

// The key occurs with a non-null value anywhere in the value.
bool rule_uses_key(const platform::json::JsonValue& value, std::string_view key);

// False when the rule anywhere uses "precedes", "follows", "nthChild", "matches", or a "kind" of
// "program" or "module": such matches lie away from the text they require.
bool rule_allows_anchors(const platform::json::JsonValue& value);

// An "inside" with a non-null value anywhere except under "not".
bool rule_uses_inside(const platform::json::JsonValue& value);

// Whether the regions that hold the rule's hits must be parsed whole rather than narrowed: it
// looks into a node ("has") or at a node's text ("regex"), so it may match a node around its hit
// whose last statements narrowing would leave out (a Python definition, say), or some "inside"
// needs whole regions.
bool rule_needs_whole_regions(const platform::json::JsonValue& value, norvel_language::SupportLang lang);

// Some "inside" whose rule uses "has" or "regex", or a pattern that needs its enclosing block.
bool inside_needs_whole_regions(const platform::json::JsonValue& value, norvel_language::SupportLang lang);
bool inside_pattern_needs_context(const platform::json::JsonValue& value, norvel_language::SupportLang lang);

// Whether a "pattern" value may match a whole block: true except for a Python pattern text
// whose root is neither a class, function or decorated definition nor a block.
bool python_pattern_is_block(norvel_language::SupportLang lang, const platform::json::JsonValue& value);

}  // namespace zarvek_norvel
