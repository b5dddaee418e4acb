// Reading expected.json and the judge's report with the record reader, and judging verdicts.
#include "zarvek-authoring/judge_verdicts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "platform/json/parse.hpp"
#include "platform/json/record.hpp"
#include "platform/json/subject_position.hpp"
#include "platform/reader/messages.hpp"

namespace zarvek_authoring {

namespace {

using platform::json::JsonRead;
using platform::json::JsonValue;
using platform::json::read_json_string;
using platform::reader::field;
using platform::reader::Presence;
using platform::reader::RecordShape;
using platform::reader::Step;
using platform::reader::UnknownKeys;
namespace reader = platform::reader;

// The order must match the enumerators of VerdictBand, because read_band turns an index into a
// band and name_of turns a band into an index. For example "flag" at index 1 is VerdictBand::Flag.
constexpr std::array<std::string_view, 3> kBandNames{"act", "flag", "clear"};

// An error about `value`, which a reader that keeps no positions finds again in the text.
platform::ReadError error(std::string message, const JsonValue& value) {
  // The last field points at `value` and does not copy it, so the parsed document has to outlive
  // the error.
  return platform::ReadError{std::move(message), "", std::nullopt, &value};
}

// A value that is no string and a string that names no band fail with different messages; the
// second one is given the known names.
JsonRead<VerdictBand> read_band(const JsonValue& value) {
  const auto* text = value.get_if<std::string>();
  if (text == nullptr) {
    return std::unexpected(
        error(reader::invalid_type(platform::json::describe_json(value), "variant identifier"), value));
  }
  for (std::size_t i = 0; i < kBandNames.size(); ++i) {
    // The match is exact, so "Act" or " act" is refused.
    if (*text == kBandNames[i]) return static_cast<VerdictBand>(i);
  }
  return std::unexpected(error(reader::unknown_variant(*text, kBandNames), value));
}

// Tries the three number forms a parsed value can hold, so a JSON `1` and `1.0` both give 1.0. A
// string such as "0.5" is not converted and gives none.
std::optional<double> number_of(const JsonValue& value) {
  if (const auto* v = value.get_if<double>()) return *v;
  if (const auto* v = value.get_if<std::int64_t>()) return static_cast<double>(*v);
  if (const auto* v = value.get_if<std::uint64_t>()) return static_cast<double>(*v);
  return std::nullopt;
}

// Takes integers as well as fractions, and checks no range: a probability of 3 passes here.
JsonRead<double> read_number(const JsonValue& value) {
  if (auto number = number_of(value)) return *number;
  return std::unexpected(error(reader::invalid_type(platform::json::describe_json(value), "f64"), value));
}

// An optional bound, kept as it is written; null is no bound.
auto bound(std::optional<JsonValue> ExpectedVerdict::*member) {
  // The step never fails: a bound of the wrong type, say a string, is stored too, and
  // expected_verdict_problems reports it later together with the other problems of the file.
  return [member](ExpectedVerdict& verdict, const JsonValue& value) -> Step {
    if (!value.get_if<std::nullptr_t>()) verdict.*member = value;
    return {};
  };
}

JsonRead<ExpectedVerdict> read_expected_verdict(const JsonValue& value) {
  using V = ExpectedVerdict;
  // The shape is static, so it is built once, on the first call. Refusing unknown keys turns a
  // misspelt `min` into an error; otherwise the bound would be lost without a word.
  static const RecordShape<V, JsonValue> shape{"struct ExpectedVerdict",
                                               {{"file", field(&V::file, read_json_string), Presence::Required},
                                                {"band", field(&V::band, read_band), Presence::Required},
                                                {"min", bound(&V::min)},
                                                {"max", bound(&V::max)}},
                                               UnknownKeys::Refuse};
  return reader::read_record(value, shape);
}

JsonRead<std::vector<ExpectedVerdict>> read_expected_list(const JsonValue& value) {
  return reader::read_sequence(value, read_expected_verdict);
}

struct Verdict {
  std::string rule_id;
  double probability = 0;
  VerdictBand band = VerdictBand::Clear;
};

struct FileResult {
  std::string file;
  std::vector<Verdict> verdicts;
};

// The outermost object of the judge's report; its other keys are passed over.
struct Audit {
  std::vector<FileResult> by_file;
};

JsonRead<Verdict> read_verdict(const JsonValue& value) {
  // Unknown keys are ignored because the report is the judge's output and may carry more than the
  // three keys used here.
  static const RecordShape<Verdict, JsonValue> shape{
      "struct Verdict",
      {{"ruleId", field(&Verdict::rule_id, read_json_string), Presence::Required},
       {"probability", field(&Verdict::probability, read_number), Presence::Required},
       {"band", field(&Verdict::band, read_band), Presence::Required}},
      UnknownKeys::Ignore};
  return reader::read_record(value, shape);
}

JsonRead<std::vector<Verdict>> read_verdicts(const JsonValue& value) {
  return reader::read_sequence(value, read_verdict);
}

JsonRead<FileResult> read_file_result(const JsonValue& value) {
  // `verdicts` is not marked Required, and a FileResult starts with an empty list, which
  // read_judged_verdicts skips like a file without a verdict of the rule.
  static const RecordShape<FileResult, JsonValue> shape{"struct FileResult",
                                                        {{"file", field(&FileResult::file, read_json_string),
                                                          Presence::Required},
                                                         {"verdicts", field(&FileResult::verdicts, read_verdicts)}},
                                                        UnknownKeys::Ignore};
  return reader::read_record(value, shape);
}

JsonRead<std::vector<FileResult>> read_file_results(const JsonValue& value) {
  return reader::read_sequence(value, read_file_result);
}

// Parses the text, runs `read` on the document and turns a failure of either step into its display
// text. The caller gets a string and no longer sees a position or subject.
template <class Record>
std::expected<Record, std::string> parse_and_read(std::string_view text, JsonRead<Record> (*read)(const JsonValue&)) {
  auto parsed = platform::json::parse_json(text);
  if (!parsed) return std::unexpected(parsed.error().display());
  auto record = read(*parsed);
  // The text is made while `parsed` is still alive, since the error may point into it.
  if (!record) return std::unexpected(record.error().display());
  return std::move(*record);
}

JsonRead<Expected> read_expected_record(const JsonValue& value) {
  static const RecordShape<Expected, JsonValue> shape{"struct Expected",
                                                      {{"verdicts", field(&Expected::verdicts, read_expected_list),
                                                        Presence::Required}},
                                                      UnknownKeys::Refuse};
  return reader::read_record(value, shape);
}

JsonRead<Audit> read_audit_record(const JsonValue& value) {
  static const RecordShape<Audit, JsonValue> shape{
      "struct Audit", {{"byFile", field(&Audit::by_file, read_file_results), Presence::Required}}, UnknownKeys::Ignore};
  return reader::read_record(value, shape);
}

// The bound as a number, or none when it is absent; a bound that is no number is `bad`.
std::optional<double> bound_value(const std::optional<JsonValue>& value, bool& bad) {
  if (!value) return std::nullopt;
  auto number = number_of(*value);
  // The flag is only ever set, never cleared, so one `bad` can be passed for both bounds in turn.
  // An absent bound leaves it as it was.
  if (!number) bad = true;
  return number;
}

}  // namespace

// The view points at a string literal and stays valid for the whole run.
std::string_view name_of(VerdictBand band) { return kBandNames[static_cast<std::size_t>(band)]; }

std::expected<Expected, std::string> read_expected_verdicts(std::string_view text, bool linked) {
  if (!linked) return parse_and_read<Expected>(text, read_expected_record);
  // Its place alone: the file may be any file of the repository.
  const auto problem = [](std::optional<platform::SourcePosition> place) {
    return std::unexpected(reader::linked_file_problem(place, "expected.json"));
  };
  // Parses here instead of calling parse_and_read, because that helper's error is already text
  // that may quote the file, while this path needs the position and the document itself.
  auto parsed = platform::json::parse_json(text);
  if (!parsed) return problem(parsed.error().position);
  auto record = read_expected_record(*parsed);
  if (!record) {
    const platform::ReadError& error = record.error();
    // An error made by `error` has no position, only a pointer to the value, so the place is
    // looked up by finding that value in the text again. This needs `text` and `parsed` unchanged.
    return problem(error.position ? error.position
                                  : platform::json::json_subject_position(text, *parsed, error.subject));
  }
  // Lets expected_verdict_problems know that it must not quote the values of this file.
  record->linked = true;
  return std::move(*record);
}

std::expected<JudgedVerdicts, std::string> read_judged_verdicts(std::string_view text, std::string_view rule_id) {
  auto audit = parse_and_read<Audit>(text, read_audit_record);
  if (!audit) return std::unexpected(audit.error());
  JudgedVerdicts judged;
  for (const FileResult& result : audit->by_file) {
    const auto verdict = std::find_if(result.verdicts.begin(), result.verdicts.end(),
                                      [&](const Verdict& v) { return v.rule_id == rule_id; });
    // A file without a verdict of this rule gets no entry in the map, so a lookup tells "not
    // judged" from any judged band.
    if (verdict == result.verdicts.end()) continue;
    // Replaces an earlier entry: with 0.2 and then 0.9 for the same file, 0.9 is kept.
    judged.insert_or_assign(result.file, JudgedVerdict{verdict->probability, verdict->band});
  }
  return judged;
}

std::vector<std::string> expected_verdict_problems(const Expected& expected, const std::vector<std::string>& fixtures) {
  std::vector<std::string> problems;
  // Holds views into the strings of `expected`, which stay in place for the whole call.
  std::set<std::string_view> named;
  for (std::size_t index = 0; index < expected.verdicts.size(); ++index) {
    const ExpectedVerdict& verdict = expected.verdicts[index];
    const std::string key_path = fmt::format("verdicts[{}].file", index);
    const reader::FileValue file{verdict.file, expected.linked, "expected.json", key_path};
    // The insert fails from the second verdict of a file on, so a file named three times is
    // reported twice.
    if (!named.insert(verdict.file).second)
      problems.push_back(reader::value_problem(file, " has more than one verdict"));
    // The binary search relies on `fixtures` being sorted; in an unsorted list it could miss a
    // fixture that is there.
    if (!std::binary_search(fixtures.begin(), fixtures.end(), verdict.file)) {
      problems.push_back(reader::value_problem(file, " is not a fixture of the rule"));
    }
    // Whatever does not start with "valid/" counts as invalid. So "other/a.py" with `clear` gives
    // two problems: no fixture of the rule, and a band that does not fit.
    if (verdict.file.starts_with("valid/") && verdict.band != VerdictBand::Clear) {
      problems.push_back(reader::value_problem(
          file, fmt::format(" is valid and expects `{}`: a valid fixture expects `clear`", name_of(verdict.band))));
    } else if (!verdict.file.starts_with("valid/") && verdict.band == VerdictBand::Clear) {
      problems.push_back(reader::value_problem(
          file, fmt::format(" is invalid and expects `{}`: an invalid fixture expects `act` or `flag`",
                            name_of(verdict.band))));
    }
    bool bad = false;
    // An absent bound takes the end of the range, so `min` 0.7 alone means 0.7 to 1.
    const double min = bound_value(verdict.min, bad).value_or(0);
    const double max = bound_value(verdict.max, bad).value_or(1);
    // Both ends are allowed, as is `min` equal to `max`. With `min` 0.8 and `max` 0.5 only the
    // last test fails. Written as a negated whole, the condition would also catch a NaN, for which
    // each comparison is false.
    if (bad || !(min >= 0 && min <= 1 && max >= 0 && max <= 1 && min <= max)) {
      problems.push_back(
          reader::value_problem(file, ": `min` and `max` are probabilities, from 0 to 1, and `min` is not over `max`"));
    }
  }
  for (const std::string& fixture : fixtures) {
    if (!named.contains(fixture))
      problems.push_back(fmt::format("`{}` has no verdict in expected.json", reader::one_line(fixture)));
  }
  return problems;
}

VerdictComparison compare_verdict(const ExpectedVerdict& expected, const JudgedVerdict& judged) {
  // The flag is not read here, so a bound that is no number acts as absent;
  // expected_verdict_problems is the one that reports it.
  bool bad = false;
  const std::optional<double> min = bound_value(expected.min, bad);
  const std::optional<double> max = bound_value(expected.max, bad);
  // Only the text is rounded; the test below uses the full value. A judged 0.699 shows as 0.70 and
  // still misses a `min` of 0.7.
  const std::string got = fmt::format("{} {:.2f}", name_of(judged.band), judged.probability);
  const bool as_expected = judged.band == expected.band && (!min || judged.probability >= *min) &&
                           (!max || judged.probability <= *max);
  if (as_expected) return {true, got};
  // Only the bounds that were given are named, for example "flag 0.55, expected `act`, at least
  // 0.7".
  std::string wanted = fmt::format("expected `{}`", name_of(expected.band));
  if (min) wanted += fmt::format(", at least {}", *min);
  if (max) wanted += fmt::format(", at most {}", *max);
  return {false, fmt::format("{}, {}", got, wanted)};
}

}  // namespace zarvek_authoring
