// "no-utils": a Python module named for no particular content (utils, helpers, aux, misc,
// common), outside the tests.
#pragma once

#include "zarvek-core/native/native_rule.hpp"

namespace zarvek_core {

class NoUtils final : public NativeRule {
 public:
  explicit NoUtils(std::string root) : root_(std::move(root)) {}
  std::string_view id() const override { return "no-utils"; }
  zarvek_catalog::Needs needs() const override { return zarvek_catalog::Needs::Path; }
  void check(const Document& document, std::vector<Diagnostic>& findings) const override;

 private:
  std::string root_;  // the project root relative to the working directory
};

}  // namespace zarvek_core
