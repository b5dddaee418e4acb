// Checking the project's files for the configuration that external rules need.
#include "zarvek-lint/external_notices.hpp"

#include <fmt/format.h>

#include <ranges>

#include "platform/io/repository_tree.hpp"
#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/parse.hpp"
#include "zarvek-core/external_config.hpp"
#include "zarvek-core/rule_severity.hpp"

namespace zarvek_lint {

namespace {

using zarvek_core::ExternalConfigCheck;

// What became of reading the project file: its text, or why there is none.
struct ProjectFile {
  std::optional<platform::TreeFile> file;
  // When there is none: absent (also written to lie outside the root, or reached through a link
  // out of the root or into a `.git` folder), or there and unreadable for this reason (a named
  // pipe, a socket or a device, a file over the limit of a configuration, no permission).
  std::optional<std::string> unreadable;
};

ProjectFile read_project_file(const platform::RepositoryTree* root, std::string_view target) {
  const auto path = zarvek_core::config_target_path(target);
  if (!path || root == nullptr) return {};
  auto file = root->read(*path, platform::kSettingsFileLimit);
  if (file) return {std::move(*file), std::nullopt};
  const platform::TreeReadError& error = file.error();
  if (error.refused_link() || error.code == std::errc::no_such_file_or_directory ||
      error.code == std::errc::not_a_directory) {
    return {};
  }
  return {std::nullopt, error.code.message()};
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
std::optional<std::string> check_message(const platform::RepositoryTree* root, const ExternalConfigCheck& check) {
  const std::string subject = check.standard ? fmt::format("`{}` ({})", check.rule, *check.standard)
                                             : fmt::format("`{}`", check.rule);
  const std::string explain = fmt::format("`zarvek explain {}`", check.rule);
  const ProjectFile project_file = read_project_file(root, check.target);
  if (project_file.unreadable) {
    return fmt::format("{} cannot be read, so zarvek cannot find the configuration of {} that {} needs: {}",
                       check.target, check.tool, subject, *project_file.unreadable);
  }
  const auto& file = project_file.file;
  if (!file) {
    return fmt::format("{} does not exist, and {} needs it for {}: {} shows what goes in it", check.target, check.tool,
                       subject, explain);
  }
  const auto not_toml = [&](std::string_view problem) {
    return fmt::format("{} is not TOML, so zarvek cannot find the configuration of {} that {} needs: {}", check.target,
                       check.tool, subject, problem);
  };
  if (!platform::is_valid_utf8(file->bytes)) return not_toml("the content is not valid UTF-8");
  const auto table = parse_table(file->bytes);
  if (!table) {
    // a file reached through a link may be any file of the repository: nothing of it is told
    return not_toml(file->linked ? platform::reader::linked_file_problem(std::nullopt, "TOML file") : table.error());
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
  // The project's files are read below its root, whose links may lead anywhere in it but into
  // its `.git` folder; a root that does not open holds none of them.
  const auto root = platform::RepositoryTree::open(session.root, {{}, "the project root"});
  const platform::RepositoryTree* opened_root = root ? &*root : nullptr;
  for (const auto& entry : session.rules->entries) {
    if (!entry.active) continue;
    for (const auto& check : zarvek_core::external_config_checks(entry.rule)) {
      auto message = check_message(opened_root, check);
      if (!message) continue;
      notices.push_back(
          zarvek_core::file_level_diagnostic(shown_from_working_folder(session.frame.cwd_prefix, check.target),
                                             "external-config", severity, std::move(*message)));
    }
  }
  return notices;
}

}  // namespace zarvek_lint
