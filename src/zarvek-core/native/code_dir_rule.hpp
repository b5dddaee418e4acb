// The base of the path rules that judge a file by where it lies in the project's code
// directories: they keep their own copy of the directories and need nothing but the path.
#pragma once

#include <vector>

#include "zarvek-core/native/native_rule.hpp"

namespace zarvek_core {

class CodeDirRule : public NativeRule {
 public:
  explicit CodeDirRule(std::vector<CodeDir> code_dirs) : code_dirs_(std::move(code_dirs)) {}
  zarvek_catalog::Needs needs() const override { return zarvek_catalog::Needs::Path; }

 protected:
  const std::vector<CodeDir>& code_dirs() const { return code_dirs_; }

 private:
  std::vector<CodeDir> code_dirs_;
};

}  // namespace zarvek_core
