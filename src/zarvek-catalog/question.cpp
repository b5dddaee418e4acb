// Reading judgment questions from TOML, and their criterion texts.
#include "zarvek-catalog/question.hpp"

#include <array>
#include <utility>

#include "platform/reader/key_path.hpp"
#include "platform/reader/messages.hpp"
#include "platform/toml/record.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::field;
using platform::reader::Positional;
using platform::reader::Presence;
using platform::reader::RecordShape;
using platform::toml::read_toml_string;
using platform::toml::read_toml_string_list;
using platform::toml::TomlArray;
using platform::toml::TomlKind;
using platform::toml::TomlRead;
using platform::toml::TomlTable;
using platform::toml::TomlValue;
namespace reader = platform::reader;

// The position in this list is the number that `type` may hold in place of a name and the one that
// `read_variant_of` switches on: `type = 1` means "choice". A change of order or length must also
// be made in that switch and in the "0 <= i < 3" message.
constexpr std::array<std::string_view, 3> kVariants{"boolean", "choice", "score"};
constexpr std::string_view kTypeKey = "type";

// The variant that the value of `type` selects: its name, or its position in the list.
TomlRead<std::size_t> read_variant(const TomlValue& value) {
  if (const auto* name = value.as_string()) {
    for (std::size_t i = 0; i < kVariants.size(); ++i) {
      if (kVariants[i] == *name) return i;
    }
    return std::unexpected(platform::toml::toml_error_at(value, reader::unknown_variant(*name, kVariants)));
  }
  // A negative number skips this block and is reported as a wrong type, while 3 or more is
  // reported as outside the range. Testing the sign first also keeps the cast to unsigned from
  // changing the value.
  if (const auto* index = value.as_integer(); index != nullptr && *index >= 0) {
    if (static_cast<std::uint64_t>(*index) < kVariants.size()) return static_cast<std::size_t>(*index);
    return std::unexpected(platform::toml::toml_error_at(value, reader::invalid_value(reader::describe_integer(*index),
                                                                                      "variant index 0 <= i < 3")));
  }
  return std::unexpected(platform::toml::toml_invalid_type(value, "variant identifier"));
}

// Neither text is required, so an empty table reads as criteria with both texts absent, which
// differs from a question that has no `criteria`.
const RecordShape<BooleanCriteria, TomlValue>& boolean_criteria_shape() {
  static const RecordShape<BooleanCriteria, TomlValue> shape{
      .expected = "struct BooleanCriteria",
      .fields = {{"true", field(&BooleanCriteria::true_text, read_toml_string)},
                 {"false", field(&BooleanCriteria::false_text, read_toml_string)}},
      .positional = Positional{0, "struct BooleanCriteria with 2 elements", "2 elements in sequence"},
  };
  return shape;
}

TomlRead<BooleanCriteria> read_boolean_criteria(const TomlValue& value) {
  return reader::read_record(value, boolean_criteria_shape());
}

// Collects into a vector to keep the order of the file, which a sorted map would lose. The first
// value that is not a string ends the reading, and its error gets the option's key as part of its
// path.
TomlRead<std::vector<ChoiceOption>> read_choice_options(const TomlValue& value) {
  const auto table = platform::toml::expect_toml_table(value, "a table of options, each with its text");
  if (!table) return std::unexpected(table.error());
  std::vector<ChoiceOption> options;
  for (const auto& entry : table->get().entries) {
    auto text = read_toml_string(entry.value);
    if (!text) return std::unexpected(reader::within_key(std::move(text.error()), entry.key));
    options.push_back(ChoiceOption{entry.key, std::move(*text)});
  }
  return options;
}

TomlRead<std::uint64_t> read_violating_from(const TomlValue& value) {
  return platform::toml::read_toml_unsigned(value, reader::kUnsignedIntegerName);
}

// The fields of each variant, which follow `type` in a table or in an array.
const RecordShape<Question::Boolean, TomlValue>& boolean_shape() {
  using B = Question::Boolean;
  // `criteria` is optional here, unlike in the two other variants: a yes-or-no question can stand
  // on its instructions alone.
  static const RecordShape<B, TomlValue> shape{
      .expected = "struct variant Question::Boolean",
      .fields = {{"instructions", field(&B::instructions, read_toml_string), Presence::Required},
                 {"criteria", field(&B::criteria, read_boolean_criteria)}},
      .positional = Positional{1, "struct variant Question::Boolean with 2 elements", "2 elements in sequence"},
  };
  return shape;
}

const RecordShape<Question::Choice, TomlValue>& choice_shape() {
  using C = Question::Choice;
  // `criteria` is a table from option name to text, while `violating` is a plain list of strings.
  // Reading does not relate the two to each other.
  static const RecordShape<C, TomlValue> shape{
      .expected = "struct variant Question::Choice",
      .fields = {{"instructions", field(&C::instructions, read_toml_string), Presence::Required},
                 {"criteria", field(&C::criteria, read_choice_options), Presence::Required},
                 {"violating", field(&C::violating, read_toml_string_list), Presence::Required}},
      .positional = Positional{3, "struct variant Question::Choice with 3 elements", "3 elements in sequence"},
  };
  return shape;
}

