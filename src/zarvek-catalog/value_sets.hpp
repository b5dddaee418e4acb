// The closed value sets that catalog files spell as TOML strings: their written names in
// declared order, conversion both ways, and the TOML reader of a value-set name.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/reader/messages.hpp"
#include "platform/toml/reading.hpp"

namespace zarvek_catalog {

enum class Status { Preview, Stable, Deprecated, Removed };
enum class DefaultSeverity { Error, Warning, Info };
enum class Scope { File, Project };
enum class Needs { Path, Bytes, Syntax };
enum class RunOn { Cli, Save, Type };
enum class ImplementationKind { Native, Norvel, Extension, Judgment, External };
enum class Runtime { Python, Node, Command };
enum class When { Edit, Turn, PullRequest };
enum class OptionType { Int, Bool, String };

template <class E>
struct ValueSetNames;

template <>
struct ValueSetNames<Status> {
  static constexpr std::array<std::string_view, 4> names{"preview", "stable", "deprecated", "removed"};
};
template <>
struct ValueSetNames<DefaultSeverity> {
  static constexpr std::array<std::string_view, 3> names{"error", "warning", "info"};
};
template <>
struct ValueSetNames<Scope> {
  static constexpr std::array<std::string_view, 2> names{"file", "project"};
};
template <>
struct ValueSetNames<Needs> {
  static constexpr std::array<std::string_view, 3> names{"path", "bytes", "syntax"};
};
template <>
struct ValueSetNames<RunOn> {
  static constexpr std::array<std::string_view, 3> names{"cli", "save", "type"};
};
template <>
struct ValueSetNames<ImplementationKind> {
  static constexpr std::array<std::string_view, 5> names{"native", "norvel", "extension", "judgment", "external"};
};
template <>
struct ValueSetNames<Runtime> {
  static constexpr std::array<std::string_view, 3> names{"python", "node", "command"};
};
template <>
struct ValueSetNames<When> {
  static constexpr std::array<std::string_view, 3> names{"edit", "turn", "pull-request"};
};
template <>
struct ValueSetNames<OptionType> {
  static constexpr std::array<std::string_view, 3> names{"int", "bool", "string"};
};

// The written names of a value set, in declared order.
template <class E>
constexpr std::span<const std::string_view> value_names() {
  return ValueSetNames<E>::names;
}

// The written name of a value, as files and exports carry it.
template <class E>
constexpr std::string_view name_of(E value) {
  return value_names<E>()[static_cast<std::size_t>(value)];
}

// The value a name spells, or "unknown variant `{}`, expected {}".
template <class E>
std::expected<E, std::string> value_from_name(std::string_view name) {
  const auto names = value_names<E>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::unexpected(platform::reader::unknown_variant(name, names));
}

// Reads a value-set name from TOML: a string, or a one-entry table whose key is the name
// and whose value is empty.
template <class E>
platform::toml::TomlRead<E> read_value_name(const platform::toml::TomlValue& value) {
  const auto index = platform::toml::read_toml_name(value, value_names<E>());
  if (!index) return std::unexpected(index.error());
  return static_cast<E>(*index);
}

// The status as messages name it: "Preview", "Stable", "Deprecated", "Removed".
std::string_view status_display_name(Status status);

}  // namespace zarvek_catalog
