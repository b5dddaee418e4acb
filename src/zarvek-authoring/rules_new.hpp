// The parts of `rules new` that decide before anything is written: the checks of the values
// that end up in file names, and the next free code of a family.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zarvek-catalog/catalog.hpp"

namespace zarvek_authoring {

// The prefix followed by the largest number that any rule code of the catalog has after that
// exact prefix, plus one, in at least three digits ("{}{:03}"); "{prefix}001" when none has.
std::string next_rule_code(const zarvek_catalog::Catalog& catalog, std::string_view prefix);

// The longest `--language` that `rules new` writes.
inline constexpr std::size_t kLongestLanguageName = 64;

// Why `--language` cannot name the rule's files: none for any name the catalog takes that can be
// written safely into file names, a YAML value and the scripts' string literals (ASCII letters,
// digits and "+-_.#", beginning with a letter or a digit, at most `kLongestLanguageName` long),
// in any case (it is written in small letters) and whether or not the pattern engine knows it.
std::optional<std::string> language_refusal(std::string_view language);

// Why `--config` cannot be the name of the rule's configuration fragment: none for a relative
// path without "..", control characters or an empty part.
std::optional<std::string> config_path_refusal(std::string_view config);

}  // namespace zarvek_authoring
