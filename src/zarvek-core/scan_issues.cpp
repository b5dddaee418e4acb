// The log of the scan's run issues.
#include "zarvek-core/scan_issues.hpp"

#include <algorithm>
#include <iterator>

namespace zarvek_core {

void ScanIssueLog::add(std::vector<RunIssue> issues) {
  const std::lock_guard lock(mutex_);
  std::move(issues.begin(), issues.end(), std::back_inserter(issues_));
}

// An issue without a path equals no text, not even an empty one.
bool ScanIssueLog::names(std::string_view path) const {
  const std::lock_guard lock(mutex_);
  return std::any_of(issues_.begin(), issues_.end(), [&](const RunIssue& issue) { return issue.path == path; });
}

std::vector<RunIssue> ScanIssueLog::take() {
  std::vector<RunIssue> taken;
  {
    // The lock covers the swap alone, so workers can go on adding while the taken issues are
    // sorted.
    const std::lock_guard lock(mutex_);
    taken.swap(issues_);
  }
  // Issues without a path come first, as an empty optional orders before any value.
  std::stable_sort(taken.begin(), taken.end(), [](const RunIssue& a, const RunIssue& b) { return a.path < b.path; });
  return taken;
}

}  // namespace zarvek_core
