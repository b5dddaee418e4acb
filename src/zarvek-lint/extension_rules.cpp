// Extension implementations of a path, their command words, and the worker that runs one.
#include "zarvek-lint/extension_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <system_error>

#include "platform/text/utf8.hpp"
#include "zarvek-config/path_rules.hpp"
#include "zarvek-core/paths.hpp"

namespace zarvek_lint {

namespace {

using zarvek_catalog::Implementation;
using zarvek_catalog::ImplementationKind;
using zarvek_catalog::Rule;
using zarvek_catalog::Runtime;

// Picks the extension implementations that apply to a path, builds the words that start one, and
// runs one over its files. A run starts with `extension_impls_for_path`, whose pairs the caller
// groups into an `ExtensionWork`; `run_extension_worker` turns that into a command through
// `extension_command` and hands it to `run_extension`. A missing piece of a rule travels back as a
// text made here, so it ends up as the result's error and no process is started. For a single
// buffer on a process that is already running, `diagnostics_from_extension_reply` takes the place
// of the worker.
std::string lacks(const Rule& rule, std::string_view piece) { return fmt::format("`{}` has no {}", rule.id, piece); }

// The script of a python or node implementation: in the rule's folder of its project catalog.
std::expected<std::string, std::string> script_path(const zarvek_project::ProjectCatalogs& catalog_dirs,
                                                    const Rule& rule, const Implementation& impl) {
  const auto folder = zarvek_project::project_rule_folder(catalog_dirs, rule);
  // A rule with no folder in the project catalogs and an implementation with no `file` end in the
  // same message, "has no script".
  if (!folder || !impl.file) return std::unexpected(lacks(rule, "script"));
  return platform::utf8_lossy((*folder / *impl.file).native());
}

}  // namespace

// The returned pointers borrow from `rules`, which must outlive the pairs.
std::vector<ExtensionImpl> extension_impls_for_path(const zarvek_config::ResolvedRules& rules, const PathFrame& frame,
                                                    std::string_view path) {
  const std::string rooted = root_relative(frame, path);
  const auto language = zarvek_core::language_of_path(path);
  // An empty `languages` list lets each path through, even one whose language is unknown. With a
  // list such as {python}, a path of another language or of no known language gets no pairs.
  if (!rules.languages.empty() &&
      (!language || std::find(rules.languages.begin(), rules.languages.end(), *language) == rules.languages.end())) {
    return {};
  }
  std::vector<ExtensionImpl> pairs;
  // Rules are matched on the root-relative path, while the language came from the path as given.
  // An unknown language is passed on as an empty optional.
  for (const auto& path_rule : zarvek_config::rules_for_path(rules, rooted, language)) {
    for (const Implementation* impl : path_rule.implementations) {
      if (impl->kind == ImplementationKind::Extension) pairs.push_back({path_rule.rule, impl});
    }
  }
  return pairs;
}

std::expected<std::vector<std::string>, std::string> extension_command(
    const zarvek_project::ProjectCatalogs& catalog_dirs, const Rule& rule, const Implementation& impl) {
  if (!impl.runtime) return std::unexpected(lacks(rule, "runtime"));
  switch (*impl.runtime) {
    case Runtime::Command:
      if (!impl.command) return std::unexpected(lacks(rule, "`command`"));
      return *impl.command;
    case Runtime::Python:
    case Runtime::Node: {
      auto script = script_path(catalog_dirs, rule, impl);
      if (!script) return std::unexpected(std::move(script.error()));
      // With the script at /p/r/check.js the words are {node, /p/r/check.js}; the python form puts
      // three words before its script.
      if (*impl.runtime == Runtime::Node) return std::vector<std::string>{"node", std::move(*script)};
      return std::vector<std::string>{"uv", "run", "--script", std::move(*script)};
    }
  }
  // Reached only when `runtime` holds a value outside the enumerators handled above; it then
  // counts as missing.
  return std::unexpected(lacks(rule, "runtime"));
}

ExtensionRunResult run_extension_worker(const ExtensionWork& work, const std::filesystem::path& root,
                                        const zarvek_project::ProjectCatalogs& catalog_dirs, std::size_t batch) {
  ExtensionRunResult result;
  // Set before anything can fail, because the joining thread reads the rule's id from each result,
  // failed ones too.
  result.rule = work.rule;
  // The catalog folders may be relative to our working folder while the extension starts in
  // the root (a configuration named with a relative `--config` path): its script is named by
  // an absolute path, so that it is found from there too.
  zarvek_project::ProjectCatalogs anchored;
  for (const auto& [name, folder] : catalog_dirs) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(folder, error);
    // When no absolute path can be made, the folder is used as it was given, so the failure does
    // not stop the run here.
    anchored.emplace(name, error ? folder : std::move(absolute));
  }
  auto words = extension_command(anchored, *work.rule, *work.implementation);
  if (!words) {
    result.error = platform::ChainedError(std::move(words.error()));
    return result;
  }

  // The announced languages are ignored: the files were already chosen by path and rule. Returning
  // `work.files` copies only views, so the texts they point to must stay alive until the run ends.
  auto run = run_extension(*words, root, batch, [&](const std::vector<std::string>&) { return work.files; });
  result.findings = std::move(run.reply.findings);
  result.unsent_paths = std::move(run.reply.unsent_paths);
  result.backward_paths = std::move(run.reply.backward_paths);
  result.times = run.times;
  // Copied beside the findings, not instead of them: a failed shutdown leaves both an error and
  // findings.
  result.error = std::move(run.error);
  return result;
}

std::expected<std::vector<zarvek_core::Diagnostic>, platform::ChainedError> diagnostics_from_extension_reply(
    zarvek_ext::ExtensionProcess& process, std::string_view name, std::string_view path, std::string_view text) {
  const zarvek_ext::ExtensionFile buffer{std::string(path), std::string(text)};
  auto reply = zarvek_ext::extension_lint_files(process, std::span(&buffer, 1));
  if (!reply) return std::unexpected(std::move(reply.error()));
  // The same one-file span is used for the request and the conversion, so a finding on any other
  // path counts as unsent. Findings of other rules still pass through here;
  // `drop_foreign_extension_findings` is the filter for those.
  auto converted = convert_extension_reply(std::span(&buffer, 1), std::move(*reply));
  report_unsent_paths(name, converted.unsent_paths);
  report_backward_findings(name, converted.backward_paths);
  return std::move(converted.findings);
}

std::vector<zarvek_core::Diagnostic> drop_foreign_extension_findings(std::string_view rule_id,
                                                                     std::vector<zarvek_core::Diagnostic> findings) {
  const std::string_view own[] = {rule_id};
  return keep_findings_of_rules(rule_id, own, std::move(findings));
}

}  // namespace zarvek_lint
