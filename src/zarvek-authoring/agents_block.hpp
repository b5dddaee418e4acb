// The rules block of an agents file: the lines between "<!-- zarvek:rules -->" and
// "<!-- /zarvek:rules -->" list every judgment rule the project runs, with the first sentence of
// its directive and a link to its page. Only that part of the file is ever rewritten.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/chained_error.hpp"
#include "zarvek-config/resolved_rules.hpp"

namespace zarvek_project {
struct Project;
}  // namespace zarvek_project

namespace zarvek_authoring {

inline constexpr std::string_view kAgentsBlockStart = "<!-- zarvek:rules -->";
inline constexpr std::string_view kAgentsBlockEnd = "<!-- /zarvek:rules -->";

// The text that goes between the two markers, links built on `base_url` (trailing "/" ignored).
std::string agents_block_text(const zarvek_config::ResolvedRules& rules, std::string_view base_url);

// The first sentence of the first paragraph of the rule's directive.
std::string directive_sentence(const zarvek_catalog::Rule& rule);

// Rewrites the block of the file at `path` when it differs; with `check`, a difference is an
// error and nothing is written. The file is never created, and a file whose block is up to date
// is not touched.
std::expected<void, platform::ChainedError> export_agents_block(const zarvek_project::Project& project,
                                                                const std::filesystem::path& path, bool check,
                                                                std::string_view base_url);

}  // namespace zarvek_authoring
