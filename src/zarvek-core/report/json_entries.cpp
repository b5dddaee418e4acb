// The JSON entry operations.
#include "zarvek-core/report/json_entries.hpp"

namespace zarvek_core {

// Writes a key and then its value into the object the caller has open, for texts, numbers,
// positions, lists and run issues. The functions keep no state of their own: the writer carries
// the position in the output and the error status. That is why composed entries can drop the
// results of the entries they call and read `json.status()` once at the end. Each object or array
// opened here is closed before the function returns, so the caller can go on with its next member.
platform::WriteResult write_json_str_entry(platform::json::JsonWriter& json, std::string_view key,
                                           std::string_view value) {
  json.key(key);
  json.string(value);
  return json.status();
}

platform::WriteResult write_json_opt_str_entry(platform::json::JsonWriter& json, std::string_view key,
                                               std::optional<std::string_view> value) {
  json.key(key);
  // The key is already written at this point, so both branches must write a value.
  if (value) {
    json.string(*value);
  } else {
    json.null();
  }
  return json.status();
}

platform::WriteResult write_json_u64_entry(platform::json::JsonWriter& json, std::string_view key,
                                           std::uint64_t value) {
  json.key(key);
  json.unsigned_integer(value);
  return json.status();
}

platform::WriteResult write_json_position_entry(platform::json::JsonWriter& json, std::string_view key,
                                                const JsonPosition& position) {
  json.key(key);
  json.begin_object();
  (void)write_json_u64_entry(json, "offset", position.offset);
  (void)write_json_u64_entry(json, "line", position.line);
  (void)write_json_u64_entry(json, "column", position.column);
  json.end_object();
  return json.status();
}

platform::WriteResult write_json_str_list_entry(platform::json::JsonWriter& json, std::string_view key,
                                                std::span<const std::string> values) {
  json.key(key);
  json.begin_array();
  for (const std::string& value : values) json.string(value);
  json.end_array();
  return json.status();
}

platform::WriteResult write_json_schema_version(platform::json::JsonWriter& json) {
  return write_json_u64_entry(json, "schema_version", 1);
}

platform::WriteResult write_json_run_issues(platform::json::JsonWriter& json, std::span<const RunIssue> issues) {
  // The array is written without issues too, as "errors":[], so a reader finds the member in
  // either case.
  json.key("errors");
  json.begin_array();
  for (const RunIssue& issue : issues) {
    json.begin_object();
    json.key("kind");
    json.string(run_issue_kind_name(issue.kind));
    // The test comes before the key, since a key once written needs a value; the same holds for
    // the path.
    if (issue.extension) {
      json.key("extension");
      json.string(*issue.extension);
    }
    if (issue.path) {
      json.key("path");
      json.string(*issue.path);
    }
    json.key("message");
    json.string(issue.message);
    json.end_object();
  }
  json.end_array();
  return json.status();
}

}  // namespace zarvek_core
