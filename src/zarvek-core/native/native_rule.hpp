// `NativeRule`: the interface of the rules whose check is compiled into the program, and
// `NativeRuleInputs`, what the project gives them besides their options. The objects are made
// once per run and hold no mutable state: `check` runs for many documents at once on
// different threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/value_sets.hpp"
#include "zarvek-core/code_dir.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/document.hpp"

namespace zarvek_core {

class NativeRule {
 public:
  virtual ~NativeRule() = default;
  // The rule id that the object implements.
  virtual std::string_view id() const = 0;
  // What the check needs of a file: the path alone (it may run on files that are not read),
  // their bytes, or a syntax tree.
  virtual zarvek_catalog::Needs needs() const = 0;
  // Appends the rule's findings for the document (at most one per document for the rules
  // built in so far). The rules judge the file by `rule_path`, its path taken from the project
  // root (lexically normal; outside the root it begins with ".." or "/"), so that every
  // spelling of one file gets the same findings; the findings show the document's path.
  virtual void check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const = 0;
};

struct NativeRuleInputs {
  std::vector<CodeDir> code_dirs;  // the project's, relative to its root, in the project's order
};

}  // namespace zarvek_core
