// The language server's sessions, one per trust that its documents call for.
#include "zarvek-lint/server_sessions.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/reader/shown_path.hpp"
#include "zarvek-project/error_output.hpp"

namespace zarvek_lint {

std::expected<std::unique_ptr<ServerSessions>, platform::ChainedError> ServerSessions::start(LintArgs args) {
  args.paths.clear();  // the working folder
  auto first = build_lint_session(args);
  if (!first) return std::unexpected(std::move(first.error()));
  // The constructor is private, so `std::make_unique` cannot reach it. The options are moved only
  // now, after the first build has read them, and are kept for later sessions.
  std::unique_ptr<ServerSessions> sessions(new ServerSessions(std::move(args)));
  // Copied out before the next line moves the session away. This entry becomes number 0, the one
  // that ids without "@" refer to.
  const platform::SearchTrust trust = first->engine.ancestor_trust;
  sessions->kept_.push_back(Kept{trust, std::make_unique<LintSession>(std::move(*first))});
  return sessions;
}

std::optional<ServerSessions::Found> ServerSessions::session_for(const std::string& path) {
  // judged as the searches of `zarvek lint {path}` would judge what they find
  const platform::SearchTrust wanted({path}, {});
  {
    const std::lock_guard lock(lock_);
    const auto same =
        std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.trust.judges_like(wanted); });
    if (same != kept_.end()) {
      // A session that failed to load keeps its entry, so later documents with its trust neither
      // build it again nor repeat the warning.
      if (!same->session) return std::nullopt;
      return Found{same->session.get(), static_cast<std::size_t>(same - kept_.begin())};
    }
  }
  // Builds without holding the lock, so workers in `session_at` do not wait for it. No second
  // session for the same trust can slip in meanwhile, because only the loop thread adds entries.
  LintArgs args = args_;
  args.paths = {path};
  auto built = build_lint_session(args);
  std::unique_ptr<LintSession> session;
  if (built) {
    session = std::make_unique<LintSession>(std::move(*built));
  } else {
    zarvek_project::print_warning(built.error().wrap(
        fmt::format("`{}` is not linted, since its project does not load", platform::reader::shown_path(path))));
  }
  const LintSession* kept = session.get();
  const std::lock_guard lock(lock_);
  kept_.push_back(Kept{wanted, std::move(session)});
  if (kept == nullptr) return std::nullopt;
  return Found{kept, kept_.size() - 1};
}

const LintSession* ServerSessions::session_at(std::size_t index) const {
  const std::lock_guard lock(lock_);
  // The pointer outlasts the lock: growing the vector moves the `Kept` entries, but not the
  // sessions they point to.
  return index < kept_.size() ? kept_[index].session.get() : nullptr;
}

}  // namespace zarvek_lint
