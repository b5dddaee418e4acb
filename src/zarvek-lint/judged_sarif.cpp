// Reading the judge's SARIF file with the record reader.
#include "zarvek-lint/judged_sarif.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/json/parse.hpp"
#include "platform/json/record.hpp"
#include "platform/json/subject_position.hpp"
#include "platform/text/percent_decode.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_lint::judged {

namespace {

using platform::json::JsonRead;
using platform::json::JsonValue;
using platform::reader::field;
using platform::reader::Presence;
using platform::reader::RecordShape;

// A record named `name` whose array form needs its first `required` elements.
template <class Record>
RecordShape<Record, JsonValue> judged_record(std::string_view name, std::size_t required,
                                             std::vector<platform::reader::Field<Record, JsonValue>> fields) {
  // The count is taken before `fields` is moved into the shape below, since the moved-from vector
  // could no longer tell it. It also picks the plural: "struct Region with 4 elements", but
  // "struct Message with 1 element".
  const std::size_t count = fields.size();
  return RecordShape<Record, JsonValue>{
      .expected = fmt::format("struct {}", name),
      .fields = std::move(fields),
      .unknown = platform::reader::UnknownKeys::Ignore,
      .positional =
          platform::reader::Positional{required,
                                       fmt::format("struct {} with {} element{}", name, count, count == 1 ? "" : "s"),
                                       "fewer elements in array"},
  };
}

// What `read` gives, or none for null.
template <class Read>
auto or_null(Read read) {
  // The value type of the result is derived from what `read` returns, so a reader of T becomes a
  // reader of optional T, matching the optional members of the records. `read` is captured by
  // value because the returned lambda outlives this call. An error of `read` passes through
  // unchanged; only null turns into none.
  return [read](const JsonValue& value)
             -> JsonRead<std::optional<typename std::invoke_result_t<Read, const JsonValue&>::value_type>> {
    if (value.is_null()) return std::nullopt;
    auto got = read(value);
    if (!got) return std::unexpected(std::move(got.error()));
    return std::move(*got);
  };
}

// Takes the function that yields the shape, not the shape itself, so a nested shape is first built
// when a value of that kind is read, not when the enclosing shape is put together.
template <class Record>
auto record_reader(const RecordShape<Record, JsonValue>& (*shape)()) {
  return [shape](const JsonValue& value) { return platform::reader::read_record(value, shape()); };
}

// Turns a reader of one element into a reader of a whole list. It nests freely with
// `record_reader`, which is how runs, results and locations are built up.
template <class Read>
auto list_of(Read read) {
  return [read](const JsonValue& value) { return platform::reader::read_sequence(value, read); };
}

// The array form needs all four elements although only `startLine` is required in the object form.
// `{"startLine": 3}` is accepted, while as an array the same region is `[3, null, null, null]`.
const RecordShape<Region, JsonValue>& region_shape() {
  using platform::json::read_json_usize;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The language makes this initialization happen once even when threads race for it. The
  // shapes below follow the same pattern.
  static const auto shape =
      judged_record<Region>("Region", 4,
                            {{"startLine", field(&Region::start_line, read_json_usize), Presence::Required},
                             {"startColumn", field(&Region::start_column, or_null(read_json_usize))},
                             {"endLine", field(&Region::end_line, or_null(read_json_usize))},
                             {"endColumn", field(&Region::end_column, or_null(read_json_usize))}});
  return shape;
}

const RecordShape<Artifact, JsonValue>& artifact_shape() {
  static const auto shape =
      judged_record<Artifact>("Artifact", 1,
                              {{"uri", field(&Artifact::uri, platform::json::read_json_string), Presence::Required}});
  return shape;
}

// `region` may be left out of an object, but the array form needs both elements, with null
// standing for no region.
const RecordShape<Physical, JsonValue>& physical_shape() {
  static const auto shape = judged_record<Physical>(
      "Physical", 2,
      {{"artifactLocation", field(&Physical::artifact_location, record_reader(artifact_shape)), Presence::Required},
       {"region", field(&Physical::region, or_null(record_reader(region_shape)))}});
  return shape;
}

const RecordShape<Location, JsonValue>& location_shape() {
  static const auto shape = judged_record<Location>(
      "Location", 1,
      {{"physicalLocation", field(&Location::physical_location, record_reader(physical_shape)), Presence::Required}});
  return shape;
}

const RecordShape<Message, JsonValue>& message_shape() {
  static const auto shape =
      judged_record<Message>("Message", 1,
                             {{"text", field(&Message::text, platform::json::read_json_string), Presence::Required}});
  return shape;
}

// Two elements are enough in the array form, so `locations` may be left off there as in an object;
// the result then has an empty list and becomes a finding about the whole change. Unlike `region`,
// the list is not wrapped in `or_null`, so null is not turned into an absent list here.
const RecordShape<SarifResult, JsonValue>& result_shape() {
  static const auto shape = judged_record<SarifResult>(
      "SarifResult", 2,
      {{"ruleId", field(&SarifResult::rule_id, platform::json::read_json_string), Presence::Required},
       {"message", field(&SarifResult::message, record_reader(message_shape)), Presence::Required},
       {"locations", field(&SarifResult::locations, list_of(record_reader(location_shape)))}});
  return shape;
}

// With no element needed, an empty array is read as a run without results, just like an empty
// object.
const RecordShape<Run, JsonValue>& run_shape() {
  static const auto shape =
      judged_record<Run>("Run", 0, {{"results", field(&Run::results, list_of(record_reader(result_shape)))}});
  return shape;
}

struct Sarif {
  std::vector<Run> runs;
};

// The reader of `runs` is the public `read_judged_sarif`, so a whole document and a `runs` value
// read on its own follow the same rules.
const RecordShape<Sarif, JsonValue>& sarif_shape() {
  static const auto shape =
      judged_record<Sarif>("Sarif", 1, {{"runs", field(&Sarif::runs, read_judged_sarif), Presence::Required}});
  return shape;
}

}  // namespace

std::expected<std::vector<Run>, platform::ReadError> read_judged_sarif(const JsonValue& runs) {
  return list_of(record_reader(run_shape))(runs);
}

// Text that is not JSON and JSON of the wrong form are both wrapped in the same outer message, so
// a caller sees one kind of failure with the particular cause inside.
std::expected<std::vector<Run>, platform::ChainedError> parse_judged_sarif(std::string_view text) {
  const auto not_sarif = [](std::string message) {
    return std::unexpected(platform::ChainedError(std::move(message)).wrap("the judged findings are not SARIF"));
  };
  auto document = platform::json::parse_json(text);
  if (!document) return not_sarif(document.error().display());
  auto sarif = platform::reader::read_record(*document, sarif_shape());
  if (!sarif) {
    // The tree keeps no positions: the value the error is about is found again in the text.
    platform::ReadError error = std::move(sarif.error());
    // A position that the error already carries is kept. The search needs both the text and the
    // parsed document, so it is done here, where both are still at hand.
    if (!error.position) error.position = platform::json::json_subject_position(text, *document, error.subject);
    return not_sarif(error.display());
  }
  return std::move(sarif->runs);
}

// The order matters: one character may be spread over several escapes. "%C3%A9" first becomes two
// bytes, which together are the UTF-8 form of "é"; checked one at a time, each byte would be
// ill-formed and be replaced.
std::string decode_uri(std::string_view uri) { return platform::utf8_lossy(platform::percent_decode(uri)); }

}  // namespace zarvek_lint::judged
