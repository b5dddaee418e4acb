// Checking, loading and merging the catalogs of a project.
#include "zarvek-catalog/project_catalogs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>

#include "platform/reader/messages.hpp"
#include "platform/toml/parse.hpp"
#include "platform/toml/record.hpp"
#include "zarvek-catalog/catalog_loading.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::one_line;

// catalog.toml: the code that the catalog's rule codes start with.
struct CatalogToml {
  std::string code;
};

const platform::reader::RecordShape<CatalogToml, platform::toml::TomlValue>& catalog_toml_shape() {
  static const platform::reader::RecordShape<CatalogToml, platform::toml::TomlValue> shape{
      "a map",
      {{"code", platform::reader::field(&CatalogToml::code, platform::toml::read_toml_string),
        platform::reader::Presence::Required}}};
  return shape;
}

// One catalog's files: its catalog.toml apart, the others with paths within the catalog.
struct CatalogGroup {
  // Points into the caller's `files`, so it is valid no longer than they are. Null means that the
  // folder has no catalog.toml.
  const CatalogFile* catalog_toml = nullptr;
  // Copies, because their paths lose the folder name that the caller's files still carry.
  std::vector<CatalogFile> files;
};

// `group` points into the map of groups in `add_project_catalogs`, so that map must outlive the
// accepted catalogs and stay unchanged meanwhile.
struct AcceptedCatalog {
  std::string name;
  std::string code;
  const CatalogGroup* group;
};

// Fails on text that is not TOML and on a root that does not fit the shape, both times with an
// error whose position the caller passes on. The code comes back as written; `load_catalog_toml`
// checks its letters.
std::expected<std::string, platform::ReadError> read_catalog_code(std::string_view text) {
  const auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(root.error());
  auto catalog = platform::reader::read_record(*root, catalog_toml_shape());
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  return std::move(catalog->code);
}

std::map<std::string, CatalogGroup> group_by_catalog(std::span<const CatalogFile> files,
                                                     std::vector<CatalogIssue>& issues) {
  std::map<std::string, CatalogGroup> groups;
  for (const CatalogFile& file : files) {
    // The first slash ends the catalog name: "acme/naming/rule.toml" goes to the group "acme" as
    // "naming/rule.toml".
    const std::size_t slash = file.path.find('/');
    if (slash == std::string::npos) {
      issues.push_back({file.path, "unexpected file: the catalogs of a project are folders, `<catalog>/catalog.toml`"});
      continue;
    }
    // The first file of a folder creates its group, so a folder without catalog.toml still reaches
    // `load_catalog_toml` and is reported there.
    CatalogGroup& group = groups[file.path.substr(0, slash)];
    std::string rest = file.path.substr(slash + 1);
    // Matches directly under the catalog folder: "acme/naming/catalog.toml" has the rest
    // "naming/catalog.toml" and is kept with the ordinary files.
    if (rest == "catalog.toml") {
      group.catalog_toml = &file;
    } else {
      group.files.push_back(CatalogFile{std::move(rest), file.text, file.linked});
    }
  }
  return groups;
}

// Codes of accepted catalogs that are a text prefix of another's, or equal to an earlier one's.
void check_catalog_codes(const std::vector<AcceptedCatalog>& catalogs, std::vector<CatalogIssue>& issues) {
  // Visits both orders of a pair, so a prefix is found whichever catalog comes first. With "AB"
  // for `acme` and "ABC" for `beta`, the issue goes to acme/catalog.toml, the shorter code. With
  // "AB" for both, `a.name > b.name` holds in one of the two orders, so the pair gives one issue,
  // at beta/catalog.toml.
  for (const auto& a : catalogs) {
    for (const auto& b : catalogs) {
      // Names come from the keys of a map and are unique, so this skips just the comparison of a
      // catalog with itself.
      if (a.name == b.name) continue;
      const std::string path = a.name + "/catalog.toml";
      if (a.code.size() < b.code.size() && b.code.starts_with(a.code)) {
        issues.push_back({path, fmt::format("code `{}` is a text prefix of `{}`, the code of the catalog `{}`: "
                                            "selecting `{}…` would be ambiguous",
                                            one_line(a.code), one_line(b.code), one_line(b.name), one_line(a.code))});
      } else if (a.code == b.code && a.name > b.name) {
        issues.push_back({path, fmt::format("code `{}` is already the code of the catalog `{}`", one_line(a.code),
                                            one_line(b.name))});
      }
    }
  }
}

