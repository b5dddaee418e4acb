// The compact JSON entry operations shared by the JSON report, the SARIF report and the rules
// listing: each writes one member of the object that the caller has opened on the writer
// (the writer places the ","), and returns the first write error of the output, after which
// nothing more is written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/writer.hpp"
#include "zarvek-core/run_issue.hpp"

namespace zarvek_core {

// A place in a file: byte offset, 1-based line and column.
struct JsonPosition {
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

platform::WriteResult write_json_str_entry(platform::json::JsonWriter& json, std::string_view key,
                                           std::string_view value);
inline platform::WriteResult write_json_string_entry(platform::json::JsonWriter& json, std::string_view key,
                                                     const std::string& value) {
  return write_json_str_entry(json, key, value);
}
// null for an absent value.
platform::WriteResult write_json_opt_str_entry(platform::json::JsonWriter& json, std::string_view key,
                                               std::optional<std::string_view> value);
platform::WriteResult write_json_u64_entry(platform::json::JsonWriter& json, std::string_view key, std::uint64_t value);
// {"offset":…,"line":…,"column":…}
platform::WriteResult write_json_position_entry(platform::json::JsonWriter& json, std::string_view key,
                                                const JsonPosition& position);
// An array of strings in the given order ("[]" when empty).
platform::WriteResult write_json_str_list_entry(platform::json::JsonWriter& json, std::string_view key,
                                                std::span<const std::string> values);
// "schema_version":1
platform::WriteResult write_json_schema_version(platform::json::JsonWriter& json);
// "errors": one object per issue with "kind", then "extension" or "path" when present (an
// absent one is left out, never null), then "message".
platform::WriteResult write_json_run_issues(platform::json::JsonWriter& json, std::span<const RunIssue> issues);

}  // namespace zarvek_core
