// The error of a node-kind name that the language's grammar does not know. Patterns with a
// selector and the kind rules of the rule language both report it.
#pragma once

#include <string>

namespace norvel_core {

struct KindMatcherError {
  // The only variant, `InvalidKindName`: the kind name as written.
  std::string kind_name;

  // "Kind `{}` is invalid."
  std::string display() const;
  // `InvalidKindName("...")`
  std::string debug() const;
  friend bool operator==(const KindMatcherError&, const KindMatcherError&) = default;
};

}  // namespace norvel_core
