// Rule selectors: the words with which a configuration and the command line name one rule or a
// group of rules ("default", "all", families, code prefixes, codes, rule ids, "tag:..."), their
// grammar, the messages with which a catalog refuses them, and whether one covers a rule. All
// functions are pure and safe to call from many threads at once.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog.hpp"

namespace zarvek_config {

struct Selector {
  enum class Kind { Default, All, Tag, Family, CodePrefix, Code, Id };
  Kind kind = Kind::Default;
  // Tag: the tag; Family and CodePrefix: the letters; Code and Id: the whole text.
  std::string text;
  // CodePrefix: its one or two digits.
  std::string digits;

  friend bool operator==(const Selector&, const Selector&) = default;
};

// A selector with its text exactly as written, which the reasons "selected by `{}`" and
// "ignored by `{}`" quote.
struct NamedSelector {
  std::string text;
  Selector selector;

  friend bool operator==(const NamedSelector&, const NamedSelector&) = default;
};

// The selector a text spells, or the message that says why it is none.
std::expected<Selector, std::string> parse_selector(std::string_view text);

// None when the selector names something of the catalog, else the message validation reports.
std::optional<std::string> check_selector(const Selector& selector, const zarvek_catalog::Catalog& catalog);

// parse_selector then check_selector: none for a text that selects something of the catalog,
// else the message of the first step that refuses it.
std::optional<std::string> selector_text_problem(std::string_view text, const zarvek_catalog::Catalog& catalog);

// The rule that a name (id, code or alias) denotes when a configuration may mention it, or
// "unknown rule `{}`", or "rule `{}` was removed and cannot be mentioned".
std::expected<const zarvek_catalog::Rule*, std::string> mentionable_rule(const zarvek_catalog::Catalog& catalog,
                                                                         std::string_view name);

// Whether the selector covers the rule, whatever the rule's status.
bool selector_matches(const Selector& selector, const zarvek_catalog::Catalog& catalog,
                      const zarvek_catalog::Rule& rule);

// The texts that parse, in order, each with its text; the others are left out silently
// (validation reports them).
std::vector<NamedSelector> parse_selector_list(std::span<const std::string> texts);

}  // namespace zarvek_config
