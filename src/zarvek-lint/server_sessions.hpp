// The lint sessions of the language server. What the searches above the project find is
// judged by the tree linted (search_trust.hpp), and an editor may open a document anywhere, so
// each document is linted by a session whose searches judge as `zarvek lint {its path}` would
// from the same working folder: another user's configuration in the working folder, used for
// that user's own files, is passed over for root's. The session built for the working folder
// at the start serves every document that calls for the same trust (usually all of them);
// another trust gets a session of its own, built with the same options on first use and kept
// for the rest of the run. A session that does not load is told once as a warning, and its
// documents are not linted.
//
// Sessions are numbered in the order they were built, the first 0; they never move or end
// before the `ServerSessions` does. Thread safety: `session_for` is called on the loop thread
// only; `session_at` may be called from any thread at the same time.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/io/search_trust.hpp"
#include "zarvek-lint/lint_args.hpp"
#include "zarvek-lint/lint_session.hpp"

namespace zarvek_lint {

class ServerSessions {
 public:
  // Builds the session of the working folder; its failure stops the server before it starts.
  static std::expected<std::unique_ptr<ServerSessions>, platform::ChainedError> start(LintArgs args);

  struct Found {
    const LintSession* session = nullptr;
    std::size_t index = 0;
  };
  // The session for the document `path` (relative to the working folder, or absolute), built
  // when no session has its trust yet; none when that session does not load.
  std::optional<Found> session_for(const std::string& path);

  // The session numbered `index`; none when there is no such session or it did not load.
  const LintSession* session_at(std::size_t index) const;

 private:
  struct Kept {
    platform::SearchTrust trust;
    std::unique_ptr<LintSession> session;  // none: it did not load
  };

  explicit ServerSessions(LintArgs args) : args_(std::move(args)) {}

  LintArgs args_;
  mutable std::mutex lock_;
  std::vector<Kept> kept_;
};

}  // namespace zarvek_lint
