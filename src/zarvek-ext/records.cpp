// Reading the extension result records with the record reader.
#include "zarvek-ext/records.hpp"

#include <utility>

#include "platform/json/record.hpp"

namespace zarvek_ext {

namespace {

using platform::json::json_record;
using platform::json::JsonValue;
using platform::json::read_json_string;
using platform::json::read_json_usize;
using platform::reader::field;
using platform::reader::RecordShape;

// Turns a reply's "result" value into typed records by composing small readers. A shape pairs each
// key of a record with the member it fills and the reader for its value; sequence readers apply
// one element reader along a list. The two functions outside the anonymous namespace start from
// the outermost shape and reach the nested lists through these helpers, and an error comes back as
// the return value.
platform::json::JsonRead<std::vector<std::string>> read_strings(const JsonValue& value) {
  return platform::reader::read_sequence(value, read_json_string);
}

const RecordShape<RuleInfo, JsonValue>& rule_info_shape() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; the language makes this first construction safe when several threads arrive together.
  static const auto shape =
      json_record<RuleInfo>("RuleInfo", {{"id", field(&RuleInfo::id, read_json_string)},
                                         {"languages", field(&RuleInfo::languages, read_strings)}});
  return shape;
}

platform::json::JsonRead<RuleInfo> read_rule_info(const JsonValue& value) {
  return platform::reader::read_record(value, rule_info_shape());
}

const RecordShape<WireDiagnostic, JsonValue>& wire_diagnostic_shape() {
  using D = WireDiagnostic;
  // The shape sets types only. It does not compare `start` with `end`, or `rule` with the
  // announced ids, so a finding with start 9 and end 4 is passed on as it stands.
  static const auto shape = json_record<D>("WireDiagnostic", {{"path", field(&D::path, read_json_string)},
                                                              {"rule", field(&D::rule, read_json_string)},
                                                              {"severity", field(&D::severity, read_json_string)},
                                                              {"start", field(&D::start, read_json_usize)},
                                                              {"end", field(&D::end, read_json_usize)},
                                                              {"message", field(&D::message, read_json_string)}});
  return shape;
}

platform::json::JsonRead<WireDiagnostic> read_wire_diagnostic(const JsonValue& value) {
  return platform::reader::read_record(value, wire_diagnostic_shape());
}

platform::json::JsonRead<std::vector<RuleInfo>> read_rule_infos(const JsonValue& value) {
  return platform::reader::read_sequence(value, read_rule_info);
}

platform::json::JsonRead<std::vector<WireDiagnostic>> read_wire_diagnostics(const JsonValue& value) {
  return platform::reader::read_sequence(value, read_wire_diagnostic);
}

}  // namespace

// For {"rules": [{"id": "a", "languages": ["x", "x"]}]} the "rules" list goes to
// `read_rule_infos`, its one element to `read_rule_info`, and "languages" to `read_strings`, which
// keeps both entries.
std::expected<InitializeResult, platform::ReadError> read_initialize_result(const JsonValue& result) {
  static const auto shape =
      json_record<InitializeResult>("InitializeResult", {{"rules", field(&InitializeResult::rules, read_rule_infos)}});
  return platform::reader::read_record(result, shape);
}

std::expected<LintResult, platform::ReadError> read_lint_result(const JsonValue& result) {
  static const auto shape =
      json_record<LintResult>("LintResult", {{"diagnostics", field(&LintResult::diagnostics, read_wire_diagnostics)}});
  return platform::reader::read_record(result, shape);
}

}  // namespace zarvek_ext
