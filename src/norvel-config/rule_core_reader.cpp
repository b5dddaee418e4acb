// Record shapes of the rule core and of the four transformation objects. A transformation
// object is one mapping entry naming its kind, whose value holds the kind's fields as a
// mapping or as a sequence of exactly three values in field order.
#include "norvel-config/rule_core_reader.hpp"

#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/rule_reader.hpp"
#include "platform/reader/messages.hpp"
#include "platform/yaml/record.hpp"

namespace norvel_config {
namespace {

using platform::ReadError;
using platform::reader::Presence;
using platform::reader::UnknownKeys;
using platform::yaml::nullable_field;
using platform::yaml::read_yaml_string;
using platform::yaml::YamlValue;
namespace reader = platform::reader;

template <class T>
using Read = std::expected<T, ReadError>;
template <class Record>
using Shape = reader::RecordShape<Record, YamlValue>;

// Only ever the reason of a failed try of the object form, which the untagged message hides.
std::unexpected<ReadError> refuse() {
  return std::unexpected(ReadError{"not a transformation object", "", std::nullopt});
}

// Accepts only values that fit in 32 bits and tries the two integer views of the node in turn.
// Text such as "3" gives neither view and ends in refuse(), so a quoted number is not converted.
Read<std::int32_t> read_i32(const YamlValue& value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The limit is cast to unsigned so that both sides compare as unsigned. 2147483647 passes this
  // test, while 2147483648 does not.
  if (const std::uint64_t* u = value.unsigned_integer(); u != nullptr && *u <= static_cast<std::uint64_t>(kMax)) {
    return static_cast<std::int32_t>(*u);
  }
  // The lower limit is inclusive: -2147483648 equals kMin and is accepted, -2147483649 falls
  // through to refuse().
  if (const std::int64_t* i = value.signed_integer(); i != nullptr && *i >= kMin) return static_cast<std::int32_t>(*i);
  return refuse();
}

// A name of `names`, whose index is the enum value.
template <class Enum, std::size_t N>
auto read_name(std::string_view (*name_of)(Enum)) {
  // The closure copies the function pointer, so it stays usable after read_name has returned. A
  // node that is not text skips the loop and is refused like an unknown name.
  return [name_of](const YamlValue& value) -> Read<Enum> {
    if (const std::string* text = value.string()) {
      // Index i is cast straight to the enum, so the enumerators must run from 0 to N - 1 without
      // gaps, and name_of must answer for each of them.
      for (std::size_t i = 0; i < N; ++i) {
        // The match is exact, including letter case, and the first index whose name matches wins.
        if (name_of(static_cast<Enum>(i)) == *text) return static_cast<Enum>(i);
      }
    }
    return refuse();
  };
}

// The count is written by hand. When StringCase gains a value it must grow too, otherwise the name
// of the new value is refused.
const auto read_case = read_name<StringCase, 7>(string_case_name);
// As above, 6 must stay equal to the number of Separator values that can be named in a document.
const auto read_separator_name = read_name<Separator, 6>(separator_name);

Read<std::vector<Separator>> read_separators(const YamlValue& value) {
  return reader::read_sequence(value, read_separator_name);
}
Read<std::vector<std::string>> read_ids(const YamlValue& value) {
  return reader::read_sequence(value, read_yaml_string);
}

// Three fields, as a mapping or as a sequence of exactly three values.
template <class Record>
Shape<Record> kind_shape(std::string expected, std::vector<reader::Field<Record, YamlValue>> fields) {
  // The order of `fields` is part of the accepted input, because the sequence form assigns values
  // by position. Reordering a list in one of the shapes below changes the meaning of existing
  // documents, even though the mapping form would still read the same.
  return Shape<Record>{
      .expected = std::move(expected),
      .fields = std::move(fields),
      .unknown = UnknownKeys::Ignore,
      .positional = reader::Positional{3, "3 elements in sequence", "3 elements in sequence"},
  };
}

const Shape<Substring<std::string>>& substring_shape() {
  using K = Substring<std::string>;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. Given as a sequence, `["$A", 1, -1]` sets source to `$A`, start_char to 1 and end_char
  // to -1.
  static const Shape<K> shape =
      kind_shape<K>("struct Substring", {{"source", reader::field(&K::source, read_yaml_string), Presence::Required},
                                         {"startChar", nullable_field(&K::start_char, read_i32)},
                                         {"endChar", nullable_field(&K::end_char, read_i32)}});
  return shape;
}

// The expression is compiled once the three texts are read.
struct ReplaceTexts {
  std::string source;
  std::string replace;
  std::string by;
};

const Shape<ReplaceTexts>& replace_shape() {
  using K = ReplaceTexts;
  // All three texts are required here. `replace` is still plain text at this stage, since Replace
  // itself holds the compiled expression, which read_transform_object makes from it.
  static const Shape<K> shape =
      kind_shape<K>("struct Replace", {{"source", reader::field(&K::source, read_yaml_string), Presence::Required},
                                       {"replace", reader::field(&K::replace, read_yaml_string), Presence::Required},
                                       {"by", reader::field(&K::by, read_yaml_string), Presence::Required}});
  return shape;
}

const Shape<Convert<std::string>>& convert_shape() {
  using K = Convert<std::string>;
  // `separatedBy` is a list even for one separator, since its reader goes through read_sequence.
  static const Shape<K> shape =
      kind_shape<K>("struct Convert", {{"source", reader::field(&K::source, read_yaml_string), Presence::Required},
                                       {"toCase", reader::field(&K::to_case, read_case), Presence::Required},
                                       {"separatedBy", nullable_field(&K::separated_by, read_separators)}});
  return shape;
}

const Shape<Rewrite<std::string>>& rewrite_shape() {
  using K = Rewrite<std::string>;
  // The rewriter ids are taken as text without checking that they exist. That is possible only
  // once the rewriters are registered, in check_transform_rewriters.
  static const Shape<K> shape =
      kind_shape<K>("struct Rewrite", {{"source", reader::field(&K::source, read_yaml_string), Presence::Required},
                                       {"rewriters", reader::field(&K::rewriters, read_ids), Presence::Required},
                                       {"joinBy", nullable_field(&K::join_by, read_yaml_string)}});
  return shape;
}

template <class Kind>
Read<TransformObject> read_kind(const YamlValue& value, const Shape<Kind>& shape) {
  // The record is read as its own type and then wrapped, so the kinds share one result type and
  // read_transform_object can return any of them.
  auto kind = reader::read_record(value, shape);
  if (!kind) return std::unexpected(std::move(kind.error()));
  return TransformObject(std::move(*kind));
}

Read<TransformObject> read_transform_object(const YamlValue& value) {
  const YamlValue::Mapping* entries = value.mapping();
  // The size test must come before the front() calls below, which need an entry. It also refuses
  // an object that names two kinds at once, such as one with both `substring` and `convert`.
  if (entries == nullptr || entries->size() != 1) return refuse();
  const std::string* kind = entries->front().key.string();
  const YamlValue& fields = entries->front().value;
  if (kind == nullptr) return refuse();
  if (*kind == "substring") return read_kind(fields, substring_shape());
  if (*kind == "convert") return read_kind(fields, convert_shape());
  if (*kind == "rewrite") return read_kind(fields, rewrite_shape());
  // This kind cannot use read_kind, because a step that can fail lies between reading the texts
  // and building the object.
  if (*kind == "replace") {
    auto texts = reader::read_record(fields, replace_shape());
    if (!texts) return std::unexpected(std::move(texts.error()));
    auto regex = compile_rule_regex(texts->replace);
    // The compile error is dropped in favour of the general refusal, as read_transformation
    // replaces every failure of the object form anyway.
    if (!regex) return refuse();
    return TransformObject(Replace<std::string>{std::move(texts->source), std::move(*regex), std::move(texts->by)});
  }
  return refuse();
}

// A name -> value mapping of the rule core, in the map type the core keeps.
template <class Map, class ReadEntry>
auto core_map(ReadEntry read_entry) {
  return [read_entry](const YamlValue& value) -> Read<Map> {
    auto read = reader::read_text_map(value, read_entry);
    if (!read) return std::unexpected(std::move(read.error()));
    // `read` is a local that is not used again, so its entries are moved into the new map instead
    // of copied.
    return Map(std::make_move_iterator(read->begin()), std::make_move_iterator(read->end()));
  };
}

const Shape<SerializableRuleCore>& rule_core_shape() {
  using C = SerializableRuleCore;
  // Only `rule` is required; the other three stay unset when absent, which later steps test before
  // using them. Rules in all sections share one reader, while `transform` entries go through
  // read_transformation.
  static const Shape<C> shape{
      .expected = "struct SerializableRuleCore",
      .fields = {{"rule", reader::field(&C::rule, read_serializable_rule), Presence::Required},
                 {"constraints", nullable_field(&C::constraints, core_map<ConstraintMap>(read_serializable_rule))},
                 {"utils", nullable_field(&C::utils, core_map<UtilMap>(read_serializable_rule))},
                 {"transform", nullable_field(&C::transform, core_map<TransformMap>(read_transformation))}},
      .unknown = UnknownKeys::Ignore,
      .keys = {.other_kinds = UnknownKeys::Ignore},
  };
  return shape;
}

}  // namespace

Read<SerializableRuleCore> read_serializable_rule_core(const YamlValue& value) {
  return reader::read_record(value, rule_core_shape());
}

Read<Transformation> read_transformation(const YamlValue& value) {
  // Text is settled first and is never tried as an object, so any string succeeds here, even one
  // that is not a valid transformation.
  if (const std::string* text = value.string()) return Transformation{*text};
  if (auto object = read_transform_object(value)) return Transformation{std::move(*object)};
  // The error of the failed object is discarded, and the new one has an empty path and no position
  // for the caller to complete.
  return std::unexpected(ReadError{reader::untagged_enum("Transformation"), "", std::nullopt});
}

}  // namespace norvel_config
