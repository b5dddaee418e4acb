// Writing and reading the cache file.
#include "zarvek-core/cache/cache_file.hpp"

#include <array>
#include <expected>

#include "platform/json/parse.hpp"
#include "platform/json/record.hpp"
#include "platform/json/writer.hpp"
#include "platform/reader/messages.hpp"

namespace zarvek_core {

namespace {

using platform::json::JsonRead;
using platform::json::JsonValue;
using platform::json::read_json_string;
using platform::json::read_json_usize;
using platform::reader::field;
using platform::reader::RecordShape;

constexpr std::array<std::string_view, 4> kSeverityNames{"Hint", "Info", "Warning", "Error"};

void write_finding(const Diagnostic& finding, platform::json::JsonWriter& json) {
  json.begin_object();
  json.key("path");
  json.string(finding.path);
  json.key("rule");
  json.string(finding.rule);
  json.key("severity");
  json.string(kSeverityNames[static_cast<std::size_t>(finding.severity)]);
  json.key("start");
  json.unsigned_integer(finding.start);
  json.key("end");
  json.unsigned_integer(finding.end);
  json.key("line");
  json.unsigned_integer(finding.line);
  json.key("column");
  json.unsigned_integer(finding.column);
  json.key("end_line");
  json.unsigned_integer(finding.end_line);
  json.key("end_column");
  json.unsigned_integer(finding.end_column);
  json.key("file_level");
  json.boolean(finding.file_level);
  json.key("message");
  json.string(finding.message);
  json.end_object();
}

platform::ReadError not_a(std::string_view expected, const JsonValue& value) {
  return platform::ReadError{platform::reader::invalid_type(platform::json::describe_json(value), expected), "",
                             std::nullopt};
}

JsonRead<DiagnosticSeverity> read_severity(const JsonValue& value) {
  if (const auto* name = value.get_if<std::string>()) {
    for (std::size_t i = 0; i < kSeverityNames.size(); ++i) {
      if (*name == kSeverityNames[i]) return static_cast<DiagnosticSeverity>(i);
    }
  }
  return std::unexpected(not_a("a severity name", value));
}

JsonRead<bool> read_bool(const JsonValue& value) {
  if (const bool* flag = value.get_if<bool>()) return *flag;
  return std::unexpected(not_a("a boolean", value));
}

// An object with the eleven members in any order (other members skipped; "end_line",
// "end_column" and "file_level" may be missing), or an array of the eleven values in order.
const RecordShape<Diagnostic, JsonValue>& finding_shape() {
  using D = Diagnostic;
  static const auto shape = [] {
    auto built = platform::json::json_record<D>("Diagnostic", {{"path", field(&D::path, read_json_string)},
                                                               {"rule", field(&D::rule, read_json_string)},
                                                               {"severity", field(&D::severity, read_severity)},
                                                               {"start", field(&D::start, read_json_usize)},
                                                               {"end", field(&D::end, read_json_usize)},
                                                               {"line", field(&D::line, read_json_usize)},
                                                               {"column", field(&D::column, read_json_usize)},
                                                               {"end_line", field(&D::end_line, read_json_usize)},
                                                               {"end_column", field(&D::end_column, read_json_usize)},
                                                               {"file_level", field(&D::file_level, read_bool)},
                                                               {"message", field(&D::message, read_json_string)}});
    for (auto& f : built.fields) {
      if (f.key == "end_line" || f.key == "end_column" || f.key == "file_level") {
        f.presence = platform::reader::Presence::Optional;
      }
    }
    return built;
  }();
  return shape;
}

JsonRead<Diagnostic> read_finding(const JsonValue& value) {
  Diagnostic finding;
  finding.end_line = 0;  // what a missing optional member leaves
  finding.end_column = 0;
  finding.file_level = false;
  if (auto read = platform::reader::read_record_into(finding, value, finding_shape()); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return finding;
}

JsonRead<CacheEntries> read_entries(const JsonValue& value) {
  const auto* members = value.get_if<platform::json::JsonObject>();
  if (members == nullptr) return std::unexpected(not_a("a map", value));
  CacheEntries entries;
  entries.reserve(members->size());
  for (const platform::json::JsonMember& member : *members) {
    auto findings = platform::reader::read_sequence(member.value, read_finding);
    if (!findings) return std::unexpected(std::move(findings.error()));
    entries.insert_or_assign(member.key, std::move(*findings));
  }
  return entries;
}

const RecordShape<StoredCache, JsonValue>& stored_shape() {
  static const auto shape =
      platform::json::json_record<StoredCache>("Stored",
                                               {{"fingerprint", field(&StoredCache::fingerprint, read_json_string)},
                                                {"entries", field(&StoredCache::entries, read_entries)}});
  return shape;
}

}  // namespace

std::string write_cache_json(std::string_view fingerprint, const CacheEntries& entries) {
  std::string out;
  out.reserve(128);
  platform::StringWriter writer(out);
  platform::json::JsonWriter json(writer);
  json.begin_object();
  json.key("fingerprint");
  json.string(fingerprint);
  json.key("entries");
  json.begin_object();
  for (const auto& [key, findings] : entries) {
    json.key(key);
    json.begin_array();
    for (const Diagnostic& finding : findings) write_finding(finding, json);
    json.end_array();
  }
  json.end_object();
  json.end_object();
  return out;
}

std::optional<StoredCache> read_cache_json(std::string_view bytes) {
  auto document = platform::json::parse_json(bytes);
  if (!document) return std::nullopt;
  auto stored = platform::reader::read_record(*document, stored_shape());
  if (!stored) return std::nullopt;
  return std::move(*stored);
}

}  // namespace zarvek_core
