// Reading implementation records from TOML.
#include "zarvek-catalog/implementation.hpp"

#include <array>

#include "zarvek-catalog/record_reading.hpp"

namespace zarvek_catalog {

namespace {

using platform::toml::TomlValue;
using platform::toml::read_toml_string;
using platform::toml::read_toml_string_list;

constexpr std::array<std::string_view, 14> kFields{
    "kind",     "runtime",  "languages", "status", "file", "command", "when", "question", "covered-by",
    "why-not-deterministic", "tool", "docs", "codes", "config",
};
constexpr std::array<std::string_view, 2> kRequired{"kind", "languages"};

FieldRead read_field(Implementation& out, std::size_t field, const TomlValue& value) {
  switch (field) {
    case 0: return store(out.kind, read_value_name<ImplementationKind>(value));
    case 1: return store(out.runtime, read_value_name<Runtime>(value));
    case 2: return store(out.languages, read_toml_string_list(value));
    case 3: return store(out.status, read_value_name<Status>(value));
    case 4: return store(out.file, read_toml_string(value));
    case 5: return store(out.command, read_toml_string_list(value));
    case 6: return store(out.when, read_value_name<When>(value));
    case 7: return store(out.question, read_question(value));
    case 8: return store(out.covered_by, read_toml_string_list(value));
    case 9: return store(out.why_not_deterministic, read_toml_string(value));
    case 10: return store(out.tool, read_toml_string(value));
    case 11: return store(out.docs, read_toml_string(value));
    case 12: return store(out.codes, read_toml_string_list(value));
    default: return store(out.config, read_toml_string(value));
  }
}

}  // namespace

platform::toml::TomlRead<Implementation> read_implementation(const TomlValue& value) {
  Implementation out;
  const RecordShape shape{"struct Implementation", kFields, kRequired,
                          {kFields.size(), kFields.size(), "struct Implementation with 14 elements", std::nullopt}};
  const auto read = read_record(value, shape, [&](std::size_t field, const TomlValue& item) {
    return read_field(out, field, item);
  });
  if (!read) return std::unexpected(read.error());
  return out;
}

}  // namespace zarvek_catalog
