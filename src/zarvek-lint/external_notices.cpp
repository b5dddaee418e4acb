// Checking the project's files for the configuration that external rules need.
#include "zarvek-lint/external_notices.hpp"

#include <fmt/format.h>

#include <ranges>

#include "platform/read_file.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/parse.hpp"
#include "zarvek-core/external_config.hpp"
#include "zarvek-core/rule_severity.hpp"

namespace zarvek_lint {

namespace {

using zarvek_core::ExternalConfigCheck;

// The text of the project file, none when it cannot be read as UTF-8 (or lies outside the root).
std::optional<std::string> read_project_file(const std::filesystem::path& root, std::string_view target) {
  const auto path = zarvek_core::config_target_path(root, target);
  if (!path) return std::nullopt;
  auto bytes = platform::read_whole_file(*path);
  if (!bytes || !platform::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

// The parsed root table of a TOML text, or the reader's own description of the problem.
std::expected<platform::toml::TomlTable, std::string> parse_table(std::string_view text) {
  auto parsed = platform::toml::parse_toml(text);
  if (!parsed) return std::unexpected(parsed.error().message);
  const auto* table = parsed->as_table();
  if (table == nullptr) return std::unexpected(std::string("the document is not a table"));
  return *table;
}

// The message of a check that fails, none when the project holds the fragment.
std::optional<std::string> check_message(const std::filesystem::path& root, const ExternalConfigCheck& check) {
  const std::string subject = check.standard ? fmt::format("`{}` ({})", check.rule, *check.standard)
                                             : fmt::format("`{}`", check.rule);
  const std::string explain = fmt::format("`zarvek explain {}`", check.rule);
  const auto text = read_project_file(root, check.target);
  if (!text) {
    return fmt::format("{} does not exist, and {} needs it for {}: {} shows what goes in it", check.target, check.tool,
                       subject, explain);
  }
  const auto table = parse_table(*text);
  if (!table) {
    return fmt::format("{} is not TOML, so zarvek cannot find the configuration of {} that {} needs: {}", check.target,
                       check.tool, subject, table.error());
  }
  const auto fragment = parse_table(check.fragment);
  if (fragment && zarvek_core::toml_table_contains(*table, *fragment)) return std::nullopt;
  return fmt::format("{} lacks the configuration of {} that {} needs: {} shows it", check.target, check.tool, subject,
                     explain);
}

// "../" once per part of the working folder's place below the root, then the file.
std::string shown_from_working_folder(const std::optional<std::string>& cwd_prefix, std::string_view file) {
  std::string shown;
  if (cwd_prefix) {
    for (const auto part : std::views::split(std::string_view(*cwd_prefix), '/')) {
      (void)part;
      shown += "../";
    }
  }
  shown += file;
  return shown;
}

}  // namespace

std::vector<zarvek_core::Diagnostic> external_config_notices(const LintSession& session) {
  std::vector<zarvek_core::Diagnostic> notices;
  const auto* notice_rule = zarvek_config::entry_of_rule(*session.rules, "external-config");
  if (notice_rule == nullptr || !notice_rule->active) return notices;
  const auto severity = zarvek_core::diagnostic_severity_of(notice_rule->severity);
  for (const auto& entry : session.rules->entries) {
    if (!entry.active) continue;
    for (const auto& check : zarvek_core::external_config_checks(entry.rule)) {
      auto message = check_message(session.root, check);
      if (!message) continue;
      notices.push_back(
          zarvek_core::file_level_diagnostic(shown_from_working_folder(session.frame.cwd_prefix, check.target),
                                             "external-config", severity, std::move(*message)));
    }
  }
  return notices;
}

}  // namespace zarvek_lint
