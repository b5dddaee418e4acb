// The release history of a catalog without a catalog name: history.toml, read and checked
// against the catalog's rules and against the events before each entry, and the two versions
// drawn from it for a rule (when it was added, and since when it has its current status).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-catalog/catalog_issue.hpp"

namespace zarvek_catalog {

inline constexpr std::string_view HISTORY_FILE = "history.toml";

// The events of the first file named "history.toml" (none without one); every problem is
// appended to `issues` with the path "history.toml", and events with problems are kept. A
// text that cannot be read as a whole gives one issue and no events.
std::vector<Event> load_history(std::span<const CatalogFile> files, std::span<const LoadedRule> rules,
                                std::vector<CatalogIssue>& issues);

struct HistoryVersions {
  std::optional<std::string> added;  // the version of the rule's first event
  std::optional<std::string> since;  // the version of its last event with the rule's own status
};

HistoryVersions rule_history_versions(const Catalog& catalog, const Rule& rule);

}  // namespace zarvek_catalog
