// The record shape of a fix object and the three forms of `fix`.
#include "norvel-config/fixer_reader.hpp"

#include <utility>

#include "norvel-config/maybe_field.hpp"
#include "norvel-config/rule_reader.hpp"
#include "platform/reader/messages.hpp"
#include "platform/yaml/record.hpp"

namespace norvel_config {
namespace {

using platform::ReadError;
using platform::reader::Presence;
using platform::reader::UnknownKeys;
using platform::yaml::YamlValue;
namespace reader = platform::reader;

// The shape is built on the first call and shared by all later ones, so the returned reference
// stays valid.
const reader::RecordShape<SerializableFixConfig, YamlValue>& fix_config_shape() {
  using F = SerializableFixConfig;
  // The order of the rows is part of the input format: a sequence is read by position as template,
  // expandEnd, expandStart, title, so moving a row changes what such input means. Unknown keys are
  // ignored rather than refused.
  static const reader::RecordShape<F, YamlValue> shape{
      .expected = "struct SerializableFixConfig",
      .fields = {{"template", reader::field(&F::template_text, platform::yaml::read_yaml_string), Presence::Required},
                 {"expandEnd", reader::field(&F::expand_end, maybe(read_relation))},
                 {"expandStart", reader::field(&F::expand_start, maybe(read_relation))},
                 {"title", platform::yaml::nullable_field(&F::title, platform::yaml::read_yaml_string)}},
      .unknown = UnknownKeys::Ignore,
      .positional = reader::Positional{4, "struct SerializableFixConfig with 4 elements", "4 elements in sequence"},
      .keys = {.indices = true},
  };
  return shape;
}

std::expected<SerializableFixConfig, ReadError> read_fix_config(const YamlValue& value) {
  return reader::read_record(value, fix_config_shape());
}

}  // namespace

std::expected<SerializableFixer, ReadError> read_serializable_fixer(const YamlValue& value) {
  SerializableFixer fixer;
  if (const std::string* text = value.string()) {
    fixer.emplace<std::string>(*text);
    return fixer;
  }
  // This comes before the list form because a sequence may be either one: four values that fit the
  // fields become one fix object, and only a sequence refused as a record goes on. The reader's
  // own error is dropped here.
  if (auto config = read_fix_config(value)) {
    fixer.emplace<SerializableFixConfig>(std::move(*config));
    return fixer;
  }
  if (const YamlValue::Sequence* items = value.sequence()) {
    auto& list = fixer.emplace<std::vector<SerializableFixConfig>>();
    list.reserve(items->size());
    // One entry that does not fit rejects the whole list, and the partly filled vector goes away
    // with `fixer`. An empty sequence that gets this far fits as an empty list.
    bool fits = true;
    for (const YamlValue& item : *items) {
      auto config = read_fix_config(item);
      if (!config) {
        fits = false;
        break;
      }
      list.push_back(std::move(*config));
    }
    if (fits) return fixer;
  }
  return std::unexpected(ReadError{reader::untagged_enum("SerializableFixer"), "", std::nullopt});
}

}  // namespace norvel_config
