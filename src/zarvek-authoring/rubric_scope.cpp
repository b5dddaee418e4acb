// Folding the files a rule applies to into globs, folder by folder.
#include "zarvek-authoring/rubric_scope.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-core/paths.hpp"

namespace zarvek_authoring {

namespace {

// An empty list means the same as "*", so callers need one test; rubric_rule_scope then gathers no
// extensions and whole folders become "{prefix}**".
bool names_every_language(std::span<const std::string_view> languages) {
  return languages.empty() || std::find(languages.begin(), languages.end(), "*") != languages.end();
}

}  // namespace

void rubric_scope_globs(std::string_view prefix, std::span<const std::string> files, const std::set<std::string>& keep,
                        std::span<const std::string_view> extensions, std::vector<std::string>& out) {
  // The prefix is empty or ends in "/", so a plain text comparison keeps "src/" from matching
  // "src2/a.py".
  std::vector<const std::string*> under;
  for (const std::string& file : files) {
    if (std::string_view(file).starts_with(prefix)) under.push_back(&file);
  }
  const auto kept = [&](const std::string* file) { return keep.contains(*file); };
  // Has to come before the all_of test, which holds for an empty list and would emit a glob for a
  // folder without candidates.
  if (under.empty() || std::none_of(under.begin(), under.end(), kept)) return;
  if (std::all_of(under.begin(), under.end(), kept)) {
    for (const std::string_view extension : extensions) out.push_back(fmt::format("{}**/*.{}", prefix, extension));
    if (extensions.empty()) out.push_back(fmt::format("{}**", prefix));
    return;
  }
  // A set, since many files share a sub-folder and each must be descended into once. With prefix
  // "a/", the file "a/b/c.py" leaves "b/c.py" and adds "a/b/"; every recursion lengthens the
  // prefix, so it ends.
  std::set<std::string> folders;
  for (const std::string* file : under) {
    const std::string_view rest = std::string_view(*file).substr(prefix.size());
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
      folders.insert(fmt::format("{}{}/", prefix, rest.substr(0, slash)));
    } else if (kept(file)) {
      out.push_back(*file);
    }
  }
  for (const std::string& folder : folders) rubric_scope_globs(folder, files, keep, extensions, out);
}

bool rubric_rule_covers(const zarvek_catalog::Rule& rule, std::optional<std::string_view> language) {
  const auto languages = zarvek_catalog::rule_languages(rule);
  if (names_every_language(languages)) return true;
  // A file of no known language is left to the rules that cover every language.
  return language && std::find(languages.begin(), languages.end(), *language) != languages.end();
}

std::vector<std::string> rubric_rule_scope(const zarvek_catalog::Rule& rule, std::span<const std::string> files,
                                           const std::set<std::string>& applicable) {
  std::vector<std::string> candidates;
  // Files of other languages are dropped first, so that one lying beside the kept files does not
  // stop their folder from folding into a glob.
  for (const std::string& file : files) {
    if (rubric_rule_covers(rule, zarvek_core::language_of_path(file))) candidates.push_back(file);
  }
  std::vector<std::string_view> extensions;
  const auto languages = zarvek_catalog::rule_languages(rule);
  if (!names_every_language(languages)) {
    for (const std::string_view language : languages) {
      for (const auto& row : zarvek_core::language_table()) {
        if (row.language == language) extensions.insert(extensions.end(), row.extensions.begin(), row.extensions.end());
      }
    }
  }
  std::vector<std::string> scope;
  // With nothing applicable the scope stays empty, and export_rubric leaves the rule out.
  rubric_scope_globs("", candidates, applicable, extensions, scope);
  return scope;
}

}  // namespace zarvek_authoring
