// The structural rules of a run: the texts of the norvel implementations of the active rules
// with their prefilters and of the "*.yml" files of the `--extra-rules` folder, and their
// loading into compiled rules.
#include <algorithm>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "platform/io/repository_tree.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-lint/lint_session.hpp"
#include "zarvek-norvel/rule_loading.hpp"

namespace zarvek_lint {

namespace {

// The name has a "." that is not its first character, and exactly "yml" after its last one.
bool has_yml_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "yml") == 0;
}

// A path as the working folder sees it, escaped as a message shows it.
std::string shown_from_working_folder(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return platform::reader::one_line(zarvek_core::display_path(error ? std::string() : cwd.native(), path.native()));
}

// Where the text of a catalog's structural implementation comes from, for its errors: its file
// in the rule's folder of a project catalog, or the same place in the built-in catalog.
std::string source_file(const NorvelSource& source, const zarvek_project::ProjectCatalogs& catalogs) {
  const zarvek_catalog::Rule& rule = *source.rule;
  const std::string file = source.implementation->file.value_or("");
  if (const auto folder = zarvek_project::project_rule_folder(catalogs, rule)) {
    return fmt::format("`{}`", shown_from_working_folder(*folder / file));
  }
  return fmt::format("`{}/{}/{}` of the built-in catalog", rule.family.value_or(""), rule.id,
                     platform::reader::one_line(file));
}

// The loader's error with the file it was loading (and the rule, where known) in front of its
// text: in place of its bare "invalid norvel rule", or around an error that lacks it. The error
// of a file reached through a symbolic link, which may be any file of the repository, shows its
// place but none of its text.
platform::ChainedError named_load_error(const zarvek_norvel::RuleTextError& error, std::string where, bool linked) {
  if (linked) {
    return platform::ChainedError(platform::reader::linked_file_problem(error.place, "rule document"))
        .wrap(std::move(where));
  }
  std::vector<std::string> messages = error.error.messages();
  if (messages.front() != "invalid norvel rule") return error.error.wrap(std::move(where));
  messages.front() = std::move(where);
  return platform::ChainedError::from_messages(std::move(messages));
}

}  // namespace

std::vector<NorvelSource> norvel_rule_sources(const std::vector<zarvek_config::RuleEntry>& entries) {
  std::vector<NorvelSource> sources;
  for (const auto& entry : entries) {
    if (!entry.active) continue;
    for (const auto& implementation : entry.rule.implementations) {
      if (implementation.kind != zarvek_catalog::ImplementationKind::Norvel || !implementation.file_text) continue;
      NorvelSource source{*implementation.file_text, std::nullopt, &entry.rule, &implementation};
      if (entry.rule.prefilter) source.prefilter = *entry.rule.prefilter;
      sources.push_back(source);
    }
  }
  return sources;
}

std::expected<std::vector<ExtraRuleFile>, platform::ChainedError> list_extra_rule_files(
    const std::optional<std::filesystem::path>& folder) {
  std::vector<ExtraRuleFile> files;
  if (!folder) return files;
  // The folder is the user's choice; a file in it that is a link is followed only into the
  // repository that holds the folder, outside its `.git`.
  const auto folder_error = [&](std::string message) {
    return std::unexpected(
        platform::ChainedError(std::move(message))
            .wrap(fmt::format("cannot read the `--extra-rules` folder `{}`", platform::reader::shown_path(*folder))));
  };
  const auto tree = platform::RepositoryTree::open_in_repository(*folder, *folder);
  if (!tree) return folder_error(tree.error().message());
  auto names = tree->names();
  if (!names) return folder_error(names.error().display());
  std::erase_if(*names, [](const std::string& name) { return !has_yml_extension(name); });
  for (const auto& name : *names) {
    const std::filesystem::path path = *folder / name;
    auto file = tree->read(name, platform::kSettingsFileLimit);
    if (!file) return std::unexpected(file.error().chained("cannot read `{}`"));
    if (!platform::is_valid_utf8(file->bytes)) {
      return std::unexpected(platform::ChainedError("stream did not contain valid UTF-8")
                                 .wrap(fmt::format("cannot read `{}`", platform::reader::shown_path(path))));
    }
    files.push_back(ExtraRuleFile{path, std::move(file->bytes), file->linked});
  }
  return files;
}

std::expected<std::vector<zarvek_norvel::CompiledNorvelRule>, platform::ChainedError> load_run_norvel_rules(
    const std::vector<zarvek_config::RuleEntry>& entries, const zarvek_project::ProjectCatalogs& catalogs,
    const std::optional<std::filesystem::path>& extra_rules) {
  std::vector<zarvek_norvel::CompiledNorvelRule> compiled;
  const auto append = [&](std::vector<zarvek_norvel::CompiledNorvelRule>& loaded) {
    compiled.insert(compiled.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
  };
  for (const NorvelSource& source : norvel_rule_sources(entries)) {
    auto loaded = zarvek_norvel::load_placed_norvel_rules(source.text);
    if (!loaded) {
      return std::unexpected(
          named_load_error(loaded.error(),
                           fmt::format("invalid norvel rule `{}` in {}", platform::reader::one_line(source.rule->id),
                                       source_file(source, catalogs)),
                           source.implementation->file_linked));
    }
    if (source.prefilter) {
      // The catalog's own prefilter replaces the derived one of every rule of the text.
      for (auto& rule : *loaded) {
        rule.prefilter_override =
            zarvek_norvel::PrefilterNode{zarvek_norvel::PrefilterNode::Regex{std::string(*source.prefilter)}};
      }
    }
    append(*loaded);
  }
  auto extra = list_extra_rule_files(extra_rules);
  if (!extra) return std::unexpected(std::move(extra.error()));
  for (const ExtraRuleFile& file : *extra) {
    auto loaded = zarvek_norvel::load_placed_norvel_rules(file.text);
    if (!loaded) {
      return std::unexpected(named_load_error(
          loaded.error(), fmt::format("invalid norvel rule in `{}`", shown_from_working_folder(file.path)),
          file.linked));
    }
    append(*loaded);
  }
  return compiled;
}

}  // namespace zarvek_lint