const RecordShape<Question::Score, TomlValue>& score_shape() {
  using S = Question::Score;
  // The key is spelled `violatingFrom` in the file, unlike the hyphenated keys of an
  // implementation.
  static const RecordShape<S, TomlValue> shape{
      .expected = "struct variant Question::Score",
      .fields = {{"instructions", field(&S::instructions, read_toml_string), Presence::Required},
                 {"criteria", field(&S::criteria, read_toml_string_list), Presence::Required},
                 {"violatingFrom", field(&S::violating_from, read_violating_from), Presence::Required}},
      .positional = Positional{3, "struct variant Question::Score with 3 elements", "3 elements in sequence"},
  };
  return shape;
}

// `Variant` is deduced from the shape, and the record read becomes the alternative of that type in
// `Question::value`.
template <class Variant>
TomlRead<Question> read_variant_fields(const TomlValue& fields, const RecordShape<Variant, TomlValue>& shape) {
  auto variant = reader::read_record(fields, shape);
  if (!variant) return std::unexpected(std::move(variant.error()));
  return Question{std::move(*variant)};
}

// Reads the fields of the variant at `variant` from a table or an array without the type.
TomlRead<Question> read_variant_of(std::size_t variant, const TomlValue& fields) {
  switch (variant) {
    case 0: return read_variant_fields(fields, boolean_shape());
    case 1: return read_variant_fields(fields, choice_shape());
    // `read_variant` yields 0, 1 or 2, so this is index 2, "score". A fourth variant needs a case
    // of its own, or it would be read with the fields of a score.
    default: return read_variant_fields(fields, score_shape());
  }
}

// The value must be a table, as `read_question` ensures, since the pointer is used without a test.
// The type is looked up in a first pass because it decides how the other entries are read and may
// stand after them.
TomlRead<Question> read_question_table(const TomlValue& value) {
  const auto& entries = value.as_table()->entries;
  const TomlValue* type = nullptr;
  for (const auto& entry : entries) {
    if (entry.key == kTypeKey) type = &entry.value;
  }
  if (type == nullptr) return std::unexpected(platform::toml::toml_error_at(value, reader::missing_field(kTypeKey)));
  const auto variant = read_variant(*type);
  if (!variant) return std::unexpected(reader::within_key(variant.error(), kTypeKey));
  // every entry but `type` is a field of the chosen variant
  TomlTable fields;
  // The variant shapes have no `type` field, so it is taken out first: `{ type = "boolean",
  // instructions = "..." }` leaves just `instructions`. The new table takes the position of the
  // original one.
  for (const auto& entry : entries) {
    if (entry.key != kTypeKey) fields.entries.push_back(entry);
  }
  return read_variant_of(*variant, TomlValue(std::move(fields), value.position()));
}

TomlRead<Question> read_question_array(const TomlValue& value) {
  const TomlArray& items = *value.as_array();
  // Must come before `front()`, which needs at least one element. An empty array gives the same
  // error as a table without `type`.
  if (items.empty()) return std::unexpected(platform::toml::toml_error_at(value, reader::missing_field(kTypeKey)));
  const auto variant = read_variant(items.front());
  if (!variant) return std::unexpected(reader::within_index(variant.error(), 0));
  // the fields follow the type; their count leaves the type out
  return read_variant_of(*variant, TomlValue(TomlArray(items.begin() + 1, items.end()), value.position()));
}

}  // namespace

// The lambda names its return type because a deduced one would be a copy, and the result would
// refer to a string that is already gone. The reference lasts as long as the question does and
// keeps its alternative.
const std::string& Question::instructions() const {
  return std::visit([](const auto& variant) -> const std::string& { return variant.instructions; }, value);
}

TomlRead<Question> read_question(const TomlValue& value) {
  switch (value.kind()) {
    case TomlKind::Table: return read_question_table(value);
    case TomlKind::Array: return read_question_array(value);
    // A date-time is reported like a table without `type`, not as a wrong kind like the other
    // values that are neither table nor array.
    case TomlKind::DateTime:
      return std::unexpected(platform::toml::toml_error_at(value, reader::missing_field(kTypeKey)));
    default: return std::unexpected(platform::toml::toml_invalid_type(value, "internally tagged enum Question"));
  }
}

// The views point into `question`, so it must outlive them unchanged; a temporary would leave them
// dangling.
std::vector<std::string_view> question_criteria_texts(const Question& question) {
  std::vector<std::string_view> texts;
  if (const auto* boolean = std::get_if<Question::Boolean>(&question.value)) {
    // Absent texts leave no gap: with just a false text the result has one element, so a position
    // does not tell true from false.
    if (boolean->criteria) {
      if (boolean->criteria->true_text) texts.push_back(*boolean->criteria->true_text);
      if (boolean->criteria->false_text) texts.push_back(*boolean->criteria->false_text);
    }
  } else if (const auto* choice = std::get_if<Question::Choice>(&question.value)) {
    for (const auto& option : choice->criteria) texts.push_back(option.text);
  } else {
    // The two other alternatives are ruled out above, so `std::get` finds a score here. With a
    // fourth alternative it would throw.
    for (const auto& level : std::get<Question::Score>(question.value).criteria) texts.push_back(level);
  }
  return texts;
}

}  // namespace zarvek_catalog