// The names of a loaded project catalog that the merged catalog already holds: an id or a code
// would silently re-point an earlier alias, an alias an earlier id, code or alias.
void check_names_against_merged(const Catalog& merged, std::string_view catalog_name, const LoadedCatalog& loaded,
                                std::vector<CatalogIssue>& issues) {
  // Must run before `loaded` is merged, since it compares with the names of the catalogs merged so
  // far. For two project catalogs that share an id, the issue is therefore placed in the one later
  // in name order.
  for (const auto& [path, rule] : loaded.rules) {
    const std::string issue_path = fmt::format("{}/{}", catalog_name, path);
    const auto check = [&](std::string_view what, const std::string& name) {
      if (merged.name_index.contains(name)) {
        issues.push_back({issue_path, fmt::format("{} `{}` collides with the id, the code or an alias of another rule",
                                                  what, one_line(name))});
      }
    };
    check("id", rule.id);
    check("code", rule.code);
    for (const auto& alias : rule.aliases) check("alias", alias);
  }
}

void check_extends(const Catalog& merged, std::string_view catalog_name, const LoadedCatalog& loaded,
                   std::vector<CatalogIssue>& issues) {
  for (const Family& family : loaded.families) {
    if (!family.extends) continue;
    // A family without `catalog` is a built-in one. `merged` may already hold families of earlier
    // project catalogs, and the test on `catalog` keeps those from being accepted as a target of
    // `extends`.
    const bool builtin = std::any_of(merged.families.begin(), merged.families.end(),
                                     [&](const Family& f) { return !f.catalog && f.name == *family.extends; });
    if (!builtin) {
      issues.push_back({fmt::format("{}/{}/family.toml", catalog_name, family.name),
                        fmt::format("`extends` names `{}`, which is not a family of the built-in catalog",
                                    one_line(*family.extends))});
    }
  }
}

}  // namespace

