// Why a rule is active or not (`SelectionReason`), with the text that `rules list` and
// `explain` print, and where each of its ignore globs comes from (`GlobOrigin`).
#pragma once

#include <string>
#include <string_view>

namespace zarvek_config {

struct SelectionReason {
  enum class Kind {
    Selected,  // carries the selector's text as written
    Replaces,  // carries the id of the rule it replaces
    NotSelected,
    Ignored,  // carries the `ignore` selector's text
    Disabled,
    SeverityOff,
    OnlyPreview,
    Removed,
    ReplacedBy,    // carries the id of the rule that replaces it
    OutsideScope,  // carries the scope asked for: "file" or "project"
  };
  Kind kind = Kind::NotSelected;
  std::string text;  // empty for the kinds that carry nothing

  static SelectionReason of(Kind kind, std::string text = {}) { return SelectionReason{kind, std::move(text)}; }

  // Whether a rule with this reason runs: Selected and Replaces.
  bool is_active() const { return kind == Kind::Selected || kind == Kind::Replaces; }
  // "selected by `default`", "not selected", "outside `--scope file`", ...
  std::string display() const;

  friend bool operator==(const SelectionReason&, const SelectionReason&) = default;
};

// The reason's text, as SelectionReason::display.
std::string display_selection_reason(const SelectionReason& reason);

enum class GlobOrigin { Rule, Config };

// "rule" for the rule's own `ignores`, "config" for the configuration's.
std::string_view glob_origin_name(GlobOrigin origin);

}  // namespace zarvek_config
