// Why pattern text could not be compiled into a pattern. Each variant has its fixed sentence;
// none of them has a cause.
#pragma once

#include <string>
#include <variant>

#include "norvel-core/kind_matcher_error.hpp"

namespace norvel_core {

struct PatternError {
  // The parser failed; holds its message.
  struct Parse {
    std::string message;
    friend bool operator==(const Parse&, const Parse&) = default;
  };
  // The text parses to nothing.
  struct NoContent {
    std::string pattern;
    friend bool operator==(const NoContent&, const NoContent&) = default;
  };
  // The text parses to more than one node.
  struct MultipleNode {
    std::string pattern;
    friend bool operator==(const MultipleNode&, const MultipleNode&) = default;
  };
  // The whole pattern is a `$$$` ellipsis.
  struct RootMultiMetaVar {
    std::string pattern;
    friend bool operator==(const RootMultiMetaVar&, const RootMultiMetaVar&) = default;
  };
  // The selector is not a named kind of the grammar.
  struct InvalidKind {
    KindMatcherError error;
    friend bool operator==(const InvalidKind&, const InvalidKind&) = default;
  };
  // No node of the selector's kind occurs in the context.
  struct NoSelectorInContext {
    std::string context;
    std::string selector;
    friend bool operator==(const NoSelectorInContext&, const NoSelectorInContext&) = default;
  };

  std::variant<Parse, NoContent, MultipleNode, RootMultiMetaVar, InvalidKind, NoSelectorInContext> value;

  // The fixed sentence of the variant.
  std::string display() const;
  // The variant's name and fields, e.g. `NoContent("")`.
  std::string debug() const;
  friend bool operator==(const PatternError&, const PatternError&) = default;
};

}  // namespace norvel_core