// The checks run from the folder name to the code, and the first that fails returns, so later ones
// can rely on earlier ones: the text is read after the null check, and the code is compared once
// it is known to be letters.
std::optional<std::string> load_catalog_toml(std::string_view name, const CatalogFile* catalog_toml,
                                             std::span<const std::string> builtin_family_names,
                                             std::vector<CatalogIssue>& issues) {
  const auto refuse = [&](std::string path, std::string message) {
    issues.push_back({std::move(path), std::move(message)});
    return std::nullopt;
  };
  if (!is_kebab_case(name))
    return refuse(std::string(name), fmt::format("folder `{}` must be a kebab-case catalog name", one_line(name)));
  if (std::find(builtin_family_names.begin(), builtin_family_names.end(), name) != builtin_family_names.end()) {
    return refuse(
        std::string(name),
        fmt::format("folder `{}` has the name of a family of the built-in catalog: name the catalog another way",
                    one_line(name)));
  }
  const std::string path = fmt::format("{}/catalog.toml", name);
  if (catalog_toml == nullptr) return refuse(path, "a catalog needs a catalog.toml with its `code`");
  auto code = read_catalog_code(catalog_toml->text);
  // Does not go through `refuse`, which takes no position: this error knows its place in the text,
  // and the issue should keep it.
  if (!code) {
    issues.push_back({path, std::move(code.error().message), code.error().position});
    return std::nullopt;
  }
  // Emptiness needs its own test because `all_of` is true for an empty range.
  if (code->empty() || !std::all_of(code->begin(), code->end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return refuse(path, fmt::format("code `{}` must be one or more letters A-Z (a digit or a separator breaks `noqa` "
                                    "parsing)",
                                    one_line(*code)));
  }
  // Tests both directions. If the built-in code were "XY", then "X", "XY" and "XYZ" would be
  // refused and "XZ" accepted.
  if (code->starts_with(BUILTIN_CATALOG_CODE) || BUILTIN_CATALOG_CODE.starts_with(*code)) {
    return refuse(path, fmt::format("code `{}` is reserved: `{}` is the code of the built-in catalog, and no other "
                                    "code starts with it or is a prefix of it",
                                    one_line(*code), BUILTIN_CATALOG_CODE));
  }
  return std::move(*code);
}

// Works in two stages. The first groups, checks and loads the catalogs and gathers the issues of
// all of them; the second merges them one after another. Issues at the end of either stage end the
// call with an error, so a partly merged catalog is not returned.
std::expected<Catalog, CatalogError> add_project_catalogs(const Catalog& builtin, std::span<const CatalogFile> files) {
  std::vector<CatalogIssue> issues;
  // The map sorts by folder name, which fixes the order of loading, of merging and of the issues.
  const std::map<std::string, CatalogGroup> groups = group_by_catalog(files, issues);
  std::vector<std::string> builtin_family_names;
  for (const Family& family : builtin.families) {
    if (!family.catalog) builtin_family_names.push_back(family.name);
  }
  std::vector<AcceptedCatalog> accepted;
  for (const auto& [name, group] : groups) {
    if (auto code = load_catalog_toml(name, group.catalog_toml, builtin_family_names, issues)) {
      accepted.push_back(AcceptedCatalog{name, std::move(*code), &group});
    }
  }
  // Compares accepted catalogs alone, so one already refused for its name or code causes no
  // further issues about codes.
  check_catalog_codes(accepted, issues);
  std::vector<std::pair<std::string, LoadedCatalog>> loaded;
  for (const auto& catalog : accepted) {
    // A list of its own, because the loader reports paths within the catalog: "naming/rule.toml"
    // becomes "acme/naming/rule.toml" below, in line with the paths in `files`.
    std::vector<CatalogIssue> catalog_issues;
    LoadedCatalog one = load_catalog_files(catalog.group->files, CatalogContext{catalog.name, catalog.code},
                                           builtin.rules, catalog_issues);
    for (auto& issue : catalog_issues) {
      issues.push_back({fmt::format("{}/{}", catalog.name, issue.path), std::move(issue.message), issue.position});
    }
    loaded.emplace_back(catalog.name, std::move(one));
  }
  // Past this point `issues` is empty, so what the merge loop finds can be told by the same list.
  if (!issues.empty()) return std::unexpected(CatalogError{placed_in_linked_files(std::move(issues), files)});

  // A copy, so `builtin` stays as it was, whether the merge succeeds or not.
  Catalog merged = builtin;
  for (auto& [name, catalog] : loaded) {
    // Both checks come before the merge, which moves `catalog` away. An issue does not stop the
    // loop, so later catalogs are still checked, against a `merged` that holds the one with the
    // issue too.
    check_names_against_merged(merged, name, catalog, issues);
    check_extends(merged, name, catalog, issues);
    merge_loaded_catalog(merged, std::move(catalog));
  }
  if (!issues.empty()) return std::unexpected(CatalogError{placed_in_linked_files(std::move(issues), files)});
  return merged;
}

std::vector<std::string> family_name_clash_warnings(const Catalog& catalog) {
  std::vector<std::string> warnings;
  for (const Family& family : catalog.families) {
    // Built-in families are not judged, and `extends` shows that the shared name is intended.
    if (!family.catalog || family.extends) continue;
    // Compares with built-in families alone: two project catalogs that both have a family `naming`
    // give no warning unless the built-in catalog has one too.
    const bool clashes = std::any_of(catalog.families.begin(), catalog.families.end(),
                                     [&](const Family& f) { return !f.catalog && f.name == family.name; });
    if (clashes) {
      warnings.push_back(fmt::format(
          "the family `{}` of the catalog `{}` has the name of a family of the built-in catalog: add `extends = "
          "\"{}\"` to `{}/{}/family.toml` to extend that family on purpose, or give it another name",
          one_line(family.name), one_line(*family.catalog), one_line(family.name), one_line(*family.catalog),
          one_line(family.name)));
    }
  }
  return warnings;
}

}  // namespace zarvek_catalog
