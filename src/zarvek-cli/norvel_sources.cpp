// The structural rules of a run: the texts of the norvel implementations of the active rules
// with their prefilters and of the "*.yml" files of the `--extra-rules` folder, and their
// loading into compiled rules.
#include <algorithm>
#include <iterator>
#include <system_error>

#include "platform/read_file.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-cli/lint_session.hpp"
#include "zarvek-norvel/rule_loading.hpp"

namespace zarvek_cli {

namespace {

// The name has a "." that is not its first character, and exactly "yml" after its last one.
bool has_yml_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "yml") == 0;
}

}  // namespace

std::vector<NorvelSource> norvel_rule_sources(const std::vector<zarvek_config::RuleEntry>& entries) {
  std::vector<NorvelSource> sources;
  for (const auto& entry : entries) {
    if (!entry.active) continue;
    for (const auto& implementation : entry.rule.implementations) {
      if (implementation.kind != zarvek_catalog::ImplementationKind::Norvel || !implementation.file_text) continue;
      NorvelSource source{*implementation.file_text, std::nullopt};
      if (entry.rule.prefilter) source.prefilter = *entry.rule.prefilter;
      sources.push_back(source);
    }
  }
  return sources;
}

std::expected<std::vector<std::string>, platform::ChainedError> list_extra_rule_files(
    const std::optional<std::filesystem::path>& folder) {
  std::vector<std::string> texts;
  if (!folder) return texts;
  std::error_code error;
  std::filesystem::directory_iterator listing(*folder, error);
  if (error) return std::unexpected(platform::ChainedError(error.message()));
  std::vector<std::filesystem::path> paths;
  for (const std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) break;  // an entry that cannot be read ends the listing without a word
    if (has_yml_extension(listing->path())) paths.push_back(listing->path());
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) return std::unexpected(platform::ChainedError(bytes.error().message()));
    if (!platform::is_valid_utf8(*bytes)) {
      return std::unexpected(platform::ChainedError("stream did not contain valid UTF-8"));
    }
    texts.push_back(std::move(*bytes));
  }
  return texts;
}

std::expected<std::vector<zarvek_norvel::CompiledNorvelRule>, platform::ChainedError> load_run_norvel_rules(
    const std::vector<zarvek_config::RuleEntry>& entries, const std::optional<std::filesystem::path>& extra_rules) {
  std::vector<zarvek_norvel::CompiledNorvelRule> compiled;
  const auto append = [&](std::vector<zarvek_norvel::CompiledNorvelRule>& loaded) {
    compiled.insert(compiled.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
  };
  for (const NorvelSource& source : norvel_rule_sources(entries)) {
    auto loaded = zarvek_norvel::load_norvel_rules(source.text);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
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
  for (const std::string& text : *extra) {
    auto loaded = zarvek_norvel::load_norvel_rules(text);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    append(*loaded);
  }
  return compiled;
}

}  // namespace zarvek_cli
