// A compiled rule's glob sets and scan flags from the JSON view of its document, and the test
// of its globs on a path.
#include "zarvek-norvel/compiled_rule.hpp"

#include "zarvek-norvel/rule_flags.hpp"

namespace zarvek_norvel {

using platform::json::JsonValue;

bool CompiledNorvelRule::runs_on_path(std::string_view path) const {
  if (is_off()) return false;
  // An absent set lets every path in, whereas a set built from an empty list matches nothing and
  // so keeps every path out.
  if (files && !files->is_match(path)) return false;
  // `ignores` has the last word: a path that both lists match is left out.
  return !(ignores && ignores->is_match(path));
}

std::expected<std::optional<platform::glob::GlobSet>, platform::glob::GlobError> file_glob_set(const JsonValue& view,
                                                                                               std::string_view key) {
  const JsonValue* value = view.find(key);
  const auto* entries = value != nullptr ? value->get_if<platform::json::JsonArray>() : nullptr;
  // This is a success, not an error: the caller gets an absent set, which `runs_on_path` reads as
  // no restriction.
  if (entries == nullptr) return std::nullopt;
  platform::glob::GlobSet::Builder builder;
  for (const JsonValue& entry : *entries) {
    if (const auto* text = entry.get_if<std::string>()) {
      // The first glob the builder rejects ends the whole call, and no partial set is returned.
      if (auto added = builder.add(*text); !added) return std::unexpected(added.error());
    } else if (entry.get_if<platform::json::JsonObject>() != nullptr) {
      const JsonValue* glob = entry.find("glob");
      const JsonValue* folded = entry.find("caseInsensitive");
      const std::string* text = glob != nullptr ? glob->get_if<std::string>() : nullptr;
      const bool* insensitive = folded != nullptr ? folded->get_if<bool>() : nullptr;
      if (auto added = builder.add(text != nullptr ? *text : std::string(), insensitive != nullptr && *insensitive);
          !added) {
        return std::unexpected(added.error());
      }
    }
  }
  auto set = std::move(builder).build();
  if (!set) return std::unexpected(set.error());
  return std::optional<platform::glob::GlobSet>(std::move(*set));
}

// `rule.config` must be filled in beforehand, because the language is read from it below.
void set_scan_flags(CompiledNorvelRule& rule, const JsonValue& view) {
  const JsonValue* found = view.find("rule");
  rule.rule_json = found != nullptr ? *found : JsonValue();
  if (found == nullptr) {
    rule.anchors_usable = rule.needs_whole_regions = rule.uses_inside = false;
    return;
  }
  const JsonValue* utils = view.find("utils");
  const auto* util_map = utils != nullptr ? utils->get_if<platform::json::JsonObject>() : nullptr;
  // Only a missing key, null or an empty object counts as having no utilities. Any other value,
  // even an empty list, turns `anchors_usable` off, whatever `rule_allows_anchors` would say.
  const bool has_utils = utils != nullptr && !utils->is_null() && !(util_map != nullptr && util_map->empty());
  rule.anchors_usable = !has_utils && rule_allows_anchors(*found);
  rule.needs_whole_regions = rule_needs_whole_regions(*found, rule.language());
  rule.uses_inside = rule_uses_inside(*found);
}

}  // namespace zarvek_norvel
