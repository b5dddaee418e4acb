// "no-tests-in-package": a test file kept inside a Python package of the project.
#pragma once

#include "zarvek-core/native/code_dir_rule.hpp"

namespace zarvek_core {

class NoTestsInPackage final : public CodeDirRule {
 public:
  using CodeDirRule::CodeDirRule;
  std::string_view id() const override { return "no-tests-in-package"; }
  void check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const override;
};

}  // namespace zarvek_core
