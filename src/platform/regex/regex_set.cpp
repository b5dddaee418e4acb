// RE2 adapter of expression sets: one RE2::Set for the joint pass, one RE2 per expression for
// single answers and for the rare text on which the set's automaton runs out of memory.
#include "platform/regex/regex_set.hpp"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <utility>

namespace platform::regex {

namespace {

// Generated sets can be large (a thousand globs); the automaton cache takes what the
// compiled program leaves of this budget.
constexpr int64_t kSetMemoryBudget = int64_t{64} << 20;

RE2::Options set_options() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  options.set_max_mem(kSetMemoryBudget);
  return options;
}

}  // namespace

struct RegexSet::Compiled {
  RE2::Set set{set_options(), RE2::ANCHOR_BOTH};
  std::vector<std::unique_ptr<RE2>> singles;
};

RegexSet::RegexSet(std::unique_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
RegexSet::RegexSet(RegexSet&&) noexcept = default;
RegexSet& RegexSet::operator=(RegexSet&&) noexcept = default;
RegexSet::~RegexSet() = default;

std::expected<RegexSet, RegexSetError> RegexSet::compile(std::span<const std::string> expressions) {
  auto compiled = std::make_unique<Compiled>();
  RE2::Options single_options;
  single_options.set_encoding(RE2::Options::EncodingUTF8);
  single_options.set_log_errors(false);
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    std::string error;
    if (compiled->set.Add(expressions[i], &error) < 0) return std::unexpected(RegexSetError{i, std::move(error)});
    auto single = std::make_unique<RE2>(expressions[i], single_options);
    if (!single->ok()) return std::unexpected(RegexSetError{i, single->error()});
    compiled->singles.push_back(std::move(single));
  }
  if (!expressions.empty() && !compiled->set.Compile()) {
    return std::unexpected(RegexSetError{expressions.size(), "the expressions are too large to compile together"});
  }
  return RegexSet(std::move(compiled));
}

std::size_t RegexSet::size() const { return compiled_->singles.size(); }

bool RegexSet::matches_one(std::size_t index, std::string_view text) const {
  return compiled_->singles[index]->Match(text, 0, text.size(), RE2::ANCHOR_BOTH, nullptr, 0);
}

bool RegexSet::any_match(std::string_view text) const {
  if (empty()) return false;
  RE2::Set::ErrorInfo info{RE2::Set::kNoError};
  if (compiled_->set.Match(text, nullptr, &info)) return true;
  if (info.kind == RE2::Set::kNoError) return false;
  // the automaton gave up on this text: ask each expression, which falls back to the NFA
  for (std::size_t i = 0; i < size(); ++i) {
    if (matches_one(i, text)) return true;
  }
  return false;
}

bool RegexSet::matching(std::string_view text, std::vector<std::size_t>& out) const {
  out.clear();
  // the joint pass without positions allocates nothing; most texts match no expression
  if (!any_match(text)) return false;
  std::vector<int> hits;
  RE2::Set::ErrorInfo info{RE2::Set::kNoError};
  if (compiled_->set.Match(text, &hits, &info)) {
    out.assign(hits.begin(), hits.end());
    std::sort(out.begin(), out.end());
  } else {
    for (std::size_t i = 0; i < size(); ++i) {
      if (matches_one(i, text)) out.push_back(i);
    }
  }
  return !out.empty();
}

}  // namespace platform::regex
