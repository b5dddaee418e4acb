// Transformations of a rule core: the four kinds (`substring`, `replace`, `convert`,
// `rewrite`) as read from a rule document, where the source is still text, and as compiled,
// where it is a meta-variable. The `replace` expression is compiled when the document is read
// and shared by every copy. Compiled transforms are immutable and shared by all scanning
// threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "norvel-config/string_case.hpp"
#include "norvel-core/meta_var.hpp"
#include "platform/regex/regex.hpp"

namespace norvel_config {

// Characters from `start_char` (included) to `end_char` (excluded); negative bounds count from
// the end, and bounds are clamped to the text.
template <class Source>
struct Substring {
  Source source;
  std::optional<std::int32_t> start_char;
  std::optional<std::int32_t> end_char;
};

// Every match of the expression replaced by `by`, with `$` references to its groups.
template <class Source>
struct Replace {
  Source source;
  platform::regex::Regex replace;  // its `pattern()` is the text as written
  std::string by;
};

template <class Source>
struct Convert {
  Source source;
  StringCase to_case;
  std::optional<std::vector<Separator>> separated_by;
};

// The captured syntax rewritten by the document's rewriters, named by id.
template <class Source>
struct Rewrite {
  Source source;
  std::vector<std::string> rewriters;
  std::optional<std::string> join_by;
};

template <class Source>
using TransformKind = std::variant<Substring<Source>, Replace<Source>, Convert<Source>, Rewrite<Source>>;

// The object form as read: the source is the text as written.
using TransformObject = TransformKind<std::string>;

// The value of one `transform` entry: the one-line string form (parsed when the rule core is
// built) or the object form.
struct Transformation {
  std::variant<std::string, TransformObject> value;
};

// One compiled transformation.
struct Transform {
  TransformKind<norvel_core::MetaVariable> kind;

  const norvel_core::MetaVariable& source() const;
  // The name its source variable reads (a single or multiple capture); compiled sources
  // always have one.
  std::string_view source_name() const;
  // The rewriter ids of a `rewrite`; empty for the other kinds.
  const std::vector<std::string>* rewriters() const;
};

// The transform list of a rule core: (variable name, transform) in evaluation order.
using TransformList = std::vector<std::pair<std::string, Transform>>;

// The source text of any kind, as read or compiled.
template <class Source>
const Source& transform_source(const TransformKind<Source>& kind) {
  return std::visit([](const auto& k) -> const Source& { return k.source; }, kind);
}

}  // namespace norvel_config
