// Parsing, checking and matching rule selectors.
#include "zarvek-config/selector.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/reader/messages.hpp"

namespace zarvek_config {

namespace {

using zarvek_catalog::Catalog;
using zarvek_catalog::Rule;

// Plain ASCII ranges, independent of the locale and well defined for negative `char` values,
// unlike the `<cctype>` functions.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of capital letters at the start of the text.
std::string_view leading_letters(std::string_view text) {
  // For `ZVSTRUC001` the loop stops at index 7 and yields `ZVSTRUC`; a text that starts with
  // anything else yields an empty view.
  std::size_t end = 0;
  while (end < text.size() && is_letter(text[end])) ++end;
  return text.substr(0, end);
}

// True for an empty text as well, so `parse_selector` deals with an empty rest before it asks.
bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

Selector selector_of(Selector::Kind kind, std::string_view text, std::string_view digits = {}) {
  return Selector{kind, std::string(text), std::string(digits)};
}

std::expected<Selector, std::string> parse_rule_id(std::string_view text) {
  // The split is at the first slash and both halves must be kebab-case; any further slash is left
  // in the second half for that check.
  const std::size_t slash = text.find('/');
  const bool valid = slash == std::string_view::npos ? zarvek_catalog::is_kebab_case(text)
                                                     : zarvek_catalog::is_kebab_case(text.substr(0, slash)) &&
                                                           zarvek_catalog::is_kebab_case(text.substr(slash + 1));
  if (valid) return selector_of(Selector::Kind::Id, text);
  return std::unexpected(fmt::format(
      "`{}` is not a selector: use `default`, `all`, a family (`ZVSTRUC`), a code or code prefix (`ZVSTRUC001`, "
      "`ZVSTRUC0`), a rule id (`no-utils`, or `acme/no-utils` in a catalog of the project) or `tag:<tag>`",
      platform::reader::one_line(text)));
}

bool is_family_letters(const Catalog& catalog, std::string_view letters) {
  return std::any_of(catalog.families.begin(), catalog.families.end(), [&](const auto& family) {
    // The length test makes the two codes meet exactly. With the catalog code `ZV` and the family
    // code `STRUC`, `ZVXSTRUC` has the right start and end but 8 letters instead of 7, and is
    // refused.
    return letters.size() == family.catalog_code.size() + family.code.size() &&
           letters.starts_with(family.catalog_code) && letters.ends_with(family.code);
  });
}

// The built-in code counts even when no family of the catalog carries it; other codes are known
// only through their families.
bool is_catalog_code(const Catalog& catalog, std::string_view letters) {
  return letters == zarvek_catalog::BUILTIN_CATALOG_CODE ||
         std::any_of(catalog.families.begin(), catalog.families.end(),
                     [&](const auto& family) { return family.catalog_code == letters; });
}

}  // namespace

std::expected<Selector, std::string> parse_selector(std::string_view text) {
  // The reserved words are tested first, since otherwise they would fall through to
  // `parse_rule_id` and be read as ids.
  if (text == "all") return selector_of(Selector::Kind::All, "");
  if (text == "default") return selector_of(Selector::Kind::Default, "");
  if (text.starts_with("tag:")) {
    const std::string_view tag = text.substr(4);
    if (zarvek_catalog::is_kebab_case(tag)) return selector_of(Selector::Kind::Tag, tag);
    return std::unexpected(
        fmt::format("`{}`: a tag is a kebab-case word, as in `tag:size`", platform::reader::one_line(text)));
  }
  // The number of digits after the letters picks the kind: `ZVSTRUC` is a family, `ZVSTRUC0` a
  // prefix with the digits kept apart, `ZVSTRUC001` a code kept whole, and `ZVSTRUC0012` an error.
  // Whether the family or rule exists is left to `check_selector`.
  const std::string_view letters = leading_letters(text);
  if (!letters.empty()) {
    const std::string_view rest = text.substr(letters.size());
    if (rest.empty()) return selector_of(Selector::Kind::Family, letters);
    if (all_digits(rest)) {
      if (rest.size() <= 2) return selector_of(Selector::Kind::CodePrefix, letters, rest);
      if (rest.size() == 3) return selector_of(Selector::Kind::Code, text);
      return std::unexpected(
          fmt::format("`{}` has more than 3 digits: a code is the letters of its family plus 3 digits", text));
    }
  }
  // Texts without leading capitals end up here, and so do capitals followed by something other
  // than digits alone.
  return parse_rule_id(text);
}

std::expected<const Rule*, std::string> mentionable_rule(const Catalog& catalog, std::string_view name) {
  const Rule* rule = zarvek_catalog::rule_by_name(catalog, name);
  if (!rule) return std::unexpected(fmt::format("unknown rule `{}`", platform::reader::one_line(name)));
  // A removed rule can still be found by name, which allows a message of its own instead of
  // "unknown rule".
  if (rule->status == zarvek_catalog::Status::Removed) {
    return std::unexpected(
        fmt::format("rule `{}` was removed and cannot be mentioned", platform::reader::one_line(name)));
  }
  return rule;
}

std::optional<std::string> check_selector(const Selector& selector, const Catalog& catalog) {
  switch (selector.kind) {
    case Selector::Kind::Default:
    case Selector::Kind::All: return std::nullopt;
    case Selector::Kind::Tag: {
      const bool tagged = std::any_of(catalog.rules.begin(), catalog.rules.end(), [&](const Rule& rule) {
        return std::find(rule.tags.begin(), rule.tags.end(), selector.text) != rule.tags.end();
      });
      if (tagged) return std::nullopt;
      return fmt::format("no rule has the tag `{}`", selector.text);
    }
    case Selector::Kind::Family:
      if (is_family_letters(catalog, selector.text)) return std::nullopt;
      // A bare catalog code parses as a family because it is only letters, so it is caught here
      // and gets a hint rather than "unknown family".
      if (is_catalog_code(catalog, selector.text)) {
        return fmt::format("`{}` alone selects nothing in particular: use `all` to select every rule", selector.text);
      }
      return fmt::format("unknown family `{}`", selector.text);
    case Selector::Kind::CodePrefix: {
      // Unknown letters are reported before the search, so that a mistyped family is not described
      // as a prefix without rules.
      if (!is_catalog_code(catalog, selector.text) && !is_family_letters(catalog, selector.text)) {
        return fmt::format("unknown family `{}`", selector.text);
      }
      const std::string prefix = selector.text + selector.digits;
      const bool found = std::any_of(catalog.rules.begin(), catalog.rules.end(),
                                     [&](const Rule& rule) { return rule.code.starts_with(prefix); });
      if (found) return std::nullopt;
      return fmt::format("no rule has a code starting with `{}`", prefix);
    }
    case Selector::Kind::Code:
    // Both kinds go through the same name lookup, and the lookup's own message is passed on.
    case Selector::Kind::Id: {
      auto rule = mentionable_rule(catalog, selector.text);
      if (rule) return std::nullopt;
      return std::move(rule.error());
    }
  }
  return std::nullopt;
}

std::optional<std::string> selector_text_problem(std::string_view text, const Catalog& catalog) {
  auto selector = parse_selector(text);
  if (!selector) return std::move(selector.error());
  return check_selector(*selector, catalog);
}

// Matching reports no errors: a selector that names nothing in the catalog simply covers no rule.
bool selector_matches(const Selector& selector, const Catalog& catalog, const Rule& rule) {
  switch (selector.kind) {
    case Selector::Kind::Default: return rule.default_enabled;
    case Selector::Kind::All: return true;
    case Selector::Kind::Tag: return std::find(rule.tags.begin(), rule.tags.end(), selector.text) != rule.tags.end();
    // The whole run of letters must be equal, so `ZVS` does not cover `ZVSTRUC001`.
    case Selector::Kind::Family: return leading_letters(rule.code) == selector.text;
    case Selector::Kind::CodePrefix:
      // The length test runs first, which keeps the `substr` position below within the code; a
      // position past the end would throw. The letters and digits are compared in turn, without
      // building a joined string for each rule.
      return rule.code.size() >= selector.text.size() + selector.digits.size() &&
             rule.code.starts_with(selector.text) &&
             std::string_view(rule.code).substr(selector.text.size()).starts_with(selector.digits);
    case Selector::Kind::Code:
    case Selector::Kind::Id: {
      const Rule* named = zarvek_catalog::rule_by_name(catalog, selector.text);
      // Ids are compared, not addresses, so `rule` may be a copy from outside this catalog.
      return named != nullptr && named->id == rule.id;
    }
  }
  return false;
}

std::vector<NamedSelector> parse_selector_list(std::span<const std::string> texts) {
  std::vector<NamedSelector> selectors;
  for (const std::string& text : texts) {
    auto selector = parse_selector(text);
    // A text that does not parse is dropped silently; `selector_text_problem` is the function that
    // reports it. The rest keep their order and their text as written, which selection reasons
    // later quote.
    if (selector) selectors.push_back({text, std::move(*selector)});
  }
  return selectors;
}

}  // namespace zarvek_config
