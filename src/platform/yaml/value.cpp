// Core-schema resolution of scalars, value descriptions and the value tree.
#include "platform/yaml/value.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/reader/messages.hpp"

namespace platform::yaml {
namespace {

// `resolve_scalar` compares what follows this prefix, such as `int`, to choose the kind a tag
// forces.
constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";

// Empty text counts as null, so callers must settle quoting first: a quoted empty scalar without a
// tag never gets here. Other spellings, such as nULL, stay text.
bool is_null_text(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

// Exactly these six spellings are booleans; yes, no, on and off stay text.
std::optional<bool> bool_of(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

bool all_digits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    // The cast matters because `std::isxdigit` is undefined for a negative `char`, which a
    // non-ASCII byte can be.
    const bool ok = base == 8    ? (c >= '0' && c <= '7')
                    : base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                 : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// [-+]?[0-9]+, 0o[0-7]+, 0x[0-9a-fA-F]+; none when the text is no integer or overflows.
std::optional<YamlValue> integer_of(std::string_view s) {
  int base = 10;
  bool negative = false;
  std::string_view digits = s;
  // A sign and a base prefix exclude each other: "-0x1F" takes the sign branch, leaves "0x1F" to
  // be checked as decimal and fails at the x. A plain leading zero does not mean octal, so "010"
  // is ten.
  if (s.starts_with("0o")) {
    base = 8;
    digits.remove_prefix(2);
  } else if (s.starts_with("0x")) {
    base = 16;
    digits.remove_prefix(2);
  } else if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    digits.remove_prefix(1);
  }
  // Also refuses a bare "0o", "0x", "-" or "+", whose digits are empty.
  if (!all_digits(digits, base)) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // A magnitude above 64 bits is no integer here; `plain_scalar` then tries it as a float, so
  // 18446744073709551616 becomes a floating point value.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!negative) return YamlValue{magnitude};
  // "-0" becomes unsigned zero, which keeps signed values strictly negative and lets -0 and 0
  // count as the same mapping key.
  if (magnitude == 0) return YamlValue{std::uint64_t{0}};
  // The negative range reaches one further than the positive: 9223372036854775808 is accepted as a
  // magnitude, one more is not.
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return std::nullopt;
  // The subtraction is done unsigned, where wrapping is defined: 5 becomes 2^64 - 5, which
  // converts to -5. Negating a signed magnitude would overflow for the lowest value.
  return YamlValue{static_cast<std::int64_t>(0 - magnitude)};
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, [-+]?\.inf, \.nan (three spellings each).
std::optional<double> float_of(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // Compares the whole text, not `body`, so a signed "-.nan" does not match; the scan below finds
  // no digits in it and it stays text.
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  std::size_t i = 0;
  // Advances `i` past a run of digits and returns its length, so zero tells the caller that a
  // required part is absent.
  auto digits = [&] {
    const std::size_t start = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    return i - start;
  };
  const std::size_t whole = digits();
  std::size_t fraction = 0;
  if (i < body.size() && body[i] == '.') {
    ++i;
    fraction = digits();
  }
  // One side of the point is enough: "5." and ".5" pass, while "." and "e5" do not.
  if (whole == 0 && fraction == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '-' || body[i] == '+')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  // `strtod` needs a terminated string, which a view does not promise. The scan above has already
  // fixed the grammar, as `strtod` alone would also take hexadecimal and "inf".
  const std::string copy(body);
  const double value = std::strtod(copy.c_str(), nullptr);
  return negative ? -value : value;
}

// The order decides the kind: `float_of` also accepts "12", so integers must be tried first or
// they would all become floats.
YamlValue plain_scalar(std::string_view s) {
  if (is_null_text(s)) return YamlValue{};
  if (auto b = bool_of(s)) return YamlValue{*b};
  if (auto i = integer_of(s)) return *i;
  if (auto f = float_of(s)) return YamlValue{*f};
  return YamlValue{std::string(s)};
}

std::string tag_mismatch(const YamlNode& node, std::string_view expected) {
  return reader::invalid_value(reader::describe_string(node.text), expected);
}

std::string duplicate_entry(const YamlValue& key) {
  if (key.is_null()) return "duplicate entry with null key";
  if (key.sequence() != nullptr || key.mapping() != nullptr) return "duplicate entry in YAML map";
  if (const std::string* s = key.string()) return "duplicate entry with key " + reader::quoted(*s);
  // With `open` at 8 and a size of 11, the cut takes 11 - 8 - 2 = 1 character from index 9. This
  // relies on the description ending in its closing backtick; the kinds described otherwise have
  // returned above.
  std::string text = describe(key);  // "integer `3`" -> "3"
  const std::size_t open = text.find('`');
  return "duplicate entry with key " + text.substr(open + 1, text.size() - open - 2);
}

// Equal keys have equal fingerprints and different keys different ones: the kind, then the
// value (collections spelled out in full, so the walk stays within the nesting limit).
std::string key_fingerprint(const YamlValue& value) {
  // The leading letter keeps kinds apart: the integer 1 prints as "u1", the text "1" as "s1:1".
  struct Print {
    std::string operator()(YamlValue::Null) const { return "~"; }
    std::string operator()(bool b) const { return b ? "t" : "f"; }
    std::string operator()(std::uint64_t u) const { return fmt::format("u{}", u); }
    std::string operator()(std::int64_t i) const { return fmt::format("i{}", i); }
    std::string operator()(double d) const { return fmt::format("d{}", reader::float_text(d)); }
    std::string operator()(const std::string& s) const {
      // The length comes first so that commas, colons or brackets inside a text cannot be mistaken
      // for the separators of an enclosing collection.
      std::string out = fmt::format("s{}", s.size());
      out += ':';
      out += s;
      return out;
    }
    std::string operator()(const YamlValue::Sequence& items) const {
      std::string out = fmt::format("[{}", items.size());
      for (const YamlValue& item : items) {
        out += ',';
        out += key_fingerprint(item);
      }
      return out;
    }
    std::string operator()(const YamlValue::Mapping& entries) const {
      // Entries are printed in their given order, so two mapping keys with the same entries in
      // another order count as different, as they do under `operator==`.
      std::string out = fmt::format("{{{}", entries.size());
      for (const YamlValueEntry& e : entries) {
        out += ',';
        out += key_fingerprint(e.key);
        out += ':';
        out += key_fingerprint(e.value);
      }
      return out;
    }
  };
  return std::visit(Print{}, value.data);
}

}  // namespace

// The variant compares the kind before the value, so the integer 1 and the float 1.0 are unequal.
bool operator==(const YamlValue& a, const YamlValue& b) { return a.data == b.data; }

std::expected<YamlValue, std::string> resolve_scalar(const YamlNode& node) {
  const std::string& tag = node.tag;
  // Standard tags are handled before the style is looked at, so a quoted "3" tagged as int still
  // becomes an integer.
  if (tag.starts_with(kTagPrefix)) {
    const std::string_view name = std::string_view(tag).substr(kTagPrefix.size());
    if (name == "int") {
      if (auto i = integer_of(node.text)) return *i;
      return std::unexpected(tag_mismatch(node, "an integer"));
    }
    if (name == "bool") {
      if (auto b = bool_of(node.text)) return YamlValue{*b};
      return std::unexpected(tag_mismatch(node, "a boolean"));
    }
    if (name == "float") {
      // Integers are tried first because `float_of` knows no prefixed forms: "0x10" tagged as
      // float gives 16.0. `integer_of` yields either an unsigned or a signed value, so the second
      // dereference always has one.
      if (auto i = integer_of(node.text)) {
        if (auto u = i->unsigned_integer()) return YamlValue{static_cast<double>(*u)};
        return YamlValue{static_cast<double>(*i->signed_integer())};
      }
      if (auto f = float_of(node.text)) return YamlValue{*f};
      return std::unexpected(tag_mismatch(node, "a float"));
    }
    if (name == "null") {
      if (is_null_text(node.text)) return YamlValue{};
      return std::unexpected(tag_mismatch(node, "null"));
    }
    // Other standard tags, such as str, keep the text as it is: 12 tagged as str stays "12".
    return YamlValue{node.text};
  }
  if (!tag.empty() || node.style != ScalarStyle::Plain) return YamlValue{node.text};
  return plain_scalar(node.text);
}

std::string describe(const YamlValue& value) {
  struct Describe {
    std::string operator()(YamlValue::Null) const { return reader::describe_unit(); }
    std::string operator()(bool b) const { return reader::describe_bool(b); }
    std::string operator()(std::uint64_t u) const { return reader::describe_unsigned(u); }
    std::string operator()(std::int64_t i) const { return reader::describe_integer(i); }
    std::string operator()(double d) const { return reader::describe_float(d); }
    std::string operator()(const std::string& s) const { return reader::describe_string(s); }
    std::string operator()(const YamlValue::Sequence&) const { return reader::describe_sequence(); }
    std::string operator()(const YamlValue::Mapping&) const { return reader::describe_map(); }
  };
  return std::visit(Describe{}, value.data);
}

std::string describe_node(const YamlNode& node) {
  // Must come before the kind checks, so that a tagged sequence or mapping is also described as an
  // enum.
  if (node.has_local_tag()) return reader::describe_enum();
  if (node.is_sequence()) return reader::describe_sequence();
  if (node.is_mapping()) return reader::describe_map();
  auto value = resolve_scalar(node);
  return value ? describe(*value) : reader::describe_string(node.text);
}

ReadError node_error(const YamlNode& node, std::string path, std::string message) {
  // The record takes the message before the path, the reverse of this function's parameters; both
  // are strings, so a swap would compile.
  return ReadError{std::move(message), std::move(path), node.position};
}

// Walks depth first and stops at the first failure. A child's error is passed up unchanged, so it
// keeps the position of the innermost node, while `path` stays the same at every level.
std::expected<YamlValue, ReadError> to_value_tree(const YamlNode& node, const std::string& path,
                                                  const ValueTreeOptions& options) {
  if (node.has_local_tag()) {
    return std::unexpected(
        node_error(node, path, reader::invalid_type(reader::describe_enum(), options.local_tag_expectation)));
  }
  switch (node.kind) {
    case YamlNode::Kind::Scalar: {
      auto value = resolve_scalar(node);
      if (!value) return std::unexpected(node_error(node, path, std::move(value.error())));
      return std::move(*value);
    }
    case YamlNode::Kind::Sequence: {
      YamlValue::Sequence items;
      items.reserve(node.items.size());
      for (const YamlNode& item : node.items) {
        auto value = to_value_tree(item, path, options);
        if (!value) return std::unexpected(std::move(value.error()));
        items.push_back(std::move(*value));
      }
      return YamlValue{std::move(items)};
    }
    case YamlNode::Kind::Mapping: {
      YamlValue::Mapping entries;
      entries.reserve(node.entries.size());
      std::unordered_set<std::string> seen_keys;
      for (const YamlEntry& entry : node.entries) {
        auto key = to_value_tree(entry.key, path, options);
        if (!key) return std::unexpected(std::move(key.error()));
        // The key is checked after resolution, so 1 and 0x1 collide while 1 and "1" do not. The
        // check precedes the entry's value, so a repeated key is reported before any error inside
        // that value. Without `unique_keys` no fingerprint is built.
        if (options.unique_keys && !seen_keys.insert(key_fingerprint(*key)).second) {
          return std::unexpected(node_error(entry.key, path, duplicate_entry(*key)));
        }
        auto value = to_value_tree(entry.value, path, options);
        if (!value) return std::unexpected(std::move(value.error()));
        entries.push_back(YamlValueEntry{std::move(*key), std::move(*value)});
      }
      return YamlValue{std::move(entries)};
    }
  }
  // Each case above returns, so this null is reached only by a kind that none of them names.
  return YamlValue{};
}

}  // namespace platform::yaml
