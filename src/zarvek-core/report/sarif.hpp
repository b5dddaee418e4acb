// The SARIF 2.1.0 report: one compact JSON document streamed member by member into the output,
// with a fixed member order, the members that are left out, and one line break at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/output_writer.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/text_hash.hpp"
#include "zarvek-core/report/lint_report.hpp"

namespace zarvek_core {

// The address written as "$schema".
inline constexpr std::string_view kSarifSchemaUrl =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

struct SarifRule {
  std::string id;
  std::optional<std::string> summary;
  std::optional<std::string_view> level;
  std::optional<std::string> code;
};

// The rules of the report: the descriptors in order, then the ids of findings that no
// descriptor has (sorted by bytes, once each) with their id alone; and each id's index (of
// equal ids, the later one).
struct SarifRuleTable {
  std::vector<SarifRule> rules;
  platform::TextMap<std::size_t> index;
};

SarifRuleTable sarif_rule_table(const LintReport& report);

// The path as a relative URI reference: A-Z a-z 0-9 - . _ ~ / kept, every other byte as "%"
// and two upper-case hexadecimal digits.
std::string sarif_uri_encode(std::string_view path);

// {"text":…} as the value the writer expects next.
platform::WriteResult write_sarif_message(std::string_view text, platform::json::JsonWriter& json);

// Writes the whole document and "\n"; the first write error stops it and is returned.
platform::WriteResult write_sarif(const LintReport& report, platform::OutputWriter& out);

}  // namespace zarvek_core
