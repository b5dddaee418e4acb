// Construction, display and debug text of configuration errors.
#include "zarvek-config/config_error.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/debug_text.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/key_path_place.hpp"
#include "zarvek-config/toml_error_text.hpp"

namespace zarvek_config {

std::string ConfigIssue::debug() const {
  const auto path = [](const std::filesystem::path& p) {
    return platform::debug_text(platform::utf8_lossy(p.native()));
  };
  return platform::debug_record("ConfigIssue", {{"file", platform::debug_optional(file, path)},
                                                {"location", platform::debug_text(location)},
                                                {"message", platform::debug_text(message)}});
}

std::string ConfigError::display() const { return display_config_error(*this); }

std::string ConfigError::debug() const {
  return platform::debug_record(
      "ConfigError", {{"issues", platform::debug_list(issues, [](const ConfigIssue& i) { return i.debug(); })}});
}

ConfigError config_error_at(std::string location, std::string message) {
  return ConfigError{{ConfigIssue{std::nullopt, std::move(location), std::move(message)}}};
}

ConfigError config_error_from_toml(const platform::ReadError& error, std::optional<std::string_view> source,
                                   ErrorDetail detail) {
  if (detail == ErrorDetail::PositionOnly) return config_error_at("", toml_error_place_text(error));
  return config_error_at("", toml_error_text(error, source));
}

ConfigError placed_in_linked_file(ConfigError error, const std::filesystem::path& file,
                                  const platform::toml::TomlTable& file_table, const platform::toml::TomlTable& table) {
  for (auto& issue : error.issues) {
    if (issue.file) continue;
    const auto place = platform::toml::key_path_place(file_table, issue.location);
    // a value that a setting put in its place is the command line's, not the file's
    if (!place || platform::toml::key_path_place(table, issue.location) != place) continue;
    issue = ConfigIssue{file, "", platform::reader::place_only(place, kLinkedConfigSentence)};
  }
  return error;
}

std::string display_config_issue(const ConfigIssue& issue) {
  std::string out;
  if (issue.file) out += platform::reader::shown_path(*issue.file) + ": ";
  if (!issue.location.empty()) out += platform::reader::one_line(issue.location) + ": ";
  out += issue.message;
  return out;
}

std::string display_config_error(const ConfigError& error) {
  std::string out;
  for (std::size_t i = 0; i < error.issues.size(); ++i) {
    if (i > 0) out += '\n';
    out += display_config_issue(error.issues[i]);
  }
  return out;
}

ConfigError with_file(ConfigError error, const std::filesystem::path& file) {
  for (auto& issue : error.issues) {
    if (!issue.file) issue.file = file;
  }
  return error;
}

}  // namespace zarvek_config
