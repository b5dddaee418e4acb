// Counting findings per rule.
#include "zarvek-core/report/rule_statistics.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace zarvek_core {

namespace {

using CodeOfRule = std::unordered_map<std::string_view, std::string_view>;
using CountOfRule = std::unordered_map<std::string_view, std::uint64_t>;

// The row of the count that `at` points to, moving `at` on; none at the end.
std::optional<RuleCount> next_rule_count(CountOfRule::const_iterator& at, CountOfRule::const_iterator end,
                                         const CodeOfRule& codes) {
  if (at == end) return std::nullopt;
  RuleCount row{std::string(at->first), std::nullopt, at->second};
  // The code is set whenever a descriptor has the id, even to an empty text; only an unknown id
  // leaves it absent.
  if (const auto code = codes.find(at->first); code != codes.end()) row.code = std::string(code->second);
  ++at;
  return row;
}

}  // namespace

std::vector<RuleCount> rule_statistics(std::span<const Diagnostic> findings, std::span<const RuleDescriptor> rules) {
  // Both maps hold views into the descriptors and findings, which must stay unchanged while they
  // are in use; the rows copy the text and can outlive them.
  CodeOfRule codes;
  for (const RuleDescriptor& rule : rules) codes.insert_or_assign(rule.id, rule.code);
  CountOfRule counts;
  // A new id starts at 0 and is raised at once, so no row has a count of 0.
  for (const Diagnostic& finding : findings) ++counts[finding.rule];

  std::vector<RuleCount> rows;
  rows.reserve(counts.size());
  auto at = counts.cbegin();
  while (auto row = next_rule_count(at, counts.cend(), codes)) rows.push_back(std::move(*row));
  // The map yields its entries in no fixed order, so the sort alone settles the result: counts of
  // b 2, a 2 and c 5 give c, a, b.
  std::stable_sort(rows.begin(), rows.end(), [](const RuleCount& a, const RuleCount& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.rule < b.rule;
  });
  return rows;
}

}  // namespace zarvek_core
