// `LintSession`: everything a lint run or the language server needs, built once from the lint
// options on the main thread: the lint engine with its rule objects and path callbacks, the
// configuration fingerprint, the project root, what extension runs need of the project, and
// the shared rule selection. Also the pieces that other commands use alone: the suppression
// context of a rule selection, the `extend-exclude` filters, the texts of the structural
// rules and the `--extra-rules` files.
//
// Ownership: the command that built the session owns it; the `ResolvedRules` is shared by
// reference counting between the session, its extension context and every callback, so it
// lives as long as its longest holder. Thread safety: never changed once built; the engine's
// callbacks may run on many threads at once and only read what they own.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/chained_error.hpp"
#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-core/lint_engine.hpp"
#include "zarvek-core/suppress/suppression_context.hpp"
#include "zarvek-lint/lint_args.hpp"
#include "zarvek-lint/path_frame.hpp"
#include "zarvek-norvel/compiled_rule.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_lint {

using SharedRules = std::shared_ptr<const zarvek_config::ResolvedRules>;

// What extension runs need of the project; the language server's extension host.
struct ExtensionContext {
  std::filesystem::path root;
  PathFrame frame;
  SharedRules rules;
  zarvek_project::ProjectCatalogs catalog_dirs;  // catalog name to folder
};

struct LintSession {
  zarvek_core::LintEngine engine;
  std::string fingerprint;  // the configuration fingerprint, part of the result-cache key
  std::filesystem::path root;
  ExtensionContext extensions;
  // The working folder's place in the project, which makes paths root-relative.
  PathFrame frame;
  SharedRules rules;
  bool io_error_active = false;
  bool norvel_enabled = true;  // false with `--no-norvel`
  bool has_extension_rules = false;
};

// `walked`: the paths that the run will walk or name (lint's PATHS, or "."), none for the
// language server.
std::expected<LintSession, platform::ChainedError> build_lint_session(
    const LintArgs& args, std::span<const std::filesystem::path> walked = {});

// The suppression context of a rule selection: every rule's names, the code prefixes of the
// project's catalogs, the judgment and extension rules, the `external` globs, and the
// severities of the two suppression reports when those rules are active.
zarvek_core::SuppressionContext prepare_suppressions(const SharedRules& rules);

// The `extend-exclude` filters: (path, is folder) -> excluded, and (path, is folder) -> excluded
// itself or through a folder above it; none when the list has no glob.
struct ExcludeFilters {
  std::function<bool(std::string_view path, bool is_folder)> excluded;
  std::function<bool(std::string_view path, bool is_folder)> excluded_with_parents;
};
std::optional<ExcludeFilters> rule_set_path_filters(SharedRules rules, PathFrame frame);

// The YAML text of one structural implementation of an active rule, with its rule's prefilter,
// and the rule and implementation it belongs to (which name its file).
struct NorvelSource {
  std::string_view text;
  std::optional<std::string_view> prefilter;
  const zarvek_catalog::Rule* rule = nullptr;
  const zarvek_catalog::Implementation* implementation = nullptr;
};
// One source per structural implementation with a loaded text, active entries in catalog order.
std::vector<NorvelSource> norvel_rule_sources(const std::vector<zarvek_config::RuleEntry>& entries);

// One "*.yml" file of the `--extra-rules` folder: its path (the folder as given, then the
// name) and its text.
struct ExtraRuleFile {
  std::filesystem::path path;
  std::string text;
  bool linked = false;  // the file is a symbolic link: a problem in it is told by its place alone
};

// The "*.yml" files of the folder, in the order of their names; empty without a folder. A file
// that is a symbolic link is read only when it leads into the repository that holds the folder
// (its git work tree, else the folder itself), outside its `.git`; one that leads nowhere is
// left out. Fails with the system's error alone, "stream did not contain valid UTF-8", or the
// refusal of a link.
std::expected<std::vector<ExtraRuleFile>, platform::ChainedError> list_extra_rule_files(
    const std::optional<std::filesystem::path>& folder);

// The compiled structural rules of a run: those of each norvel implementation of the active
// rules in catalog order (each carrying its rule's `prefilter` as a regular expression in place
// of the derived one), then those of each `--extra-rules` file. The first text that does not
// load fails the whole list with its loading error, named by its file as the working folder
// sees it: "invalid norvel rule `{rule}` in `{file}`" for a text of a catalog (a file of a
// project catalog found through `catalogs`), "invalid norvel rule in `{file}`" for an extra file.
std::expected<std::vector<zarvek_norvel::CompiledNorvelRule>, platform::ChainedError> load_run_norvel_rules(
    const std::vector<zarvek_config::RuleEntry>& entries, const zarvek_project::ProjectCatalogs& catalogs,
    const std::optional<std::filesystem::path>& extra_rules);

// "{}|{}|{}|{}": the configuration's debug text, the active rule ids joined by ",", the code
// directories' debug text and the texts of the project's catalogs.
std::string configuration_fingerprint(const zarvek_project::Project& project);

}  // namespace zarvek_lint
