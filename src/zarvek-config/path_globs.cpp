// Compiling glob lists with faults tied to keys and rules, and the anchored folders of a list.
#include "zarvek-config/path_globs.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/text/utf8.hpp"

namespace zarvek_config {

namespace {

using platform::glob::IgnoreList;
using platform::glob::Verdict;

// Puts the separator between messages only, so a single fault reads as its plain message and two
// read as "first; second".
std::string joined_messages(const std::vector<GlobFault>& faults) {
  std::string out;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    if (i > 0) out += "; ";
    out += faults[i].message;
  }
  return out;
}

std::shared_ptr<const IgnoreList> empty_matcher() {
  auto list = IgnoreList::Builder().build();
  return std::make_shared<const IgnoreList>(std::move(*list));
}

// Always returns at least one part: an empty text gives one empty part, and `a/` gives `a` and an
// empty one. The parts are views into `text`, so they must not outlive its characters.
std::vector<std::string_view> split_at_slashes(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = text.find('/');
    parts.push_back(text.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    text.remove_prefix(slash + 1);
  }
}

}  // namespace

// A default object still gets a matcher, since the verdict methods dereference `matcher_` without
// testing it.
PathGlobs::PathGlobs() : matcher_(empty_matcher()) {}

PathGlobs::PathGlobs(std::shared_ptr<const IgnoreList> matcher, std::size_t glob_count,
                     std::vector<std::vector<std::string>> anchored)
    : matcher_(std::move(matcher)), glob_count_(glob_count), anchored_(std::move(anchored)) {}

Verdict PathGlobs::verdict(std::string_view path, bool is_dir) const { return matcher_->verdict(path, is_dir); }

// Any verdict other than `Matched` counts as no match; callers that must tell those apart use
// `verdict`.
bool PathGlobs::matches(std::string_view path, bool is_dir) const { return verdict(path, is_dir) == Verdict::Matched; }

Verdict PathGlobs::verdict_with_parents(std::string_view path, bool is_dir) const {
  return matcher_->verdict_with_parents(path, is_dir);
}

bool PathGlobs::matches_with_parents(std::string_view path, bool is_dir) const {
  return verdict_with_parents(path, is_dir) == Verdict::Matched;
}

// Compares the folder with the literal leading folders of each glob, over the length of the
// shorter one. For the entry `src/gen`, the folder `src` is reached because it lies above it and
// `src/gen/x` because it lies below, while `lib` is not.
bool PathGlobs::reaches_anchored_glob(std::string_view folder) const {
  if (anchored_.empty()) return false;
  const std::vector<std::string_view> components = split_at_slashes(folder);
  for (const auto& entry : anchored_) {
    const std::size_t shared = std::min(entry.size(), components.size());
    // `shared` keeps `std::equal` within both sequences. An empty entry shares nothing and
    // compares equal, so a glob without a literal anchor reaches any folder.
    if (std::equal(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(shared), components.begin())) {
      return true;
    }
  }
  return false;
}

// Adds the glob to a throwaway builder that is never built, so it finds the faults of a single
// line and not those that `build` reports.
std::optional<std::string> check_glob(std::string_view glob) {
  IgnoreList::Builder builder;
  auto added = builder.add_line(glob);
  if (!added) return std::move(added.error().message);
  return std::nullopt;
}

std::expected<PathGlobs, std::vector<GlobFault>> compile_path_globs(std::span<const std::string> globs) {
  IgnoreList::Builder builder;
  std::vector<GlobFault> faults;
  // Goes on past a refused glob so that the caller gets the faults of the whole list, each with
  // its index.
  for (std::size_t i = 0; i < globs.size(); ++i) {
    auto added = builder.add_line(globs[i]);
    if (!added) faults.push_back({i, std::move(added.error().message)});
  }
  if (!faults.empty()) return std::unexpected(std::move(faults));
  auto list = std::move(builder).build();
  // A failure of the build as a whole is not tied to one glob; it is reported under index 0.
  if (!list) return std::unexpected(std::vector<GlobFault>{{0, std::move(list.error().message)}});
  // The count is that of the written list, including entries that `anchored_glob_components`
  // skips.
  return PathGlobs(std::make_shared<const IgnoreList>(std::move(*list)), globs.size(), anchored_glob_components(globs));
}

std::expected<PathGlobs, ConfigError> compile_config_globs(std::span<const std::string> globs, std::string_view key) {
  auto compiled = compile_path_globs(globs);
  if (!compiled) return std::unexpected(config_error_at(std::string(key), joined_messages(compiled.error())));
  return std::move(*compiled);
}

// Unlike `compile_config_globs`, the error is located at the rule, and the key moves into the
// message, as in "invalid `ignores` pattern: ...".
std::expected<PathGlobs, ConfigError> compile_rule_globs(std::span<const std::string> globs,
                                                         const zarvek_catalog::Rule& rule, std::string_view key) {
  auto compiled = compile_path_globs(globs);
  if (!compiled) {
    return std::unexpected(
        config_error_at(fmt::format("rule {}", rule.id),
                        fmt::format("invalid `{}` pattern: {}", key, joined_messages(compiled.error()))));
  }
  return std::move(*compiled);
}

std::vector<std::vector<std::string>> anchored_glob_components(std::span<const std::string> globs) {
  std::vector<std::vector<std::string>> entries;
  for (const std::string& written : globs) {
    std::string_view glob = platform::trim_white_space(written);
    // Blank lines, comments and negated globs select no files themselves, so they get no entry.
    if (glob.empty() || glob.starts_with('#') || glob.starts_with('!')) continue;
    // Must come before the search for a slash: `build/` has no other slash and so counts as
    // unanchored.
    if (glob.ends_with('/')) glob.remove_suffix(1);
    // The entry is added before the next test, so an unanchored glob leaves an empty one, which
    // stands for any folder.
    std::vector<std::string>& entry = entries.emplace_back();
    if (glob.find('/') == std::string_view::npos) continue;
    // Without this, `/src/a` would begin with an empty component and match no folder written from
    // the root.
    if (glob.starts_with('/')) glob.remove_prefix(1);
    for (const std::string_view component : split_at_slashes(glob)) {
      if (component.find_first_of("*?[{\\") != std::string_view::npos) break;
      entry.emplace_back(component);
    }
  }
  return entries;
}

bool reaches_anchored_glob(const PathGlobs& globs, std::string_view folder) {
  return globs.reaches_anchored_glob(folder);
}

}  // namespace zarvek_config
