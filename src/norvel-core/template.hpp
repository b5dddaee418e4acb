// Replacement and message templates: text with `$NAME`, `$$NAME` and `$$$NAME` references,
// parsed once into a `FixTemplate` and rendered against a match with re-indentation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvel-core/meta_var_env.hpp"

namespace norvel_core {

// One reference to a variable in a template.
struct MetaVarExtract {
  enum class Kind : std::uint8_t { Single, Multiple, Transformed };
  Kind kind = Kind::Single;
  std::string name;
  // The indentation of the template line on which the reference stands.
  std::size_t indent = 0;
  friend bool operator==(const MetaVarExtract&, const MetaVarExtract&) = default;
};

struct FixTemplate {
  // A template without any reference.
  struct Textual {
    std::string text;
    friend bool operator==(const Textual&, const Textual&) = default;
  };
  // Literal fragments around the references: fragment 0, reference 0, fragment 1, ...;
  // always one fragment more than references.
  struct WithMetaVar {
    std::vector<std::string> fragments;
    std::vector<MetaVarExtract> vars;
    friend bool operator==(const WithMetaVar&, const WithMetaVar&) = default;
  };

  std::variant<Textual, WithMetaVar> value;

  // The references in order; empty for a textual template.
  std::span<const MetaVarExtract> vars() const;
  friend bool operator==(const FixTemplate&, const FixTemplate&) = default;
};

// Parses template text. References to names among `transformed_names` read the transformed
// variables; everything that is not a reference stays literal. Never fails.
FixTemplate parse_fix_template(std::string_view text, char32_t sigil, std::span<const std::string> transformed_names);

// Fills the references with the captured code of `match`; unbound ones render as nothing.
// Multi-line captures move to the indentation of their reference, and every line of the
// result after the first is shifted by the indentation of the matched node's line.
std::string render_template(const FixTemplate& fix, const NodeMatch& match);

}  // namespace norvel_core
