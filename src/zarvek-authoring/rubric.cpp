// The rubric's JSON form, its compilation time, the lines of its rules and its up-to-date test.
#include "zarvek-authoring/rubric.hpp"

#include <fmt/format.h>

#include "platform/json/compare.hpp"
#include "platform/json/parse.hpp"
#include "platform/json/writer.hpp"
#include "zarvek-authoring/catalog_json.hpp"

namespace zarvek_authoring {

namespace {

using platform::json::JsonArray;
using platform::json::JsonObject;
using platform::json::JsonValue;

// Drops the member `key` of every object of the array under `list` whose value passes `drop`.
template <typename Drop>
void drop_members(JsonValue& document, std::string_view list, std::string_view key, Drop drop) {
  // A document of another form, such as an array at the top or a `list` that is no array, is left
  // as it is, without an error; the comparison afterwards decides.
  auto* object = document.get_if<JsonObject>();
  if (object == nullptr) return;
  for (auto& member : *object) {
    if (member.key != list) continue;
    auto* elements = member.value.get_if<JsonArray>();
    if (elements == nullptr) continue;
    for (auto& element : *elements) {
      auto* fields = element.get_if<JsonObject>();
      if (fields == nullptr) continue;
      std::erase_if(*fields,
                    [&](const platform::json::JsonMember& field) { return field.key == key && drop(field.value); });
    }
  }
}

// Equal when both lack the key, or both have it with equal values.
bool same_member(const JsonValue& a, const JsonValue& b, std::string_view key) {
  const JsonValue* in_a = a.find(key);
  const JsonValue* in_b = b.find(key);
  // If either is missing, the pointers are equal only when both are null, so a key on one side
  // alone counts as a difference.
  if (in_a == nullptr || in_b == nullptr) return in_a == in_b;
  return platform::json::json_equal(*in_a, *in_b);
}

}  // namespace

std::string write_rubric_json(const Rubric& rubric) {
  std::string text;
  platform::StringWriter sink(text);
  platform::json::JsonWriter writer(sink, platform::json::kPeopleIndent);
  writer.begin_object();
  writer.key("version");
  writer.unsigned_integer(rubric.version);
  writer.key("compiledAt");
  writer.string(rubric.compiled_at);
  writer.key("compiledBy");
  writer.string(rubric.compiled_by);
  writer.key("manual");
  writer.boolean(rubric.manual);
  writer.key("sources");
  writer.begin_array();
  for (const RubricSource& source : rubric.sources) {
    writer.begin_object();
    writer.key("path");
    writer.string(source.path);
    writer.end_object();
  }
  writer.end_array();
  writer.key("rules");
  writer.begin_array();
  for (const RubricRule& rule : rubric.rules) {
    writer.begin_object();
    writer.key("id");
    writer.string(rule.id);
    writer.key("text");
    writer.string(rule.text);
    writer.key("source");
    writer.begin_object();
    writer.key("path");
    writer.string(rule.source.path);
    // The key is left out, not written as null, when the rule has no known line.
    if (rule.source.line) {
      writer.key("line");
      writer.unsigned_integer(*rule.source.line);
    }
    writer.end_object();
    writer.key("scope");
    writer.begin_array();
    for (const std::string& glob : rule.scope) writer.string(glob);
    writer.end_array();
    writer.key("when");
    writer.string(zarvek_catalog::name_of(rule.when));
    writer.key("check");
    writer.begin_object();
    writer.key("type");
    writer.string(rule.check);
    writer.key("question");
    // `question` is written in either case, as null when the rule has no implementation or its
    // implementation has no question.
    if (rule.implementation != nullptr && rule.implementation->question) {
      write_question_json(*rule.implementation->question, writer);
    } else {
      writer.null();
    }
    writer.end_object();
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
  (void)writer.finish();
  return text;
}

// Turns seconds since 1970-01-01 UTC into a date with integer arithmetic alone, without the time
// zone or locale of the machine.
std::string compiled_at_text(std::uint64_t seconds) {
  const std::uint64_t days = seconds / 86400;
  const std::uint64_t rest = seconds % 86400;
  // Counts days from 1 March of year 0, so that a leap day is the last day of its year. For
  // `seconds` 0, z is 719468.
  const std::uint64_t z = days + 719468;
  // An era is 400 years, or 146097 days. Day 719468 lies in era 4, at day 135080 of it.
  const std::uint64_t era = z / 146097;
  const std::uint64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing: (135080 - 92 + 3 - 0) / 365 gives year
  // 369 of the era.
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 of the year gives month 10, which becomes January, day
  // 1.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next calendar year: 369 + 1600 + 1 is 1970.
  const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rest / 3600, rest % 3600 / 60,
                     rest % 60);
}

std::optional<std::uint64_t> rubric_rule_line(std::string_view agents_text, const zarvek_catalog::Rule& rule) {
  // The closing backtick and colon keep an id from matching a longer one that begins the same way.
  const std::string prefix = fmt::format("- {} `{}`:", rule.code, rule.id);
  std::uint64_t number = 0;
  while (!agents_text.empty()) {
    ++number;
    const std::size_t end = agents_text.find('\n');
    std::string_view line = agents_text.substr(0, end);
    // A carriage return is dropped only before a line feed, so a last line without a line feed
    // keeps its own.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(prefix)) return number;
    if (end == std::string_view::npos) break;
    agents_text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool rubric_is_up_to_date(std::string_view existing, const Rubric& rubric) {
  auto old = platform::json::parse_json(existing);
  if (!old) return false;
  // write_rubric_json writes no `sha`, so one in the existing file must not count as a difference.
  drop_members(*old, "sources", "sha", [](const JsonValue&) { return true; });
  // Only "active" is dropped. Any other status stays, and since the fresh rubric has none, the
  // file then counts as out of date.
  drop_members(*old, "rules", "status", [](const JsonValue& status) {
    const auto* text = status.get_if<std::string>();
    return text != nullptr && *text == "active";
  });
  // The new rubric is written and parsed again so that both sides are compared in the same JSON
  // form.
  const auto fresh = platform::json::parse_json(write_rubric_json(rubric));
  if (!fresh) return false;
  // Only sources and rules count; a different compile time, compiler, version or `manual` alone
  // leaves the file up to date.
  return same_member(*old, *fresh, "sources") && same_member(*old, *fresh, "rules");
}

}  // namespace zarvek_authoring
