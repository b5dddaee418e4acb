// "no-utils": a Python module named for no particular content (utils, helpers, aux, misc,
// common), outside the project's tests folders.
#pragma once

#include "zarvek-core/native/native_rule.hpp"

namespace zarvek_core {

class NoUtils final : public NativeRule {
 public:
  std::string_view id() const override { return "no-utils"; }
  zarvek_catalog::Needs needs() const override { return zarvek_catalog::Needs::Path; }
  void check(const Document& document, std::string_view rule_path, std::vector<Diagnostic>& findings) const override;
};

}  // namespace zarvek_core
