// Opening and reading one file of a lint run into a reused buffer, with the binary test.
#include "zarvek-core/read_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/process/child_process.hpp"
#include "zarvek-core/paths.hpp"

namespace zarvek_core {

namespace {

constexpr std::size_t kBinaryWindow = 8192;

std::string system_text(int error) { return std::error_code(error, std::system_category()).message(); }

SourceRead failed(std::string display, std::string message) {
  return SourceRead{SourceRead::Failed{ReadIssue{std::move(display), std::move(message)}}};
}

// A vanished file is skipped; any other error is the file's issue.
SourceRead from_errno(std::string display, int error) {
  if (error == ENOENT) return SourceRead{SourceRead::Skipped{}};
  return failed(std::move(display), system_text(error));
}

}  // namespace

SourcePlan plan_source(const LintEngine& engine, std::string_view base, std::string_view path, bool for_extensions) {
  SourcePlan plan;
  plan.display = display_path(base, path);
  plan.selection = rule_selection_for_path(engine, plan.display);
  if (!plan.selection) {
    plan.read = for_extensions;
  } else {
    plan.read = plan.selection->read_text || (for_extensions && language_of_path(plan.display).has_value());
  }
  return plan;
}

SourcePlan plan_reading_source(const LintEngine& engine, std::string_view base, std::string_view path) {
  SourcePlan plan;
  plan.display = display_path(base, path);
  // a path in a language of the extension rules is read whatever runs on it
  if (language_of_path(plan.display)) {
    plan.read = true;
    return plan;
  }
  const auto selection = rule_selection_for_path(engine, plan.display);
  plan.read = !selection || selection->read_text;
  return plan;
}

SourceRead read_planned_source(SourcePlan plan, int folder_fd, const std::string& name, bool follow_links,
                               ReadBuffer& buffer) {
  if (!plan.read) return SourceRead{SourceRead::Read{std::move(plan.display), std::move(plan.selection), {}, false}};
  if (name.find('\0') != std::string::npos) {
    return failed(std::move(plan.display), "file name contained an unexpected NUL byte");
  }
  if (buffer.size() == 0) buffer.grow();
  // non-blocking, so that a named pipe or a device never holds the run up
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  int raw = -1;
  do {
    raw = ::openat(folder_fd, name.c_str(), flags);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return from_errno(std::move(plan.display), errno);
  const platform::FileDescriptor fd(raw);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return from_errno(std::move(plan.display), errno);
  if (S_ISDIR(info.st_mode)) return failed(std::move(plan.display), system_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return failed(std::move(plan.display), "not a regular file");

  std::size_t length = 0;
  bool tested = false;
  for (;;) {
    if (length == buffer.size()) buffer.grow();
    const ssize_t got = ::read(fd.get(), buffer.data() + length, buffer.size() - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return from_errno(std::move(plan.display), errno);
    }
    length += static_cast<std::size_t>(got);
    const bool at_end = got == 0;
    if (!tested && (length >= kBinaryWindow || at_end)) {
      tested = true;
      const std::size_t window = length < kBinaryWindow ? length : kBinaryWindow;
      if (std::memchr(buffer.data(), 0, window) != nullptr) {
        return SourceRead{SourceRead::Read{std::move(plan.display), std::move(plan.selection), {}, true}};
      }
    }
    if (at_end) break;
  }
  return SourceRead{SourceRead::Read{std::move(plan.display), std::move(plan.selection),
                                     std::string_view(buffer.data(), length), false}};
}

SourceRead read_source(const LintEngine& engine, std::string_view base, const LintPath& source, ReadBuffer& buffer,
                       bool for_extensions) {
  return read_planned_source(plan_source(engine, base, source.path, for_extensions), AT_FDCWD, source.path,
                             source.follow_links, buffer);
}

SourceRead read_source_at(const LintEngine& engine, std::string_view base, int folder_fd, const std::string& name,
                          std::string_view path, ReadBuffer& buffer, bool for_extensions) {
  return read_planned_source(plan_source(engine, base, path, for_extensions), folder_fd, name, false, buffer);
}

}  // namespace zarvek_core
