// "no-notebooks": a notebook inside a code directory of the project.
#pragma once

#include "zarvek-core/native/code_dir_rule.hpp"

namespace zarvek_core {

class NoNotebooks final : public CodeDirRule {
 public:
  using CodeDirRule::CodeDirRule;
  std::string_view id() const override { return "no-notebooks"; }
  void check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const override;
};

}  // namespace zarvek_core
