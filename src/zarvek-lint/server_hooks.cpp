// The lint callback and the extension host of the language server.
#include "zarvek-lint/server_hooks.hpp"

#include <fmt/format.h>

#include <charconv>

#include "platform/text/utf8.hpp"
#include "zarvek-core/document.hpp"
#include "zarvek-core/suppress/scan_suppressions.hpp"
#include "zarvek-ext/extension_process.hpp"
#include "zarvek-lint/extension_rules.hpp"
#include "zarvek-lint/finish_diagnostics.hpp"

namespace zarvek_lint {

namespace {

// One started implementation: its process, the suppression context of the run and the rule
// whose findings it may make.
class SessionRunningExtension : public zarvek_lsp::RunningExtension {
 public:
  // Takes over the process, but keeps only references to the context and the rule. Both belong to
  // a lint session, so that session must outlive this object. The suppression context is built
  // once here and used again for each buffer.
  SessionRunningExtension(zarvek_ext::ExtensionProcess process, const ExtensionContext& context,
                          const zarvek_catalog::Rule& rule)
      : process_(std::move(process)),
        suppressions_(prepare_suppressions(context.rules)),
        context_(context),
        rule_(rule) {}

  // A failed request returns its error text before any filtering. Otherwise the findings go
  // through three steps in a fixed order: those that are not this rule's are dropped, the
  // suppressions in the text are applied, and what is left is finished with the session's rules
  // and path frame.
  std::expected<std::vector<zarvek_core::Diagnostic>, std::string> lint_with_extension(
      const std::string& path, const std::string& text) override {
    auto reply = diagnostics_from_extension_reply(process_, rule_.id, path, text);
    if (!reply) return std::unexpected(reply.error().display());
    auto findings = drop_foreign_extension_findings(rule_.id, std::move(*reply));
    // Suppressions are scanned only in valid UTF-8, which the document needs. For any other text
    // the scan is skipped and the findings go on to the finishing step.
    if (const auto utf8 = platform::Utf8View::validate(text)) {
      const auto document = zarvek_core::Document::from_text(path, *utf8);
      zarvek_core::scan_suppressions(suppressions_, document, zarvek_core::every_rule_ran, findings, false);
    }
    return finish_diagnostics(std::move(findings), FindingFilter{std::nullopt, *context_.rules, context_.frame});
  }

  // Gives the process away, so this object cannot lint afterwards. The result is dropped because
  // the caller has no use for a failed shutdown.
  void close_extension() override { (void)zarvek_ext::shutdown_extension(std::move(process_)); }

 private:
  zarvek_ext::ExtensionProcess process_;
  zarvek_core::SuppressionContext suppressions_;
  const ExtensionContext& context_;
  const zarvek_catalog::Rule& rule_;
};

// The text before the last `mark` of an id and the decimal number after it; the whole id and 0
// when no number follows it. A rule's implementation: "{rule}#{index}"; a session's id:
// "{id}@{session}".
std::pair<std::string_view, std::size_t> split_numbered(std::string_view id, char mark) {
  // Searches from the end, so an earlier mark stays part of the id: "a@b@2" split at '@' gives
  // "a@b" and 2.
  const auto at = id.rfind(mark);
  if (at == std::string_view::npos) return {id, 0};
  const auto digits = id.substr(at + 1);
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The number counts only if it fills the whole rest of the id. "a@", "a@1x", "a@-1" and a number
  // too large for `std::size_t` all come back whole, with 0.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return {id, 0};
  return {id.substr(0, at), number};
}

// An id of the session numbered `index`: the first session's as they are, any other's
// followed by "@" and the number.
std::string session_id(std::string id, std::size_t index) { return index == 0 ? id : fmt::format("{}@{}", id, index); }

}  // namespace

zarvek_lsp::LintCallback session_lint_callback(ServerSessions& sessions) {
  // Captures the sessions by reference, so the callback must not be called after they are gone.
  // The first document that calls for a new trust makes this call build a session, which takes
  // longer than a lookup.
  return [&sessions](const std::string& path, const std::string& text,
                     zarvek_core::BufferMemory& memory) -> zarvek_lsp::BufferLint {
    const auto utf8 = platform::Utf8View::validate(text);
    if (!utf8) return {};
    const auto found = sessions.session_for(path);
    if (!found) return {};
    const LintSession& session = *found->session;
    zarvek_lsp::BufferLint linted;
    // Fills two parts of the result: the issues are written through the pointer, while the
    // findings are returned and still have to be finished with the same session's rules.
    auto findings = zarvek_core::lint_buffer(session.engine, path, *utf8, &memory, &linted.issues);
    linted.findings = finish_session_findings(session, std::move(findings));
    return linted;
  };
}

std::vector<std::string> SessionExtensionHost::list_extension_ids(const std::string& path) const {
  const auto found = sessions_.session_for(path);
  if (!found) return {};
  const ExtensionContext& context = found->session->extensions;
  std::vector<std::string> ids;
  for (const auto& impl : extension_impls_for_path(*context.rules, context.frame, path)) {
    if (impl.rule->scope == zarvek_catalog::Scope::Project) continue;
    // The position comes from pointer subtraction, which holds only because `implementation`
    // points into the rule's own vector; a copied implementation would give a meaningless index.
    const auto index = static_cast<std::size_t>(impl.implementation - impl.rule->implementations.data());
    // The implementation number goes inside the session number. For a rule "r", implementation 0
    // in session 0 is "r", implementation 2 in session 0 is "r#2", and implementation 2 in session
    // 1 is "r#2@1".
    ids.push_back(session_id(index == 0 ? impl.rule->id : fmt::format("{}#{}", impl.rule->id, index), found->index));
  }
  return ids;
}

std::expected<std::unique_ptr<zarvek_lsp::RunningExtension>, std::string> SessionExtensionHost::open_extension(
    const std::string& id, std::stop_token stop) const {
  // Undoes the id from the outside in, so the session number must come off first: "r#2@1" gives
  // "r#2" and 1, then "r" and 2. Splitting at '#' first would find "2@1", which is not a number.
  const auto [within, session_index] = split_numbered(id, '@');
  // Looks the session up by number and never builds one, because workers call this on their own
  // threads and only the loop thread may add sessions.
  const LintSession* session = sessions_.session_at(session_index);
  const auto [name, index] = split_numbered(within, '#');
  // A session that is absent or did not load ends in the same error as an unknown rule.
  const auto* entry = session == nullptr ? nullptr : zarvek_config::entry_of_rule(*session->extensions.rules, name);
  if (entry == nullptr) return std::unexpected(fmt::format("`{}` is not a rule of the project", name));
  const ExtensionContext& context = session->extensions;
  const auto& rule = entry->rule;
  // The index was read from text, so it is checked before it selects an implementation.
  if (index >= rule.implementations.size()) {
    return std::unexpected(fmt::format("`{}` has no implementation {}", name, index));
  }
  auto words = extension_command(context.catalog_dirs, rule, rule.implementations[index]);
  if (!words) return std::unexpected(std::move(words.error()));
  auto started = zarvek_ext::start_extension(*words, context.root, std::move(stop));
  if (!started) return std::unexpected(started.error().display());
  // The context and the rule are handed over by reference and live in the session, not in this
  // call, so they remain valid after it returns.
  return std::make_unique<SessionRunningExtension>(std::move(started->process), context, rule);
}

std::string SessionExtensionHost::shown_extension_id(const std::string& id) const {
  // Copies the text, since the split returns a view into `id`. "r#2@1" becomes "r#2"; an id
  // without a session number is unchanged.
  return std::string(split_numbered(id, '@').first);
}

}  // namespace zarvek_lint
