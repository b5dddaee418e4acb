// Meta-variables of patterns ($A, $$A, $_, $$$, $$$ARGS): the `MetaVariable` value, its
// recognition in a piece of text, and the rewriting of `$` into a language's own
// meta-variable character before pattern text is parsed.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvel-core/cow_text.hpp"
#include "norvel-language/support_lang.hpp"

namespace norvel_core {

// The four kinds of meta-variable (see `MetaVariable`).
// $NAME (named) or $$NAME (any node).
struct MetaVarCapture {
  std::string name;
  bool named = true;
  friend bool operator==(const MetaVarCapture&, const MetaVarCapture&) = default;
};
// $_, $_NAME (named) or $$_, $$_NAME (any node): matches without capturing.
struct MetaVarDropped {
  bool named = true;
  friend bool operator==(const MetaVarDropped&, const MetaVarDropped&) = default;
};
// $$$, $$$_, $$$_NAME: any run of nodes, not captured.
struct MetaVarMultiple {
  friend bool operator==(const MetaVarMultiple&, const MetaVarMultiple&) = default;
};
// $$$NAME: a captured run of nodes.
struct MetaVarMultiCapture {
  std::string name;
  friend bool operator==(const MetaVarMultiCapture&, const MetaVarMultiCapture&) = default;
};

struct MetaVariable {
  using Capture = MetaVarCapture;
  using Dropped = MetaVarDropped;
  using Multiple = MetaVarMultiple;
  using MultiCapture = MetaVarMultiCapture;

  std::variant<Capture, Dropped, Multiple, MultiCapture> value;

  // `Multiple` or `MultiCapture`: the variables that stand for a run of nodes.
  bool is_ellipsis() const {
    return std::holds_alternative<Multiple>(value) || std::holds_alternative<MultiCapture>(value);
  }
  // The captured name of a `Capture` or `MultiCapture`; none for the others.
  std::optional<std::string_view> captured_name() const;

  friend bool operator==(const MetaVariable&, const MetaVariable&) = default;
};


// Recognises `text` as a meta-variable written with `sigil`; none when it is ordinary text.
std::optional<MetaVariable> parse_meta_var(std::string_view text, char32_t sigil);

// For each byte offset of `text` (and its end), the end of the run of bytes starting there that
// the text of a meta-variable written with `sigil` may consist of: the sigil's bytes, name
// characters. A slice of `text` that runs past it is no meta-variable, which nodes nested on one
// start can learn without each reading the long name they share.
std::vector<std::uint32_t> meta_var_run_ends(std::string_view text, char32_t sigil);

// Replaces the runs of `$` that introduce meta-variables by `replacement`: a run before an
// upper-case ASCII letter or `_`, and any run of exactly three.
std::string substitute_sigils(std::string_view text, char32_t replacement);

// The pattern text as the language's grammar should see it: unchanged (borrowed) where the
// language's meta-variable character is `$`, else with the sigils substituted.
CowText preprocess_pattern(norvel_language::SupportLang lang, std::string_view text);

// A transformation source that is not a single meta-variable; holds the text as written.
struct MalformedVar {
  std::string source;
  // "source `{}` should be $-prefixed."
  std::string display() const;
};

// The meta-variable a transformation reads from, written with `$` in every language.
std::expected<MetaVariable, MalformedVar> transform_source_var(std::string_view source,
                                                               norvel_language::SupportLang lang);

}  // namespace norvel_core
