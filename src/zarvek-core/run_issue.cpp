// The display form of run issues.
#include "zarvek-core/run_issue.hpp"

#include <fmt/format.h>

namespace zarvek_core {

std::string_view run_issue_kind_name(RunIssueKind kind) { return kind == RunIssueKind::Read ? "read" : "extension"; }

RunIssue RunIssue::from_read_issue(ReadIssue issue) {
  return RunIssue{RunIssueKind::Read, std::nullopt, std::move(issue.path), std::move(issue.message)};
}

std::string RunIssue::display() const {
  const std::optional<std::string>& subject = extension ? extension : path;
  if (!subject) return message;
  return fmt::format("{} `{}`: {}", run_issue_kind_name(kind), *subject, message);
}

}  // namespace zarvek_core
