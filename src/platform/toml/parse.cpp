// The adapter over toml++: parses, maps its errors, and copies its tree into ours, putting
// each table's entries back into document order (toml++ keeps them sorted by key).
#ifndef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 0
#endif
#ifndef TOML_SHARED_LIB
// Has to be defined before the toml++ header is included, because the header reads it to decide
// how its functions are declared for linking.
#define TOML_SHARED_LIB 1
#endif
#include "platform/toml/parse.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <exception>
#include <tuple>

#include "platform/invariant.hpp"
#include "platform/toml/nesting.hpp"

namespace platform::toml {

namespace {

std::optional<SourcePosition> position_of(const ::toml::source_position& where) {
  if (where.line == 0) return std::nullopt;
  return SourcePosition{where.line, where.column};
}

// Fills just the parts the node has: a lone date leaves the time as constructed, a lone time
// leaves the date so.
TomlDateTime date_time_of(const ::toml::node& node) {
  const auto date_of = [](const ::toml::date& d) { return TomlDate{d.year, d.month, d.day}; };
  const auto time_of = [](const ::toml::time& t) { return TomlTime{t.hour, t.minute, t.second, t.nanosecond}; };
  TomlDateTime out;
  if (const auto* d = node.as_date()) out.date = date_of(d->get());
  if (const auto* t = node.as_time()) out.time = time_of(t->get());
  if (const auto* dt = node.as_date_time()) {
    out.date = date_of(dt->get().date);
    out.time = time_of(dt->get().time);
    // A local date-time has no offset and must stay distinct from one at UTC, whose offset is 0;
    // "+02:00" gives 120.
    if (dt->get().offset) out.offset_minutes = dt->get().offset->minutes;
  }
  return out;
}

// Recursion here is bounded: check_toml_nesting has refused deep key nesting before parsing,
// and toml++ refuses arrays and inline tables nested deeper than its own limit.
TomlValue convert(const ::toml::node& node);

TomlTable convert_table(const ::toml::table& table) {
  struct Keyed {
    std::optional<SourcePosition> key_position;
    SourcePosition order;
    std::string key;
    // Borrowed from the toml++ table, which has to outlive this list.
    const ::toml::node* node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(table.size());
  for (const auto& [key, node] : table) {
    const auto key_position = position_of(key.source().begin);
    const auto node_position = position_of(node.source().begin);
    // a table's first header or dotted key counts where its key first appears
    const SourcePosition order = key_position.value_or(node_position.value_or(SourcePosition{0, 0}));
    keyed.push_back(Keyed{key_position, order, std::string(key.str()), &node});
  }
  // Stable, so entries with equal positions, such as several that fell back to 0:0, keep the order
  // toml++ iterates them in. Entries at 0:0 come before all that have a real position.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.order.line, a.order.column) < std::tie(b.order.line, b.order.column);
  });
  TomlTable out;
  out.entries.reserve(keyed.size());
  // Each key is moved out of the list, which is safe only because the sort that carried it along
  // is over.
  for (auto& k : keyed) out.entries.push_back(TomlEntry{std::move(k.key), k.key_position, convert(*k.node)});
  return out;
}

TomlValue convert(const ::toml::node& node) {
  const auto position = position_of(node.source().begin);
  switch (node.type()) {
    case ::toml::node_type::string: return TomlValue(node.as_string()->get(), position);
    case ::toml::node_type::integer: return TomlValue(node.as_integer()->get(), position);
    case ::toml::node_type::floating_point: return TomlValue(node.as_floating_point()->get(), position);
    case ::toml::node_type::boolean: return TomlValue(node.as_boolean()->get(), position);
    case ::toml::node_type::date:
    case ::toml::node_type::time:
    case ::toml::node_type::date_time: return TomlValue(date_time_of(node), position);
    case ::toml::node_type::array: {
      TomlArray items;
      items.reserve(node.as_array()->size());
      for (const auto& item : *node.as_array()) items.push_back(convert(item));
      return TomlValue(std::move(items), position);
    }
    case ::toml::node_type::table: return TomlValue(convert_table(*node.as_table()), position);
    case ::toml::node_type::none: break;
  }
  // Every type a parsed node can have returned above, so arriving here means a broken assumption
  // and not bad input.
  invariant_failure("toml++ yielded a node without a type");
}

// Depends on toml++'s wording: a description without this phrase is passed on unchanged.
std::string message_of(std::string_view description) {
  // toml++ words a repeated key, table or dotted key as a redefinition
  if (description.find("cannot redefine existing") != std::string_view::npos) return "duplicate key";
  return std::string(description);
}

}  // namespace

std::expected<TomlValue, ReadError> parse_toml(std::string_view text) {
  // Has to come before the parse, since the stack could already overflow inside toml++ on deeply
  // nested keys.
  if (auto nesting = check_toml_nesting(text); !nesting) return std::unexpected(std::move(nesting.error()));
  try {
    // The toml++ tree lives only until the return; the conversion copies texts and numbers out of
    // it, so the result does not refer to it.
    const ::toml::table root = ::toml::parse(text);
    return TomlValue(convert_table(root), SourcePosition{1, 1});
  } catch (const ::toml::parse_error& error) {
    // This handler stands before the general one because parse_error is itself a std::exception;
    // in the other order its position would be lost.
    return std::unexpected(ReadError{message_of(error.description()), "", position_of(error.source().begin)});
  } catch (const std::exception& error) {
    // Any other standard exception from parsing or converting also becomes a ReadError, without a
    // position because it carries none.
    return std::unexpected(ReadError{error.what(), "", std::nullopt});
  }
}

}  // namespace platform::toml
