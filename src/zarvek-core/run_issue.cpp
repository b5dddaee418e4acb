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

namespace {

// "{kind} `{extension or path}`: {message}", the name or path escaped when `escape` is set; the
// message alone when there is neither.
std::string issue_text(const RunIssue& issue, bool escape) {
  const std::optional<std::string>& subject = issue.extension ? issue.extension : issue.path;
  if (!subject) return issue.message;
  return fmt::format("{} `{}`: {}", run_issue_kind_name(issue.kind),
                     escape ? platform::reader::one_line(*subject) : *subject, issue.message);
}

}  // namespace

std::string RunIssue::display() const { return issue_text(*this, true); }

std::string RunIssue::raw_display() const { return issue_text(*this, false); }

}  // namespace zarvek_core
