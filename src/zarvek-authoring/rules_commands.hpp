// The authoring tools of `rules` as `main` dispatches to them, each with the record of its options. A tool returns
// its exit status, its counts or nothing, or the error that `main` prints.
#pragma once

#include <cstddef>
#include <expected>

#include "platform/chained_error.hpp"
#include "zarvek-authoring/rules_args.hpp"

namespace zarvek_authoring {

std::expected<void, platform::ChainedError> run_rules_export(const ExportArgs& args);
std::expected<void, platform::ChainedError> run_rules_new(const NewArgs& args);
// 0 when every fixture is as expected, else 1.
std::expected<int, platform::ChainedError> run_rules_test(const TestArgs& args);

// How many of the rules checked by `rules conform` conform.
struct ConformCounts {
  std::size_t conforming = 0;
  std::size_t checked = 0;
};
std::expected<ConformCounts, platform::ChainedError> run_rules_conform(const ConformArgs& args);

}  // namespace zarvek_authoring
