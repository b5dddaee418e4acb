// "no-artifacts-in-package": data, models and reports kept inside a code directory.
#pragma once

#include "zarvek-core/native/code_dir_rule.hpp"

namespace zarvek_core {

class NoArtifactsInPackage final : public CodeDirRule {
 public:
  using CodeDirRule::CodeDirRule;
  std::string_view id() const override { return "no-artifacts-in-package"; }
  void check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const override;
};

}  // namespace zarvek_core
