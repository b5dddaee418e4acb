// Reading the extension result records with the typed JSON reader.
#include "zarvek-ext/records.hpp"

#include <array>
#include <string_view>

#include "platform/json/record.hpp"

namespace zarvek_ext {

namespace {

using platform::JsonRead;
using platform::JsonValue;

constexpr std::array<std::string_view, 2> kRuleInfoFields{"id", "languages"};
constexpr std::array<std::string_view, 1> kInitializeFields{"rules"};
constexpr std::array<std::string_view, 6> kDiagnosticFields{"path", "rule", "severity", "start", "end", "message"};
constexpr std::array<std::string_view, 1> kLintFields{"diagnostics"};

// Stores a successfully read field value.
template <class T>
JsonRead<void> store(T& into, JsonRead<T> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  into = std::move(*read);
  return {};
}

JsonRead<RuleInfo> read_rule_info(const JsonValue& value, std::string_view path) {
  RuleInfo rule;
  auto read = platform::read_json_record(
      value, {"RuleInfo", kRuleInfoFields}, path,
      [&](std::size_t field, const JsonValue& v, std::string_view at) -> JsonRead<void> {
        if (field == 0) return store(rule.id, platform::read_json_string(v, at));
        return store(rule.languages, platform::read_json_sequence(v, at, platform::read_json_string));
      });
  if (!read) return std::unexpected(std::move(read.error()));
  return rule;
}

JsonRead<WireDiagnostic> read_wire_diagnostic(const JsonValue& value, std::string_view path) {
  WireDiagnostic d;
  auto read = platform::read_json_record(
      value, {"WireDiagnostic", kDiagnosticFields}, path,
      [&](std::size_t field, const JsonValue& v, std::string_view at) -> JsonRead<void> {
        switch (field) {
          case 0: return store(d.path, platform::read_json_string(v, at));
          case 1: return store(d.rule, platform::read_json_string(v, at));
          case 2: return store(d.severity, platform::read_json_string(v, at));
          case 3: return store(d.start, platform::read_json_usize(v, at));
          case 4: return store(d.end, platform::read_json_usize(v, at));
          default: return store(d.message, platform::read_json_string(v, at));
        }
      });
  if (!read) return std::unexpected(std::move(read.error()));
  return d;
}

// A record whose one field is a list, read element by element.
template <class ReadElement>
auto read_list_record(const JsonValue& value, const platform::JsonRecordShape& shape, ReadElement read_element) {
  using List = typename std::invoke_result_t<ReadElement&, const JsonValue&, std::string_view>::value_type;
  std::vector<List> list;
  auto read = platform::read_json_record(value, shape, "",
                                         [&](std::size_t, const JsonValue& v, std::string_view at) -> JsonRead<void> {
                                           return store(list, platform::read_json_sequence(v, at, read_element));
                                         });
  return read ? JsonRead<std::vector<List>>(std::move(list)) : std::unexpected(std::move(read.error()));
}

}  // namespace

std::expected<InitializeResult, platform::ReadError> read_initialize_result(const JsonValue& result) {
  auto rules = read_list_record(result, {"InitializeResult", kInitializeFields}, read_rule_info);
  if (!rules) return std::unexpected(std::move(rules.error()));
  return InitializeResult{std::move(*rules)};
}

std::expected<LintResult, platform::ReadError> read_lint_result(const JsonValue& result) {
  auto diagnostics = read_list_record(result, {"LintResult", kLintFields}, read_wire_diagnostic);
  if (!diagnostics) return std::unexpected(std::move(diagnostics.error()));
  return LintResult{std::move(*diagnostics)};
}

}  // namespace zarvek_ext
