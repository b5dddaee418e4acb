// Construction, display and debug text of configuration errors.
#include "zarvek-config/config_error.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/debug_text.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/lines.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/key_path_place.hpp"
#include "zarvek-config/toml_error_text.hpp"

namespace zarvek_config {

using platform::joined_lines;

std::string ConfigIssue::debug() const {
  // The native path may hold bytes that are not UTF-8, so it goes through the lossy conversion
  // before it is escaped as debug text; the other fields are already plain strings.
  const auto path = [](const std::filesystem::path& p) {
    return platform::debug_text(platform::utf8_lossy(p.native()));
  };
  return platform::debug_record("ConfigIssue", {{"file", platform::debug_optional(file, path)},
                                                {"location", platform::debug_text(location)},
                                                {"message", platform::debug_text(message)},
                                                {"excerpt", platform::debug_list(excerpt, [](const std::string& line) {
                                                   return platform::debug_text(line);
                                                 })}});
}

std::vector<std::string> ConfigError::display_lines() const {
  std::vector<std::string> lines;
  for (const ConfigIssue& issue : issues) {
    auto shown = config_issue_lines(issue);
    // The lines come from a temporary vector, so they are moved rather than copied. Issues keep
    // their order, and each one's excerpt stays directly below its own sentence.
    lines.insert(lines.end(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
  }
  return lines;
}

std::string ConfigError::display() const { return joined_lines(display_lines()); }

std::string ConfigError::debug() const {
  return platform::debug_record(
      "ConfigError", {{"issues", platform::debug_list(issues, [](const ConfigIssue& i) { return i.debug(); })}});
}

ConfigError config_error_at(std::string location, std::string message) {
  return ConfigError{{ConfigIssue{std::nullopt, std::move(location), std::move(message)}}};
}

ConfigError config_error_at(std::string location, std::vector<std::string> lines) {
  // Calling front() on an empty vector is undefined, so an empty list first gets one empty line
  // and yields an issue with an empty message.
  if (lines.empty()) lines.emplace_back();
  std::string sentence = std::move(lines.front());
  // The first line is already in the message and must not appear again in the excerpt: {"a", "b",
  // "c"} gives message "a" and excerpt {"b", "c"}.
  lines.erase(lines.begin());
  return ConfigError{{ConfigIssue{std::nullopt, std::move(location), std::move(sentence), std::move(lines)}}};
}

ConfigError config_error_from_toml(const platform::ReadError& error, std::optional<std::string_view> source,
                                   ErrorDetail detail) {
  // The source is not even handed on here, so the resulting message is built without the text of
  // the file.
  if (detail == ErrorDetail::PositionOnly) return config_error_at("", toml_error_place_text(error));
  return config_error_at("", toml_error_text(error, source));
}

ConfigError placed_in_linked_file(ConfigError error, const std::filesystem::path& file,
                                  const platform::toml::TomlTable& file_table, const platform::toml::TomlTable& table) {
  for (auto& issue : error.issues) {
    // Only issues without a file are examined, so this must run before with_file. After it every
    // issue has a file and would pass through here with its text intact.
    if (issue.file) continue;
    const auto place = platform::toml::key_path_place(file_table, issue.location);
    // a value that a setting put in its place is the command line's, not the file's
    if (!place || platform::toml::key_path_place(table, issue.location) != place) continue;
    // The whole issue is replaced, not just its message: the old location and excerpt could repeat
    // keys or values of the linked file, so neither is carried over.
    issue = ConfigIssue{file, "", platform::reader::place_only(place, kLinkedConfigSentence)};
  }
  return error;
}

std::vector<std::string> config_issue_lines(const ConfigIssue& issue) {
  // With file a.toml, location rules.ZV001 and message "bad" the first line is "a.toml:
  // rules.ZV001: bad"; with neither file nor location it is just "bad".
  std::string first;
  if (issue.file) first += platform::reader::shown_path(*issue.file) + ": ";
  if (!issue.location.empty()) first += platform::reader::one_line(issue.location) + ": ";
  first += issue.message;
  std::vector<std::string> lines{std::move(first)};
  lines.insert(lines.end(), issue.excerpt.begin(), issue.excerpt.end());
  return lines;
}


ConfigError with_file(ConfigError error, const std::filesystem::path& file) {
  for (auto& issue : error.issues) {
    // A file set earlier is kept, so wrapping an error twice leaves the innermost path in place.
    if (!issue.file) issue.file = file;
  }
  return error;
}

}  // namespace zarvek_config
