// The factory of the native rule objects and the list of native rule ids the program knows.
#include "zarvek-core/native/native_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "platform/debug_text.hpp"
#include "zarvek-core/native/file_size_guard.hpp"
#include "zarvek-core/native/no_artifacts_in_package.hpp"
#include "zarvek-core/native/no_notebooks.hpp"
#include "zarvek-core/native/no_tests_in_package.hpp"
#include "zarvek-core/native/no_utils.hpp"

namespace zarvek_core {

namespace {

// Turns a rule id into a rule object and checks a catalog's native rules against the ids listed
// here. `make_native_rule` has a branch for five of the nine ids; for the other four it returns
// null although `is_known_native_rule` accepts them. The array and the branches are kept
// separately, so a new rule object needs an entry in both: without the one here,
// `unimplemented_native_rules` reports its id for a catalog that declares it native.
constexpr std::array<std::string_view, 9> kKnownNativeRules{"io-error",
                                                            "no-utils",
                                                            "no-notebooks",
                                                            "file-size-guard",
                                                            "external-config",
                                                            "unused-suppression",
                                                            "no-tests-in-package",
                                                            "invalid-suppression",
                                                            "no-artifacts-in-package"};

// One native implementation is enough, whatever other kinds the rule lists beside it. A rule with
// no implementations gives false and so is not reported.
bool has_native_implementation(const zarvek_catalog::Rule& rule) {
  return std::any_of(rule.implementations.begin(), rule.implementations.end(), [](const auto& implementation) {
    return implementation.kind == zarvek_catalog::ImplementationKind::Native;
  });
}

// The position of the next rule from `from` on that is native and unknown; the rules' size
// when there is none.
std::size_t next_unknown_native_name(const std::vector<zarvek_catalog::Rule>& rules, std::size_t from) {
  // The bound is tested before `rules[from]` is read, so `from` may equal the size, as it does
  // when the last rule was a hit and the caller resumes at `at + 1`.
  while (from < rules.size() && !(has_native_implementation(rules[from]) && !is_known_native_rule(rules[from].id))) {
    ++from;
  }
  return from;
}

}  // namespace

std::unique_ptr<NativeRule> make_native_rule(std::string_view id,
                                             const std::map<std::string, platform::toml::TomlValue>& options,
                                             const NativeRuleInputs& inputs) {
  if (id == "no-tests-in-package") return std::make_unique<NoTestsInPackage>(inputs.code_dirs);
  if (id == "no-artifacts-in-package") return std::make_unique<NoArtifactsInPackage>(inputs.code_dirs);
  if (id == "no-notebooks") return std::make_unique<NoNotebooks>(inputs.code_dirs);
  if (id == "file-size-guard") return std::make_unique<FileSizeGuard>(file_size_guard_from_options(options));
  if (id == "no-utils") return std::make_unique<NoUtils>();
  // Reached for known ids such as "io-error" too, so null does not by itself mean an unknown id.
  return nullptr;
}

bool is_known_native_rule(std::string_view id) {
  return std::find(kKnownNativeRules.begin(), kKnownNativeRules.end(), id) != kKnownNativeRules.end();
}

// Resumes one past each hit. With unknown native rules at positions 1 and 4 of five, `at` becomes
// 1, then 4, and the search from 5 returns 5, which ends the loop.
std::optional<std::vector<std::string>> unimplemented_native_rules(const zarvek_catalog::Catalog& catalog) {
  std::vector<std::string> ids;
  for (std::size_t at = next_unknown_native_name(catalog.rules, 0); at < catalog.rules.size();
       at = next_unknown_native_name(catalog.rules, at + 1)) {
    ids.push_back(catalog.rules[at].id);
  }
  // A list that is returned therefore holds at least one id.
  if (ids.empty()) return std::nullopt;
  return ids;
}

std::string MissingImplementations::display() const {
  return fmt::format("the catalog has native rules that this build does not implement: {}", fmt::join(slugs, ", "));
}

std::string MissingImplementations::debug() const {
  return platform::debug_record("MissingImplementations",
                                {{"slugs", platform::debug_list(slugs, platform::debug_text)}});
}

}  // namespace zarvek_core
