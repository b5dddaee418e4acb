// Reading judgment questions from TOML, and their criterion texts.
#include "zarvek-catalog/question.hpp"

#include <array>
#include <functional>
#include <utility>

#include "platform/reader_messages.hpp"
#include "zarvek-catalog/record_reading.hpp"

namespace zarvek_catalog {

namespace {

using platform::ReadError;
using platform::toml::TomlArray;
using platform::toml::TomlFieldsGiven;
using platform::toml::TomlKind;
using platform::toml::TomlPositionalShape;
using platform::toml::TomlRead;
using platform::toml::TomlValue;
namespace reader = platform::reader;

constexpr std::array<std::string_view, 3> kVariants{"boolean", "choice", "score"};
constexpr std::array<std::string_view, 2> kBooleanFields{"instructions", "criteria"};
constexpr std::array<std::string_view, 3> kChoiceFields{"instructions", "criteria", "violating"};
constexpr std::array<std::string_view, 3> kScoreFields{"instructions", "criteria", "violatingFrom"};
constexpr std::array<std::string_view, 2> kBooleanCriteriaFields{"true", "false"};
constexpr std::array<std::string_view, 1> kBooleanRequired{"instructions"};

constexpr std::string_view kTypeKey = "type";

// The variant that the value of `type` selects: its name, or its position in the list.
TomlRead<std::size_t> read_variant(const TomlValue& value) {
  if (const auto* name = value.as_string()) {
    for (std::size_t i = 0; i < kVariants.size(); ++i) {
      if (kVariants[i] == *name) return i;
    }
    return std::unexpected(platform::toml::toml_error_at(value, reader::unknown_variant(*name, kVariants)));
  }
  if (const auto* index = value.as_integer(); index != nullptr && *index >= 0) {
    if (static_cast<std::uint64_t>(*index) < kVariants.size()) return static_cast<std::size_t>(*index);
    return std::unexpected(platform::toml::toml_error_at(
        value, reader::invalid_value(reader::describe_integer(*index), "variant index 0 <= i < 3")));
  }
  return std::unexpected(platform::toml::toml_invalid_type(value, "variant identifier"));
}

TomlRead<BooleanCriteria> read_boolean_criteria(const TomlValue& value) {
  BooleanCriteria criteria;
  const auto read_field = [&](std::size_t field, const TomlValue& text) -> FieldRead {
    return store(field == 0 ? criteria.true_text : criteria.false_text, platform::toml::read_toml_string(text));
  };
  if (value.kind() == TomlKind::Array) {
    const TomlPositionalShape shape{2, 0, "struct BooleanCriteria with 2 elements", "2 elements in sequence"};
    if (auto read = platform::toml::read_toml_positional(value, shape, read_field); !read) {
      return std::unexpected(read.error());
    }
    return criteria;
  }
  if (auto read = platform::toml::read_toml_fields(value, "struct BooleanCriteria", kBooleanCriteriaFields, read_field);
      !read) {
    return std::unexpected(read.error());
  }
  return criteria;
}

TomlRead<std::vector<ChoiceOption>> read_choice_options(const TomlValue& value) {
  const auto table = platform::toml::expect_toml_table(value, "a table of options, each with its text");
  if (!table) return std::unexpected(table.error());
  std::vector<ChoiceOption> options;
  for (const auto& entry : table->get().entries) {
    auto text = platform::toml::read_toml_string(entry.value);
    if (!text) return std::unexpected(platform::toml::within_toml_key(std::move(text.error()), entry.key));
    options.push_back(ChoiceOption{entry.key, std::move(*text)});
  }
  return options;
}

// The reader of one variant's fields, by position in its field list.
struct VariantReader {
  std::span<const std::string_view> fields;
  std::span<const std::string_view> required;
  TomlPositionalShape shape;
  std::function<FieldRead(Question&, std::size_t, const TomlValue&)> read_field;
};

FieldRead read_boolean_field(Question& question, std::size_t field, const TomlValue& value) {
  auto& boolean = std::get<Question::Boolean>(question.value);
  if (field == 0) return store(boolean.instructions, platform::toml::read_toml_string(value));
  return store(boolean.criteria, read_boolean_criteria(value));
}

FieldRead read_choice_field(Question& question, std::size_t field, const TomlValue& value) {
  auto& choice = std::get<Question::Choice>(question.value);
  if (field == 0) return store(choice.instructions, platform::toml::read_toml_string(value));
  if (field == 1) return store(choice.criteria, read_choice_options(value));
  return store(choice.violating, platform::toml::read_toml_string_list(value));
}

FieldRead read_score_field(Question& question, std::size_t field, const TomlValue& value) {
  auto& score = std::get<Question::Score>(question.value);
  if (field == 0) return store(score.instructions, platform::toml::read_toml_string(value));
  if (field == 1) return store(score.criteria, platform::toml::read_toml_string_list(value));
  return store(score.violating_from, platform::toml::read_toml_unsigned(value, kUnsignedIntegerName));
}

VariantReader variant_reader(std::size_t variant) {
  switch (variant) {
    case 0:
      return {kBooleanFields, kBooleanRequired,
              TomlPositionalShape{2, 1, "struct variant Question::Boolean with 2 elements", "2 elements in sequence"},
              read_boolean_field};
    case 1:
      return {kChoiceFields, kChoiceFields,
              TomlPositionalShape{3, 3, "struct variant Question::Choice with 3 elements", "3 elements in sequence"},
              read_choice_field};
    default:
      return {kScoreFields, kScoreFields,
              TomlPositionalShape{3, 3, "struct variant Question::Score with 3 elements", "3 elements in sequence"},
              read_score_field};
  }
}

Question empty_question(std::size_t variant) {
  switch (variant) {
    case 0: return Question{Question::Boolean{}};
    case 1: return Question{Question::Choice{}};
    default: return Question{Question::Score{}};
  }
}

TomlRead<Question> read_question_table(const TomlValue& value) {
  const auto& entries = value.as_table()->entries;
  const TomlValue* type = nullptr;
  for (const auto& entry : entries) {
    if (entry.key == kTypeKey) type = &entry.value;
  }
  if (type == nullptr) return std::unexpected(platform::toml::toml_error_at(value, reader::missing_field(kTypeKey)));
  const auto variant = read_variant(*type);
  if (!variant) return std::unexpected(platform::toml::within_toml_key(variant.error(), kTypeKey));

  const VariantReader variant_fields = variant_reader(*variant);
  Question question = empty_question(*variant);
  // every entry but `type` is a field of the chosen variant
  TomlFieldsGiven given(variant_fields.fields.size(), false);
  for (const auto& entry : entries) {
    if (entry.key == kTypeKey) continue;
    std::size_t field = 0;
    while (field < variant_fields.fields.size() && variant_fields.fields[field] != entry.key) ++field;
    if (field == variant_fields.fields.size()) {
      return std::unexpected(platform::toml::toml_unknown_field(entry, variant_fields.fields));
    }
    if (auto read = variant_fields.read_field(question, field, entry.value); !read) {
      return std::unexpected(platform::toml::within_toml_key(std::move(read.error()), entry.key));
    }
    given[field] = true;
  }
  if (auto required = platform::toml::require_toml_fields(value, given, variant_fields.fields, variant_fields.required);
      !required) {
    return std::unexpected(required.error());
  }
  return question;
}

TomlRead<Question> read_question_array(const TomlValue& value) {
  const TomlArray& items = *value.as_array();
  if (items.empty()) return std::unexpected(platform::toml::toml_error_at(value, reader::missing_field(kTypeKey)));
  const auto variant = read_variant(items.front());
  if (!variant) return std::unexpected(platform::toml::within_toml_index(variant.error(), 0));
  const VariantReader variant_fields = variant_reader(*variant);
  Question question = empty_question(*variant);
  // the fields follow the type; their count leaves the type out
  const TomlValue fields(TomlArray(items.begin() + 1, items.end()), value.position());
  const auto read = platform::toml::read_toml_positional(
      fields, variant_fields.shape,
      [&](std::size_t field, const TomlValue& item) { return variant_fields.read_field(question, field, item); });
  if (!read) return std::unexpected(read.error());
  return question;
}

}  // namespace

const std::string& Question::instructions() const {
  return std::visit([](const auto& variant) -> const std::string& { return variant.instructions; }, value);
}

TomlRead<Question> read_question(const TomlValue& value) {
  switch (value.kind()) {
    case TomlKind::Table: return read_question_table(value);
    case TomlKind::Array: return read_question_array(value);
    case TomlKind::DateTime:
      return std::unexpected(platform::toml::toml_error_at(value, reader::missing_field(kTypeKey)));
    default: return std::unexpected(platform::toml::toml_invalid_type(value, "internally tagged enum Question"));
  }
}

std::vector<std::string_view> question_criteria_texts(const Question& question) {
  std::vector<std::string_view> texts;
  if (const auto* boolean = std::get_if<Question::Boolean>(&question.value)) {
    if (boolean->criteria) {
      if (boolean->criteria->true_text) texts.push_back(*boolean->criteria->true_text);
      if (boolean->criteria->false_text) texts.push_back(*boolean->criteria->false_text);
    }
  } else if (const auto* choice = std::get_if<Question::Choice>(&question.value)) {
    for (const auto& option : choice->criteria) texts.push_back(option.text);
  } else {
    for (const auto& level : std::get<Question::Score>(question.value).criteria) texts.push_back(level);
  }
  return texts;
}

}  // namespace zarvek_catalog
