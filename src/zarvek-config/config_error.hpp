// The configuration's problems and failures: `ConfigIssue` (file, key path or option name,
// message) and `ConfigError` (every issue of one failed operation), with their display.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_error.hpp"
#include "platform/toml/value.hpp"

namespace zarvek_config {

struct ConfigIssue {
  // The configuration file, or for the discovery's conflict the folder; absent for problems
  // of settings, selectors, validation and resolution.
  std::optional<std::filesystem::path> file;
  // A key path ("rules.ZV001", "overrides[0].files"), an option name ("--config"), or empty.
  std::string location;
  // One sentence, shown on one line.
  std::string message;
  // The lines below the sentence that show where a TOML reading error lies (the offending line
  // of the file with a caret under the place, or the key path), each shown on a line of its own.
  std::vector<std::string> excerpt = {};

  friend bool operator==(const ConfigIssue&, const ConfigIssue&) = default;

  // ConfigIssue { file: Some("…"), location: "…", message: "…", excerpt: ["…", …] }
  std::string debug() const;
};

struct ConfigError {
  std::vector<ConfigIssue> issues;  // in the order found; never empty when made here

  friend bool operator==(const ConfigError&, const ConfigError&) = default;

  // The display of every issue, one per line (its excerpt on lines of its own below it).
  std::vector<std::string> display_lines() const;
  // Those lines joined by "\n".
  std::string display() const;
  // ConfigError { issues: [ConfigIssue { … }, …] }
  std::string debug() const;
};

// A failure of one issue with no file.
ConfigError config_error_at(std::string location, std::string message);
// The same with the lines of a TOML reading error (toml_error_text.hpp): the sentence, then the
// excerpt.
ConfigError config_error_at(std::string location, std::vector<std::string> lines);

// How much of a configuration file's text a reading error shows.
enum class ErrorDetail {
  Full,  // the position, the reader's message and the offending line
  // The position alone: the file was reached through a symbolic link, so it may be any file of
  // the work tree (one a build step wrote, holding a token), whose text stays out of messages.
  PositionOnly,
};

// A failure of one issue with no file and no location whose message is the TOML reader's
// text of `error` (see toml_error_text.hpp); `source` is the text that was read, when the
// error came from a document rather than from a table built in memory.
ConfigError config_error_from_toml(const platform::ReadError& error, std::optional<std::string_view> source,
                                   ErrorDetail detail = ErrorDetail::Full);

// The error of a configuration whose file was reached through a symbolic link, and so may be any
// file of the work tree: each issue about one of the file's own values (an issue without a file
// whose location names a value of `file_table`, the file's table before the `--config` settings
// were merged, that `table`, the table in force, still holds there) is told by the file and that
// value's place alone, as a reading error of that file is. The other issues (about a setting
// of the command line) stay as they are.
ConfigError placed_in_linked_file(ConfigError error, const std::filesystem::path& file,
                                  const platform::toml::TomlTable& file_table, const platform::toml::TomlTable& table);

// "{file}: {location}: {message}", leaving out the file part when it is absent and the
// location part when it is empty, then the lines of the excerpt; the path and the location are
// shown with their controls escaped (a key path holds the keys of the file as written), the
// message as it was made.
std::vector<std::string> config_issue_lines(const ConfigIssue& issue);

// Gives every issue that has no file the path `file`.
ConfigError with_file(ConfigError error, const std::filesystem::path& file);

}  // namespace zarvek_config
