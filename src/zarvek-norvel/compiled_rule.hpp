// One compiled structural rule (`CompiledNorvelRule`): the built rule document, the prefilter
// requirement on a file's raw text, the rule's `files` and `ignores` glob sets, its JSON view for
// deriving that requirement, and the three flags that say which scan shortcuts are safe for it.
// Made by the loader, completed by its owners (the lint command's prefilter override, the rule
// set's requirement), then only read.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvel-config/rule_document.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/glob/glob_set.hpp"
#include "platform/json/value.hpp"
#include "zarvek-norvel/prefilter.hpp"

namespace zarvek_norvel {

struct CompiledNorvelRule {
  norvel_config::NorvelRuleConfig config;
  // What the raw text must hold for the rule to match; `True` until the rule set fills it in.
  PrefilterNode requirement{PrefilterNode::True{}};
  // A catalog rule's own prefilter; when present it is the requirement, nothing is derived.
  std::optional<PrefilterNode> prefilter_override;
  std::optional<platform::glob::GlobSet> files;    // absent without a `files` list
  std::optional<platform::glob::GlobSet> ignores;  // absent without an `ignores` list
  platform::json::JsonValue rule_json;             // the document's `rule` (null without one)
  // Matches can be located from the requirement's hits.
  bool anchors_usable = false;
  // A region that holds hits must be parsed whole, not narrowed to its inner statements.
  bool needs_whole_regions = false;
  // The rule looks at ancestors: subtrees without hits may not be skipped.
  bool uses_inside = false;

  const std::string& id() const { return config.config.id; }
  norvel_language::SupportLang language() const { return config.config.language; }
  // A document whose severity is off is switched off: the scan never enables it.
  bool is_off() const { return config.config.severity == norvel_config::NorvelSeverity::Off; }
  // Whether the rule runs on a file at `path`: not off, and its `files` and `ignores` globs let
  // the path in.
  bool runs_on_path(std::string_view path) const;
};

// The glob set of the view's "files" or "ignores" list: absent when the key is missing or not a
// list; a text entry is a case-sensitive glob, an object entry its "glob" text (empty when that
// is no text), case-insensitive when "caseInsensitive" is true; other entries are skipped. An
// empty list gives a set that matches nothing.
std::expected<std::optional<platform::glob::GlobSet>, platform::glob::GlobError> file_glob_set(
    const platform::json::JsonValue& view, std::string_view key);

// Takes the rule's `rule_json` from the document's JSON view and sets the three scan flags from
// it (all false without a "rule"); non-empty "utils" make the matches unlocatable from hits.
void set_scan_flags(CompiledNorvelRule& rule, const platform::json::JsonValue& view);

}  // namespace zarvek_norvel
