// The native rules the program knows: the factory that makes the object of an active rule,
// and the check that every native rule of a catalog is one of them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/value.hpp"
#include "zarvek-catalog/catalog.hpp"
#include "zarvek-core/native/native_rule.hpp"

namespace zarvek_core {

// The object of the rule `id` with its effective options, taking copies of what it needs of
// `inputs`; none for an id that has no object (including the native ids whose findings other
// parts of the program make).
std::unique_ptr<NativeRule> make_native_rule(std::string_view id,
                                             const std::map<std::string, platform::toml::TomlValue>& options,
                                             const NativeRuleInputs& inputs);

// Whether the program implements a native rule of this id: the five rule objects, "io-error",
// "external-config", "unused-suppression" and "invalid-suppression".
bool is_known_native_rule(std::string_view id);

// The ids, in catalog order, of the rules that have an implementation of kind native and are
// not known to the program; none when there is no such rule.
std::optional<std::vector<std::string>> unimplemented_native_rules(const zarvek_catalog::Catalog& catalog);

// A catalog that declares native rules the program does not implement.
struct MissingImplementations {
  std::vector<std::string> slugs;

  // "the catalog has native rules that this build does not implement: {}" with ", " between ids.
  std::string display() const;
  // MissingImplementations { slugs: ["…", …] }
  std::string debug() const;

  friend bool operator==(const MissingImplementations&, const MissingImplementations&) = default;
};

}  // namespace zarvek_core
