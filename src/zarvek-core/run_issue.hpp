// Problems of a run rather than of the code: `ReadIssue`, a file or folder that the walk or the
// reading could not read, and `RunIssue`, what the lint command reports for it or for a failed
// extension. Any run issue makes the lint command end with exit code 2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvek_core {

struct ReadIssue {
  std::string path;     // the display path
  std::string message;  // the failing operation's own wording (for I/O, the system's text)
  // A file that a walk found and that was a symbolic link by the time it was opened: as the
  // walk follows no link, it is not read, and it is told as that file's `io-error` finding, as
  // a file named on the command line that cannot be read is, rather than as a run issue.
  bool file_finding = false;

  friend bool operator==(const ReadIssue&, const ReadIssue&) = default;
};

// `Match`: a structural rule whose match was cut short in a file; `Parse`: a file whose parse
// was stopped past its work budget, so that no structural rule was matched on it
// (scan_issues.hpp).
enum class RunIssueKind { Read, Extension, Match, Parse };

// "read", "extension", "match" or "parse".
std::string_view run_issue_kind_name(RunIssueKind kind);

// The kind of one of those names; none for any other text.
std::optional<RunIssueKind> run_issue_kind_of_name(std::string_view name);

struct RunIssue {
  RunIssueKind kind = RunIssueKind::Read;
  std::optional<std::string> extension;  // the extension whose run failed (kind Extension)
  std::optional<std::string> path;       // the display path that cannot be read (kind Read) or was not
                                         // wholly matched (kinds Match and Parse)
  std::string message;

  static RunIssue from_read_issue(ReadIssue issue);

  // "{kind} `{extension or path}`: {message}", the name or path with its controls escaped; the
  // message alone when there is neither.
  std::string display() const;
  // The same with the name or path as it is, for an output that escapes it in its own way (the
  // "%0A" of a workflow command).
  std::string raw_display() const;

  friend bool operator==(const RunIssue&, const RunIssue&) = default;
};

}  // namespace zarvek_core
