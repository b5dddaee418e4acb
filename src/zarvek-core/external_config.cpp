// The fragments of external rules, the place of their project files and the containment
// test of TOML values.
#include "zarvek-core/external_config.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zarvek_core {

using platform::toml::TomlArray;
using platform::toml::TomlTable;
using platform::toml::TomlValue;

std::vector<ExternalConfigCheck> external_config_checks(const zarvek_catalog::Rule& rule) {
  static constexpr std::string_view kConfigFolder = "config/";
  std::vector<ExternalConfigCheck> checks;
  for (const auto& implementation : rule.implementations) {
    if (implementation.kind != zarvek_catalog::ImplementationKind::External) continue;
    // All three optionals are dereferenced below, so an implementation that lacks one of them
    // yields no check and no error.
    if (!implementation.tool || !implementation.config || !implementation.file_text) continue;
    // This test also keeps the `substr` below in range; a `config` of exactly "config/" passes and
    // gives an empty target.
    if (!implementation.config->starts_with(kConfigFolder)) continue;
    // The cut is made on a view, not on the string, because `std::string::substr` would return a
    // temporary and leave `target` dangling. "config/a/b.toml" becomes "a/b.toml".
    checks.push_back(ExternalConfigCheck{
        rule.id, *implementation.tool, std::string_view(*implementation.config).substr(kConfigFolder.size()),
        *implementation.file_text, rule.standard ? std::optional<std::string_view>(*rule.standard) : std::nullopt});
  }
  return checks;
}

std::expected<std::filesystem::path, std::string> config_target_path(std::string_view target) {
  const auto refused = [&] {
    return std::unexpected(fmt::format(
        "{} lies outside the project root, so zarvek does not read it for the configuration of an external rule",
        target));
  };
  if (target.starts_with('/')) return refused();
  // Whole components are compared, so "a..b" passes, while "a/../b" is cut into "a" and then "..",
  // which refuses it. `<=` admits one last, empty component after a trailing slash; `at` then
  // becomes size + 1 and ends the loop.
  for (std::size_t at = 0; at <= target.size();) {
    const std::size_t slash = std::min(target.find('/', at), target.size());
    if (target.substr(at, slash - at) == "..") return refused();
    at = slash + 1;
  }
  return std::filesystem::path(target);
}

bool toml_table_contains(const TomlTable& table, const TomlTable& fragment) {
  // Keys found only in `table` are ignored, and an empty fragment is held by any table.
  return std::all_of(fragment.entries.begin(), fragment.entries.end(), [&](const auto& entry) {
    const TomlValue* value = table.find(entry.key);
    return value != nullptr && value_contains(*value, entry.value);
  });
}

bool value_contains(const TomlValue& value, const TomlValue& fragment) {
  // Must come first: each branch below tests only `value` and dereferences the same accessor of
  // `fragment` unchecked.
  if (value.kind() != fragment.kind()) return false;
  if (const TomlTable* table = value.as_table()) return toml_table_contains(*table, *fragment.as_table());
  if (const TomlArray* array = value.as_array()) return array_contains(*array, *fragment.as_array());
  if (const double* number = value.as_float()) return *number == *fragment.as_float();  // NaN equals nothing
  if (const std::string* text = value.as_string()) return *text == *fragment.as_string();
  if (const std::int64_t* integer = value.as_integer()) return *integer == *fragment.as_integer();
  if (const bool* flag = value.as_bool()) return *flag == *fragment.as_bool();
  // Reached by elimination, so a further kind of value needs its own branch above.
  return *value.as_date_time() == *fragment.as_date_time();
}

bool array_contains(const TomlArray& array, const TomlArray& fragment_items) {
  // An empty fragment array is held by any array. Items match by containment: [{a = 1, b = 2}]
  // holds [{a = 1}].
  return std::all_of(fragment_items.begin(), fragment_items.end(), [&](const TomlValue& wanted) {
    return std::any_of(array.begin(), array.end(), [&](const TomlValue& item) { return value_contains(item, wanted); });
  });
}

}  // namespace zarvek_core
