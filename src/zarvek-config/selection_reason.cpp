// The texts of selection reasons and glob origins.
#include "zarvek-config/selection_reason.hpp"

#include <fmt/format.h>

namespace zarvek_config {

std::string SelectionReason::display() const {
  // Without a `default` label, compilers that check enum switches can point out a new kind that
  // has no text yet.
  switch (kind) {
    case Kind::Selected: return fmt::format("selected by `{}`", text);
    case Kind::Replaces: return fmt::format("replaces `{}`", text);
    case Kind::NotSelected: return "not selected";
    case Kind::Ignored: return fmt::format("ignored by `{}`", text);
    case Kind::Disabled: return "`enabled = false` in the configuration";
    case Kind::SeverityOff: return "`severity = \"off\"` in the configuration";
    case Kind::OnlyPreview: return "only preview implementations (set `preview = true` to run them)";
    case Kind::Removed: return "removed from the catalog";
    case Kind::ReplacedBy: return fmt::format("replaced by `{}`", text);
    case Kind::OutsideScope: return fmt::format("outside `--scope {}`", text);
  }
  // Reached only when `kind` holds a value outside the enumerators; the text is then empty.
  return {};
}

std::string display_selection_reason(const SelectionReason& reason) { return reason.display(); }

// Every value other than `Rule` reads as "config", so a third origin would need its own branch
// here.
std::string_view glob_origin_name(GlobOrigin origin) { return origin == GlobOrigin::Rule ? "rule" : "config"; }

}  // namespace zarvek_config
