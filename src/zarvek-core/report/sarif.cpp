// Writing the SARIF report.
#include "zarvek-core/report/sarif.hpp"

#include <algorithm>

#include "zarvek-core/report/json_entries.hpp"

namespace zarvek_core {

namespace {

// What a result needs, prepared before anything is written.
struct SarifResult {
  // The rule's position in `SarifRuleTable::rules`, which is also the order in which the rules are
  // written, so "ruleIndex" points at the right entry.
  std::size_t rule_index;
  std::string uri;
};

void write_rule(const SarifRule& rule, platform::json::JsonWriter& json) {
  json.begin_object();
  (void)write_json_str_entry(json, "id", rule.id);
  // A rule known only from findings has no summary, level or code and is written as its id alone.
  if (rule.summary) {
    json.key("shortDescription");
    (void)write_sarif_message(*rule.summary, json);
  }
  if (rule.level) {
    json.key("defaultConfiguration");
    json.begin_object();
    (void)write_json_str_entry(json, "level", *rule.level);
    json.end_object();
  }
  if (rule.code) {
    json.key("properties");
    json.begin_object();
    (void)write_json_str_entry(json, "code", *rule.code);
    json.end_object();
  }
  json.end_object();
}

void write_result(const Diagnostic& finding, const SarifResult& prepared, platform::json::JsonWriter& json) {
  json.begin_object();
  (void)write_json_str_entry(json, "ruleId", finding.rule);
  (void)write_json_u64_entry(json, "ruleIndex", prepared.rule_index);
  (void)write_json_str_entry(json, "level", sarif_level(finding.severity));
  json.key("message");
  (void)write_sarif_message(finding.message, json);
  json.key("locations");
  json.begin_array();
  json.begin_object();
  json.key("physicalLocation");
  json.begin_object();
  json.key("artifactLocation");
  json.begin_object();
  (void)write_json_str_entry(json, "uri", prepared.uri);
  json.end_object();
  // A finding about a whole file gets no region, so only the file's URI tells its place.
  if (!finding.file_level) {
    json.key("region");
    // The byte length is the end minus the start, so the end is exclusive and must not lie before
    // the start: 10 and 14 give 4.
    json.begin_object();
    (void)write_json_u64_entry(json, "startLine", finding.line);
    (void)write_json_u64_entry(json, "startColumn", finding.column);
    (void)write_json_u64_entry(json, "endLine", finding.end_line);
    (void)write_json_u64_entry(json, "endColumn", finding.end_column);
    (void)write_json_u64_entry(json, "byteOffset", finding.start);
    (void)write_json_u64_entry(json, "byteLength", finding.end - finding.start);
    json.end_object();
  }
  json.end_object();
  json.end_object();
  json.end_array();
  json.end_object();
}

void write_invocation(std::span<const RunIssue> issues, platform::json::JsonWriter& json) {
  json.begin_object();
  json.key("executionSuccessful");
  // Only run issues make the run unsuccessful; findings, whatever their severity, do not count
  // here.
  json.boolean(issues.empty());
  if (!issues.empty()) {
    json.key("toolExecutionNotifications");
    json.begin_array();
    for (const RunIssue& issue : issues) {
      json.begin_object();
      (void)write_json_str_entry(json, "level", "error");
      json.key("message");
      (void)write_sarif_message(issue.display(), json);
      json.end_object();
    }
    json.end_array();
  }
  json.end_object();
}

}  // namespace

// Builds the list of rules and the index from id to position that results refer to. Described
// rules come first in the report's order, then one bare entry for each id that occurs only in
// findings, so that every finding's rule has a position.
SarifRuleTable sarif_rule_table(const LintReport& report) {
  SarifRuleTable table;
  for (const RuleDescriptor& descriptor : report.rules) {
    table.rules.push_back(
        SarifRule{descriptor.id, descriptor.summary, sarif_level(descriptor.severity), descriptor.code});
  }
  platform::TextSet described;
  for (const RuleDescriptor& descriptor : report.rules) described.insert(descriptor.id);
  std::vector<std::string_view> undescribed;
  for (const Diagnostic& finding : report.diagnostics) {
    if (!described.contains(finding.rule)) undescribed.push_back(finding.rule);
  }
  // `std::unique` drops only neighbouring duplicates, so the sort must come first. It also makes
  // the order independent of the findings: "z", "b", "z" end up as "b", "z".
  std::sort(undescribed.begin(), undescribed.end());
  undescribed.erase(std::unique(undescribed.begin(), undescribed.end()), undescribed.end());
  for (const std::string_view id : undescribed) table.rules.push_back(SarifRule{std::string(id), {}, {}, {}});
  // The index is built once the list is complete. Of two descriptors with one id both stay in the
  // list, and the index names the later one.
  for (std::size_t i = 0; i < table.rules.size(); ++i) table.index.insert_or_assign(table.rules[i].id, i);
  return table;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: "a b" gives
// "a%20b" and "é" gives "%C3%A9". The "/" is kept so that the path's folders stay separate.
std::string sarif_uri_encode(std::string_view path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // A lower bound only, as an escaped byte takes three characters.
  out.reserve(path.size());
  for (const char c : path) {
    // A plain `char` may be signed; a byte from 0x80 up would then be negative, and the shift
    // below would index outside the digits.
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (kept) {
      out += c;
    } else {
      out += '%';
      // High half first: 0xC3 gives 12 and 3, so "C3".
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0f];
    }
  }
  return out;
}

platform::WriteResult write_sarif_message(std::string_view text, platform::json::JsonWriter& json) {
  json.begin_object();
  (void)write_json_str_entry(json, "text", text);
  json.end_object();
  return json.status();
}

platform::WriteResult write_sarif(const LintReport& report, platform::OutputWriter& out) {
  const SarifRuleTable table = sarif_rule_table(report);
  std::vector<SarifResult> prepared;
  prepared.reserve(report.diagnostics.size());
  for (const Diagnostic& finding : report.diagnostics) {
    // The lookup needs no test for a missing entry, because the table was built from this same
    // report and holds the rule of every finding.
    prepared.push_back(SarifResult{table.index.find(finding.rule)->second, sarif_uri_encode(finding.path)});
  }

  platform::json::JsonWriter json(out);
  json.begin_object();
  (void)write_json_str_entry(json, "$schema", kSarifSchemaUrl);
  (void)write_json_str_entry(json, "version", "2.1.0");
  json.key("runs");
  json.begin_array();
  json.begin_object();
  json.key("tool");
  json.begin_object();
  json.key("driver");
  json.begin_object();
  (void)write_json_str_entry(json, "name", "zarvek");
  (void)write_json_str_entry(json, "version", report.version);
  json.key("rules");
  json.begin_array();
  for (const SarifRule& rule : table.rules) write_rule(rule, json);
  json.end_array();
  json.end_object();
  json.end_object();
  (void)write_json_str_entry(json, "columnKind", "unicodeCodePoints");
  json.key("results");
  json.begin_array();
  // `prepared` was filled in the order of the findings, so one index serves both.
  for (std::size_t i = 0; i < report.diagnostics.size(); ++i) write_result(report.diagnostics[i], prepared[i], json);
  json.end_array();
  json.key("invocations");
  json.begin_array();
  // One invocation is written for every report, also when there are no run issues.
  write_invocation(report.run_issues, json);
  json.end_array();
  json.end_object();
  json.end_array();
  json.end_object();
  // The results of the writes above are dropped, so this is the only one the caller sees.
  return json.finish();
}

}  // namespace zarvek_core
