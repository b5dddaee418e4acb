// Counts a file's lines and compares them with the two limits.
#include "zarvek-core/native/file_size_guard.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zarvek_core {

namespace {

// A missing option, one that `as_integer` gives null for, and a negative one all yield the
// fallback. The sign is tested before the cast, since -1 would otherwise become
// 18446744073709551615, a limit no file reaches.
std::uint64_t limit_option(const std::map<std::string, platform::toml::TomlValue>& options, const std::string& name,
                           std::uint64_t fallback) {
  const auto found = options.find(name);
  if (found == options.end()) return fallback;
  const std::int64_t* value = found->second.as_integer();
  return value && *value >= 0 ? static_cast<std::uint64_t>(*value) : fallback;
}

}  // namespace

FileSizeGuard file_size_guard_from_options(const std::map<std::string, platform::toml::TomlValue>& options) {
  // The two limits are not checked against each other; a `warn` at or above `max` just means
  // `check` never warns.
  return FileSizeGuard(limit_option(options, "warn", 400), limit_option(options, "max", 700));
}

std::uint64_t count_lines(std::string_view bytes) {
  // Must come first: `back()` below is undefined on an empty view.
  if (bytes.empty()) return 0;
  const auto feeds = static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // An unterminated last line still counts: "a\nb" has one feed and "a\nb\n" two, yet both give 2.
  return bytes.back() == '\n' ? feeds : feeds + 1;
}

void FileSizeGuard::check(const Document& document, std::string_view /*rule_path*/,
                          std::vector<Diagnostic>& findings) const {
  const std::uint64_t lines = count_lines(document.bytes());
  const std::string_view path = document.path();
  // Both limits are inclusive and the higher is tested first, so a file gets at most one finding:
  // with the defaults, 399 lines pass, 400 to 699 warn and 700 is an error.
  if (lines >= max_) {
    findings.push_back(file_level_diagnostic(
        std::string(path), std::string(id()), DiagnosticSeverity::Error,
        fmt::format("KTQ-71 (file-size-guard): {} is too large ({} lines, limit is {})", path, lines, max_)));
  } else if (lines >= warn_) {
    findings.push_back(file_level_diagnostic(
        std::string(path), std::string(id()), DiagnosticSeverity::Warning,
        fmt::format("KTQ-71 (file-size-guard): {} has {} lines (warns at {}, fails at {})", path, lines, warn_, max_)));
  }
}

}  // namespace zarvek_core
