// family.toml: the record of one family folder (its code letters, a one-line description, and
// for a family of a project catalog the built-in family it extends).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/read_error.hpp"

namespace zarvek_catalog {

struct FamilyRecord {
  std::string code;
  std::string description;
  std::optional<std::string> extends;
};

// Reads the whole text of a family.toml, or gives its first problem: the reader's message and,
// where known, its place.
std::expected<FamilyRecord, platform::ReadError> read_family_toml(std::string_view text);

}  // namespace zarvek_catalog
