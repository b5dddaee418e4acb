// Reading implementation records from TOML.
#include "zarvek-catalog/implementation.hpp"

#include "platform/toml/record.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::field;
using platform::reader::Presence;
using platform::toml::read_toml_string;
using platform::toml::read_toml_string_list;
using platform::toml::TomlValue;

// Built on the first call and then shared for the rest of the run. An array element is read by
// position, so the order of `fields` is part of the format: a key put in the middle shifts the
// meaning of the values after it. A new key also changes the two 14s in `positional`. `file_text`
// and `file_linked` have no entry here, so they keep their defaults until the loader sets them.
const platform::reader::RecordShape<Implementation, TomlValue>& implementation_shape() {
  using I = Implementation;
  static const platform::reader::RecordShape<I, TomlValue> shape{
      .expected = "struct Implementation",
      .fields =
          {
              {"kind", field(&I::kind, read_value_name<ImplementationKind>), Presence::Required},
              {"runtime", field(&I::runtime, read_value_name<Runtime>)},
              {"languages", field(&I::languages, read_toml_string_list), Presence::Required},
              {"status", field(&I::status, read_value_name<Status>)},
              {"file", field(&I::file, read_toml_string)},
              {"command", field(&I::command, read_toml_string_list)},
              {"when", field(&I::when, read_value_name<When>)},
              {"question", field(&I::question, read_question)},
              {"covered-by", field(&I::covered_by, read_toml_string_list)},
              {"why-not-deterministic", field(&I::why_not_deterministic, read_toml_string)},
              {"tool", field(&I::tool, read_toml_string)},
              {"docs", field(&I::docs, read_toml_string)},
              {"codes", field(&I::codes, read_toml_string_list)},
              {"config", field(&I::config, read_toml_string)},
          },
      .positional = platform::reader::Positional{14, "struct Implementation with 14 elements", std::nullopt},
  };
  return shape;
}

}  // namespace

// Without `covered-by` or `codes` the lists stay empty, just as for an empty array. `command` is
// an optional list, so there the two cases stay apart.
platform::toml::TomlRead<Implementation> read_implementation(const TomlValue& value) {
  return platform::reader::read_record(value, implementation_shape());
}

}  // namespace zarvek_catalog
