// The display form of run issues.
#include "zarvek-core/run_issue.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"

namespace zarvek_core {

std::string_view run_issue_kind_name(RunIssueKind kind) {
  switch (kind) {
    case RunIssueKind::Read: return "read";
    case RunIssueKind::Extension: return "extension";
    case RunIssueKind::Match: return "match";
    case RunIssueKind::Parse: return "parse";
  }
  return "read";
}

std::optional<RunIssueKind> run_issue_kind_of_name(std::string_view name) {
  for (const RunIssueKind kind :
       {RunIssueKind::Read, RunIssueKind::Extension, RunIssueKind::Match, RunIssueKind::Parse}) {
    if (run_issue_kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

RunIssue RunIssue::from_read_issue(ReadIssue issue) {
  return RunIssue{RunIssueKind::Read, std::nullopt, std::move(issue.path), std::move(issue.message)};
}

std::string RunIssue::display() const {
  const std::optional<std::string>& subject = extension ? extension : path;
  if (!subject) return message;
  return fmt::format("{} `{}`: {}", run_issue_kind_name(kind), platform::reader::one_line(*subject), message);
}

std::string RunIssue::raw_display() const {
  const std::optional<std::string>& subject = extension ? extension : path;
  if (!subject) return message;
  return fmt::format("{} `{}`: {}", run_issue_kind_name(kind), *subject, message);
}

}  // namespace zarvek_core
