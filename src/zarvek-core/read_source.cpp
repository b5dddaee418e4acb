// Opening and reading one file of a lint run into a reused buffer, with the binary test.
#include "zarvek-core/read_source.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/read_file.hpp"
#include "zarvek-core/paths.hpp"

namespace zarvek_core {

namespace {

constexpr std::size_t kBinaryWindow = 8192;

SourceRead failed(std::string display, std::string message) {
  return SourceRead{SourceRead::Failed{ReadIssue{std::move(display), std::move(message)}}};
}

// A vanished file is skipped; any other error is the file's issue. A walked file (`follow_links`
// off) that has become a link since the walk found it is neither read nor a run issue.
SourceRead from_error(std::string display, const std::error_code& error, bool follow_links) {
  if (error == std::errc::no_such_file_or_directory) return SourceRead{SourceRead::Skipped{}};
  if (!follow_links && error == std::errc::too_many_symbolic_link_levels) {
    return SourceRead{SourceRead::Failed{ReadIssue{std::move(display), std::string(kWalkedLinkMessage), true}}};
  }
  return failed(std::move(display), error.message());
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
  // every file is linted, whatever its size: its memory follows its size, as its parse's budget does
  auto file = platform::RegularFile::open(folder_fd, name.c_str(), follow_links, platform::kNoReadLimit);
  if (!file) return from_error(std::move(plan.display), file.error(), follow_links);
  // the binary test looks at the first bytes only, and a binary file is read no further
  auto length = file->read(buffer.bytes(), 0, kBinaryWindow);
  if (!length) return from_error(std::move(plan.display), length.error(), follow_links);
  const std::size_t window = std::min(*length, kBinaryWindow);
  if (std::memchr(buffer.bytes().data(), 0, window) != nullptr) {
    return SourceRead{SourceRead::Read{std::move(plan.display), std::move(plan.selection), {}, true}};
  }
  length = file->read(buffer.bytes(), *length);
  if (!length) return from_error(std::move(plan.display), length.error(), follow_links);
  return SourceRead{SourceRead::Read{std::move(plan.display), std::move(plan.selection),
                                     std::string_view(buffer.bytes().data(), *length), false}};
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
