// `PathGlobs`: one compiled glob list of the configuration or the catalog (`extend-exclude`,
// `extend-include`, `external`, a rule's `files` and ignore globs, an override's `files`), a
// gitignore-style list over root-relative, "/"-separated, case-sensitive paths, with the
// literal leading folders of its anchored globs. Compiling ties faults to a configuration key
// or a rule. A `PathGlobs` is built once and then only read; copies share the compiled list,
// and any number of threads may match against it at once.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glob/ignore_list.hpp"
#include "zarvek-catalog/rule.hpp"
#include "zarvek-config/config_error.hpp"

namespace zarvek_config {

// One glob that compilation refused: its position in the list (0 for a fault of the whole
// list) and the matcher's text.
struct GlobFault {
  std::uint64_t index = 0;
  std::string message;

  friend bool operator==(const GlobFault&, const GlobFault&) = default;
};

class PathGlobs {
 public:
  // A list without globs: it matches nothing and reaches no folder.
  PathGlobs();

  // Whether the list was compiled from no glob at all.
  bool empty() const { return glob_count_ == 0; }

  // The verdict of the last glob that matches the path itself (a glob ending in "/" only when
  // `is_dir`); `matches` is true when that glob is a plain one.
  platform::glob::Verdict verdict(std::string_view path, bool is_dir) const;
  bool matches(std::string_view path, bool is_dir) const;
  // The verdict of the path itself (a folder when `is_dir`) or, when no glob matches it, of the
  // nearest folder above it that some glob matches; `matches_with_parents` is true when that
  // verdict is a plain glob's.
  platform::glob::Verdict verdict_with_parents(std::string_view path, bool is_dir = false) const;
  bool matches_with_parents(std::string_view path, bool is_dir = false) const;
  // Whether the folder lies on the way to, at or below the literal folders of some anchored
  // glob, or some glob can match at any depth.
  bool reaches_anchored_glob(std::string_view folder) const;

  // One entry per glob that is neither a comment nor a negation, in list order (see
  // anchored_glob_components).
  const std::vector<std::vector<std::string>>& anchored() const { return anchored_; }

 private:
  friend std::expected<PathGlobs, std::vector<GlobFault>> compile_path_globs(std::span<const std::string> globs);
  PathGlobs(std::shared_ptr<const platform::glob::IgnoreList> matcher, std::size_t glob_count,
            std::vector<std::vector<std::string>> anchored);

  std::shared_ptr<const platform::glob::IgnoreList> matcher_;
  std::size_t glob_count_ = 0;
  std::vector<std::vector<std::string>> anchored_;
};

// The matcher's text for a glob that it refuses as a line, or none.
std::optional<std::string> check_glob(std::string_view glob);

// The compiled list, or every glob's fault (the list is then not built).
std::expected<PathGlobs, std::vector<GlobFault>> compile_path_globs(std::span<const std::string> globs);

// As compile_path_globs; faults become one issue located at `key`, their texts joined by "; ".
std::expected<PathGlobs, ConfigError> compile_config_globs(std::span<const std::string> globs, std::string_view key);

// As compile_path_globs; faults become one issue located "rule {id}" with the message
// "invalid `{key}` pattern: {texts joined by "; "}".
std::expected<PathGlobs, ConfigError> compile_rule_globs(std::span<const std::string> globs,
                                                         const zarvek_catalog::Rule& rule, std::string_view key);

// For each glob that is not blank, a comment or a negation (after trimming white space): the
// folder names before its first component holding "*", "?", "[", "{" or "\", leading and one
// trailing "/" dropped; empty for a glob without "/" inside, which can match at any depth.
std::vector<std::vector<std::string>> anchored_glob_components(std::span<const std::string> globs);

// Free form of PathGlobs::reaches_anchored_glob.
bool reaches_anchored_glob(const PathGlobs& globs, std::string_view folder);

}  // namespace zarvek_config
