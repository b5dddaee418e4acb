// RE2 adapter of expression sets: the list cut into RE2::Set parts that each fit the library's
// limits; a part whose automaton once ran out of memory on a text is asked one expression at a
// time from then on, by the owner's matcher or by one RE2 per expression of that part (they
// fall back to the NFA).
#include "platform/regex/regex_set.hpp"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace platform::regex {

namespace {

RE2::Options set_options(std::int64_t memory) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  options.set_max_mem(memory);
  return options;
}

// A run of consecutive expressions compiled as one set.
struct Part {
  Part(const RE2::Options& options, std::size_t first, std::size_t count)
      : set(options, RE2::ANCHOR_BOTH), first(first), count(count) {}

  RE2::Set set;
  std::size_t first;  // the position of its first expression in the list
  std::size_t count;
  // Its automaton gave up on some text (or it was never compiled): asked one by one. Once set,
  // never cleared; either way the answers are the same.
  mutable std::atomic<bool> one_by_one{false};
  mutable std::once_flag singles_made;
  mutable std::vector<std::unique_ptr<RE2>> singles;  // one per expression of the part
};

}  // namespace

struct RegexSet::Compiled {
  std::vector<std::string> expressions;
  std::vector<std::unique_ptr<Part>> parts;
  std::vector<std::size_t> left_out;
  std::size_t size = 0;
  std::int64_t memory = 0;
  AskEach ask_each;

  // Appends the parts of positions [first, first + count); a run the library refuses as a whole
  // is halved.
  std::expected<void, RegexSetError> add_run(std::size_t first, std::size_t count, const SetLimits& limits) {
    auto part = std::make_unique<Part>(set_options(memory), first, count);
    for (std::size_t i = first; i < first + count; ++i) {
      std::string error;
      if (part->set.Add(expressions[i], &error) < 0) return std::unexpected(RegexSetError{i, std::move(error)});
    }
    if (part->set.Compile()) {
      parts.push_back(std::move(part));
      return {};
    }
    if (count == 1) {
      if (ask_each) {
        // never compiled: the owner's matcher answers for it
        part = std::make_unique<Part>(set_options(memory), first, count);
        part->one_by_one = true;
        parts.push_back(std::move(part));
        return {};
      }
      if (!limits.leave_out_too_large)
        return std::unexpected(RegexSetError{first, "the expression is too large to compile"});
      left_out.push_back(first);
      return {};
    }
    const std::size_t half = count / 2;
    if (auto added = add_run(first, half, limits); !added) return added;
    return add_run(first + half, count - half, limits);
  }

  // Whether some expression of the part matches `text`, asked one by one; with `out`, appends
  // the positions of all that do.
  bool match_one_by_one(const Part& part, std::string_view text, std::vector<std::size_t>* out) const {
    if (ask_each) return ask_each(part.first, part.count, text, out);
    std::call_once(part.singles_made, [&] {
      const RE2::Options options = set_options(memory);
      for (std::size_t i = part.first; i < part.first + part.count; ++i) {
        part.singles.push_back(std::make_unique<RE2>(expressions[i], options));
      }
    });
    bool any = false;
    for (std::size_t k = 0; k < part.count; ++k) {
      if (!part.singles[k]->Match(text, 0, text.size(), RE2::ANCHOR_BOTH, nullptr, 0)) continue;
      any = true;
      if (out == nullptr) break;
      out->push_back(part.first + k);
    }
    return any;
  }

  // Whether some expression of the part matches; with `out`, appends the positions of all that do.
  bool part_matches(const Part& part, std::string_view text, std::vector<std::size_t>* out) const {
    if (part.one_by_one.load(std::memory_order_relaxed)) return match_one_by_one(part, text, out);
    RE2::Set::ErrorInfo info{RE2::Set::kNoError};
    // the pass without positions allocates nothing; most texts match no expression
    bool any = part.set.Match(text, nullptr, &info);
    std::vector<int> hits;
    if (any && out != nullptr) any = part.set.Match(text, &hits, &info);
    if (info.kind != RE2::Set::kNoError) {
      // the automaton gave up on this text, and would again on the next like it
      part.one_by_one.store(true, std::memory_order_relaxed);
      return match_one_by_one(part, text, out);
    }
    if (!any || out == nullptr) return any;
    std::sort(hits.begin(), hits.end());
    for (const int hit : hits) out->push_back(part.first + static_cast<std::size_t>(hit));
    return true;
  }
};

RegexSet::RegexSet(std::unique_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
RegexSet::RegexSet(RegexSet&&) noexcept = default;
RegexSet& RegexSet::operator=(RegexSet&&) noexcept = default;
RegexSet::~RegexSet() = default;

std::expected<RegexSet, RegexSetError> RegexSet::compile(std::vector<std::string> expressions, const SetLimits& limits,
                                                         AskEach ask_each) {
  auto compiled = std::make_unique<Compiled>();
  compiled->expressions = std::move(expressions);
  compiled->ask_each = std::move(ask_each);
  const std::size_t per_set = std::max<std::size_t>(limits.expressions_per_set, 1);
  const std::size_t total = compiled->expressions.size();
  const auto parts = static_cast<std::int64_t>(std::max<std::size_t>((total + per_set - 1) / per_set, 1));
  compiled->memory = std::max(limits.memory_in_all / parts, limits.memory_per_set_at_least);
  for (std::size_t first = 0; first < total; first += per_set) {
    const std::size_t count = std::min(per_set, total - first);
    if (auto added = compiled->add_run(first, count, limits); !added) return std::unexpected(std::move(added.error()));
  }
  compiled->size = total;
  // the owner's matcher stands in for the singles, which are all the texts were kept for
  if (compiled->ask_each) std::vector<std::string>().swap(compiled->expressions);
  return RegexSet(std::move(compiled));
}

std::size_t RegexSet::size() const { return compiled_->size; }

std::span<const std::size_t> RegexSet::left_out() const { return compiled_->left_out; }

bool RegexSet::any_match(std::string_view text) const {
  for (const auto& part : compiled_->parts) {
    if (compiled_->part_matches(*part, text, nullptr)) return true;
  }
  return false;
}

bool RegexSet::matching(std::string_view text, std::vector<std::size_t>& out) const {
  out.clear();
  for (const auto& part : compiled_->parts) compiled_->part_matches(*part, text, &out);
  return !out.empty();
}

}  // namespace platform::regex
