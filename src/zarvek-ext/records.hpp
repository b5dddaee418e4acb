// The result records that extensions send back: the rules announced by "initialize" and the
// findings of "lint/files", read from a reply's "result" value.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/read_error.hpp"

namespace zarvek_ext {

struct RuleInfo {
  std::string id;                      // the rule id the extension answers for
  std::vector<std::string> languages;  // language names of the files the rule wants
  friend bool operator==(const RuleInfo&, const RuleInfo&) = default;
};

struct InitializeResult {
  std::vector<RuleInfo> rules;
};

// One finding. The runner passes it on unchecked: the caller converts and filters it.
struct WireDiagnostic {
  std::string path;
  std::string rule;
  std::string severity;
  std::uint64_t start = 0;  // byte offsets into the text that was sent
  std::uint64_t end = 0;
  std::string message;
  friend bool operator==(const WireDiagnostic&, const WireDiagnostic&) = default;
};

struct LintResult {
  std::vector<WireDiagnostic> diagnostics;
};

std::expected<InitializeResult, platform::ReadError> read_initialize_result(const platform::json::JsonValue& result);
std::expected<LintResult, platform::ReadError> read_lint_result(const platform::json::JsonValue& result);

}  // namespace zarvek_ext
