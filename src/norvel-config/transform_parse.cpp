// The string-form parser. Arguments are split first, then the kind is looked up, then the
// argument names, the required ones, and at last each value is read.
#include "norvel-config/transform_parse.hpp"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "platform/text/utf8.hpp"
#include "platform/yaml/node_reading.hpp"

namespace norvel_config {
namespace {

using platform::trim_white_space;
using platform::yaml::YamlNode;

template <class T>
using Parsed = std::expected<T, TransformParseError>;

std::unexpected<TransformParseError> fail(auto variant) {
  return std::unexpected(TransformParseError{std::move(variant)});
}

// The order must follow the enumerators of `StringCase`: `read_string_case` casts an index into
// this table to the enum, so a moved name would silently mean another case.
constexpr std::array<std::string_view, 7> kCaseNames = {"lowerCase", "upperCase", "capitalize", "camelCase",
                                                        "snakeCase", "kebabCase", "pascalCase"};
// Tied to the order of `Separator` in the same way, through `read_separator`.
constexpr std::array<std::string_view, 6> kSeparatorNames = {"caseChange", "dash",  "dot",
                                                             "slash",      "space", "underscore"};

// Views into the text passed to `parse_transform_string`, which has to outlive them; the kind
// parsers turn them into values of their own.
struct Argument {
  std::string_view key;
  std::string_view value;
};

// Splits `key=value, ...`; none on a syntax error.
std::optional<std::vector<Argument>> split_arguments(std::string_view args) {
  // For `startChar=1, endChar=-1` the first round stores `startChar` and `1`, skips the comma and
  // leaves `endChar=-1` for the second. Empty input gives an empty list, not a failure.
  std::vector<Argument> out;
  while (!args.empty()) {
    const std::size_t eq = args.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // A key reaches to the next `=`, commas included: `a, b=1` yields the key `a, b`, which
    // `match_arguments` then refuses.
    const std::string_view key = trim_white_space(args.substr(0, eq));
    const std::string_view v = platform::trim_white_space_start(args.substr(eq + 1));
    std::string_view value = v;
    std::string_view after;
    // A quoted or bracketed value may hold commas, so it ends at its closing character instead:
    // `[dash, dot]` stays one value.
    if (!v.empty() && (v.front() == '"' || v.front() == '\'' || v.front() == '[')) {
      const char close = v.front() == '[' ? ']' : v.front();
      const std::size_t end = v.find(close, 1);
      if (end == std::string_view::npos) return std::nullopt;
      // The delimiters stay in the value because `read_value` reads it as YAML, where they mark a
      // string or a list.
      value = v.substr(0, end + 1);
      after = v.substr(end + 1);
    } else if (const std::size_t comma = v.find(','); comma != std::string_view::npos) {
      value = v.substr(0, comma);
      after = v.substr(comma);
    }
    out.push_back({key, value});
    // Clears the way to the next key; after a trailing comma, as in `x=1,`, nothing is left and
    // the loop ends.
    after = platform::trim_white_space_start(after);
    while (!after.empty() && after.front() == ',') after.remove_prefix(1);
    args = trim_white_space(after);
  }
  return out;
}

// The value of each argument of the kind (the last one given wins); an unknown key fails.
template <std::size_t N>
Parsed<std::array<std::optional<std::string_view>, N>> match_arguments(const std::vector<Argument>& given,
                                                                       const std::array<std::string_view, N>& names) {
  // Slots follow the order of `names`, which is how callers tell the arguments apart; one not
  // given stays empty.
  std::array<std::optional<std::string_view>, N> values;
  for (const Argument& arg : given) {
    std::size_t i = 0;
    while (i < N && names[i] != arg.key) ++i;
    if (i == N) return fail(TransformParseError::InvalidArg{std::string(arg.key)});
    values[i] = arg.value;
  }
  return values;
}

// Reads one argument value as a YAML text with `read`.
template <class Read>
auto read_value(std::string_view text, Read&& read)
    -> Parsed<typename std::invoke_result_t<Read&, const YamlNode&>::value_type> {
  auto node = platform::yaml::read_single_yaml_node(text);
  if (!node) return fail(TransformParseError::ArgValue{std::move(node.error())});
  // an empty value is no value, whatever the field's type
  if (node->is_empty_plain()) {
    return fail(TransformParseError::ArgValue{platform::ReadError{"EOF while parsing a value", "", std::nullopt}});
  }
  // `read` reports a bare message, so the node's position is added to the error here.
  auto value = read(*node);
  if (!value)
    return fail(TransformParseError::ArgValue{platform::ReadError{std::move(value.error()), "", node->position}});
  return std::move(*value);
}

// Reads an optional argument into `field`; false and `error` set on failure.
template <class Field, class Read>
bool read_optional(const std::optional<std::string_view>& text, Field& field, Read&& read,
                   std::optional<TransformParseError>& error) {
  // An absent argument counts as success and leaves `field` as the caller set it.
  if (!text) return true;
  auto value = read_value(*text, read);
  if (!value) {
    error = std::move(value.error());
    return false;
  }
  field = std::move(*value);
  return true;
}

Parsed<TransformObject> parse_substring(std::string source, const std::vector<Argument>& given) {
  auto args = match_arguments(given, std::array<std::string_view, 2>{"startChar", "endChar"});
  if (!args) return std::unexpected(std::move(args.error()));
  Substring<std::string> out{std::move(source), std::nullopt, std::nullopt};
  std::optional<TransformParseError> error;
  // `||` stops at the first failure, so a bad `startChar` is reported before `endChar` is read,
  // and `error` is set whenever the branch is entered.
  if (!read_optional((*args)[0], out.start_char, platform::yaml::read_node_i32, error) ||
      !read_optional((*args)[1], out.end_char, platform::yaml::read_node_i32, error)) {
    return std::unexpected(std::move(*error));
  }
  return TransformObject(std::move(out));
}

Parsed<TransformObject> parse_replace(std::string source, const std::vector<Argument>& given) {
  auto args = match_arguments(given, std::array<std::string_view, 2>{"replace", "by"});
  if (!args) return std::unexpected(std::move(args.error()));
  // Both are checked before either value is read, so a missing `by` is reported even when the
  // expression does not compile.
  if (!(*args)[0]) return fail(TransformParseError::RequiredArg{"replace"});
  if (!(*args)[1]) return fail(TransformParseError::RequiredArg{"by"});
  auto expression = read_value(*(*args)[0], platform::yaml::read_node_text);
  if (!expression) return std::unexpected(std::move(expression.error()));
  // What gets compiled is the YAML value, with its quotes already removed: `'a+'` compiles as
  // `a+`.
  auto regex = compile_rule_regex(*expression);
  if (!regex) return fail(TransformParseError::Regex{std::move(regex.error().engine_message)});
  auto by = read_value(*(*args)[1], platform::yaml::read_node_text);
  if (!by) return std::unexpected(std::move(by.error()));
  return TransformObject(Replace<std::string>{std::move(source), std::move(*regex), std::move(*by)});
}

Parsed<TransformObject> parse_convert(std::string source, const std::vector<Argument>& given) {
  auto args = match_arguments(given, std::array<std::string_view, 2>{"toCase", "separatedBy"});
  if (!args) return std::unexpected(std::move(args.error()));
  if (!(*args)[0]) return fail(TransformParseError::RequiredArg{"to_case"});
  auto to_case = read_value(*(*args)[0], read_string_case);
  if (!to_case) return std::unexpected(std::move(to_case.error()));
  // Without `separatedBy` the field stays unset, and `apply_transform` then passes no separator
  // list on.
  Convert<std::string> out{std::move(source), *to_case, std::nullopt};
  std::optional<TransformParseError> error;
  const auto read_separators = [](const YamlNode& node) {
    return platform::yaml::read_node_sequence(node, read_separator);
  };
  if (!read_optional((*args)[1], out.separated_by, read_separators, error)) return std::unexpected(std::move(*error));
  return TransformObject(std::move(out));
}

Parsed<TransformObject> parse_rewrite(std::string source, const std::vector<Argument>& given) {
  auto args = match_arguments(given, std::array<std::string_view, 2>{"rewriters", "joinBy"});
  if (!args) return std::unexpected(std::move(args.error()));
  if (!(*args)[0]) return fail(TransformParseError::RequiredArg{"rewriters"});
  const auto read_ids = [](const YamlNode& node) {
    return platform::yaml::read_node_sequence(node, platform::yaml::read_node_text);
  };
  // The ids are kept as text and not looked up here; an unknown one passes parsing and is skipped
  // at match time.
  auto rewriters = read_value(*(*args)[0], read_ids);
  if (!rewriters) return std::unexpected(std::move(rewriters.error()));
  Rewrite<std::string> out{std::move(source), std::move(*rewriters), std::nullopt};
  std::optional<TransformParseError> error;
  // Unset and empty differ: without `joinBy` the rewrite keeps the text between edits, with an
  // empty one it drops that text.
  if (!read_optional((*args)[1], out.join_by, platform::yaml::read_node_text, error))
    return std::unexpected(std::move(*error));
  return TransformObject(std::move(out));
}

}  // namespace

std::expected<StringCase, std::string> read_string_case(const YamlNode& node) {
  auto index = platform::yaml::read_node_unit_variant(node, "StringCase", kCaseNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<StringCase>(*index);
}

std::expected<Separator, std::string> read_separator(const YamlNode& node) {
  auto index = platform::yaml::read_node_unit_variant(node, "Separator", kSeparatorNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<Separator>(*index);
}

// For `substring($A, startChar=1)` the name is `substring`, the source is `$A`, and `startChar=1`
// goes to `split_arguments`. White space around these parts is trimmed.
Parsed<TransformObject> parse_transform_string(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  const auto syntax = [&] { return fail(TransformParseError::Syntax{std::string(text)}); };
  // The first parenthesis ends the kind, so later ones, as in a pattern, belong to the arguments.
  const std::size_t open = trimmed.find('(');
  if (open == std::string_view::npos) return syntax();
  const std::string_view name = trim_white_space(trimmed.substr(0, open));
  std::string_view rest = trimmed.substr(open + 1);
  while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  const std::size_t comma = rest.find(',');
  // A comma after the source is required even without arguments: `substring($A)` is a syntax
  // error, while `substring($A,)` parses with both bounds unset.
  if (comma == std::string_view::npos) return syntax();
  // Copied, since the result must not depend on the caller's text.
  std::string source(trim_white_space(rest.substr(0, comma)));
  auto arguments = split_arguments(trim_white_space(rest.substr(comma + 1)));
  // Argument syntax is judged before the kind: `foo($A, x)` gives `Syntax`, `foo($A, x=1)` gives
  // `InvalidTransform`.
  if (!arguments) return syntax();
  if (name == "substring") return parse_substring(std::move(source), *arguments);
  if (name == "replace") return parse_replace(std::move(source), *arguments);
  if (name == "convert") return parse_convert(std::move(source), *arguments);
  if (name == "rewrite") return parse_rewrite(std::move(source), *arguments);
  return fail(TransformParseError::InvalidTransform{std::string(name)});
}

}  // namespace norvel_config
