// Run issues that the structural scan meets while files are linted: a rule whose match was cut
// short on deep code (scan.hpp, `StoppedMatch`), a file whose parse was stopped past its budget. The lint workers add
// them as they lint; the lint command takes them once the run has ended, and the result cache keeps no entry for a file
// that has one, so that a warm run reports it again. Thread-safe.
#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "zarvek-core/run_issue.hpp"

namespace zarvek_core {

class ScanIssueLog {
 public:
  void add(std::vector<RunIssue> issues);
  // Whether some issue names the path.
  bool names(std::string_view path) const;
  // Every issue, sorted by path (stably), leaving the log empty.
  std::vector<RunIssue> take();

 private:
  mutable std::mutex mutex_;
  std::vector<RunIssue> issues_;
};

}  // namespace zarvek_core
