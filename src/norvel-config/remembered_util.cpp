// Remembered outcomes of utilities that reach themselves, and the explicit stack of the outcomes
// an unwound match needs.
#include "norvel-config/remembered_util.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "norvel-config/match_rule.hpp"

namespace norvel_config {
namespace {

using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::Node;
using Unwind = MatchRecursion::Unwind;

constexpr std::uint32_t kNone = TreeLinks::kNone;
// Outcomes besides the number of the yielded node.
constexpr std::uint32_t kNoMatch = kNone;
constexpr std::uint32_t kInProgress = kNone - 1;
constexpr std::uint32_t kUnknown = kNone - 2;  // a kept entry whose match was given up

// Bindings of one kind, the same names in the same order with values `same` says are the same.
template <class Bindings, class Same>
bool same_bindings(const Bindings& a, const Bindings& b, Same same) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    const auto [x_name, x_value] = *x;
    const auto [y_name, y_value] = *y;
    if (x_name != y_name || !same(x_value, y_value)) return false;
  }
  return true;
}

// The same bindings in the same order: two routes to one environment bind in one order, and a
// different order only costs a second entry.
bool same_env(const MetaVarEnv& a, const MetaVarEnv& b) {
  const auto equal = [](const auto& x, const auto& y) { return x == y; };
  return same_bindings(a.singles(), b.singles(), equal) &&
         same_bindings(a.multis(), b.multis(),
                       [](const norvel_core::NodeRun& x, const norvel_core::NodeRun& y) {
                         return x.size() == y.size() && x.to_vector() == y.to_vector();
                       }) &&
         same_bindings(a.transformed_vars(), b.transformed_vars(), equal);
}


// Where the outcome of one utility on one node with the captures bound before it is kept: in the
// node's memo slot, in an entry of `kept` that the slot names, or in an entry of `passing`.
class OutcomeSlot {
 public:
  OutcomeSlot(const LocalUtil& util, std::uint32_t node, const MetaVarEnv& before, TreeLinks& links)
      : util_(util),
        node_(node),
        before_(before),
        recursion_(links.recursion),
        memo_(links.memo_for(util.memo_id)),
        form_(!util.uses_captures    ? Form::Memo
              : env_is_empty(before) ? Form::Kept
                                     : Form::Passing) {
    if (form_ == Form::Kept) {
      entry_ = memo_.get(node).value_or(kNone);
    } else if (form_ == Form::Passing) {
      const auto first = recursion_.passing_first.find({&util, node});
      for (std::uint32_t at = first != recursion_.passing_first.end() ? first->second : kNone; at != kNone;
           at = recursion_.passing[at].next) {
        if (same_env(recursion_.passing[at].before, before)) {
          entry_ = at;
          break;
        }
      }
    }
  }

  // The outcome, with the captures it left when they differ from those before.
  std::optional<std::uint32_t> outcome(const MetaVarEnv** after) const {
    *after = nullptr;
    if (form_ == Form::Memo) return memo_.get(node_);
    if (entry_ == kNone) return std::nullopt;
    const auto [outcome, left] = form_ == Form::Kept ? entry(recursion_.kept) : entry(recursion_.passing);
    if (outcome == kUnknown) return std::nullopt;
    if (left) *after = &*left;
    return outcome;
  }

  void keep(std::uint32_t outcome, const MetaVarEnv* after) {
    switch (form_) {
      case Form::Memo: memo_.set(node_, outcome); return;
      case Form::Kept:
        if (entry_ == kNone) {
          entry_ = static_cast<std::uint32_t>(recursion_.kept.size());
          recursion_.kept.push_back(MatchRecursion::Kept{kUnknown, std::nullopt});
          memo_.set(node_, entry_);
        }
        fill(recursion_.kept[entry_], outcome, after);
        return;
      case Form::Passing:
        if (entry_ == kNone) {
          entry_ = static_cast<std::uint32_t>(recursion_.passing.size());
          std::uint32_t& first = recursion_.passing_first.try_emplace({&util_, node_}, kNone).first->second;
          recursion_.passing.push_back(MatchRecursion::Passing{before_, kUnknown, std::nullopt, first});
          first = entry_;
        }
        fill(recursion_.passing[entry_], outcome, after);
        return;
    }
  }

  void forget() {
    if (form_ == Form::Memo) {
      memo_.clear(node_);
    } else if (entry_ != kNone) {
      keep(kUnknown, nullptr);
    }
  }

 private:
  enum class Form : std::uint8_t { Memo, Kept, Passing };

  template <class Entries>
  std::pair<std::uint32_t, const std::optional<MetaVarEnv>&> entry(const Entries& entries) const {
    return {entries[entry_].outcome, entries[entry_].after};
  }
  template <class Entry>
  static void fill(Entry& entry, std::uint32_t outcome, const MetaVarEnv* after) {
    entry.outcome = outcome;
    if (after != nullptr) {
      entry.after = *after;
    } else {
      entry.after.reset();
    }
  }

  const LocalUtil& util_;
  std::uint32_t node_;
  const MetaVarEnv& before_;
  MatchRecursion& recursion_;
  TreeLinks::Memo& memo_;
  Form form_;
  std::uint32_t entry_ = kNone;
};

std::uint32_t outcome_of(const std::optional<Node>& found, const TreeLinks::Site& site, TreeLinks& links) {
  if (!found) return kNoMatch;
  return *found == site.node ? site.index : links.index_of(*found);
}

// The captures a match left in `view`, when they are to be kept beside its outcome.
const MetaVarEnv* captures_left(const LocalUtil& util, const EnvView& view) {
  return util.uses_captures && view.is_owned() ? &view.get() : nullptr;
}

}  // namespace

std::optional<Node> match_remembered(const LocalUtil& util, const TreeLinks::Site& at, EnvView& env, TreeLinks& links) {
  MatchRecursion& recursion = links.recursion;
  const TreeLinks::Site site = at.index != kNone ? at : links.site(links.index_of(at.node));
  const MetaVarEnv& before = env.get();
  OutcomeSlot slot(util, site.index, before, links);
  const MetaVarEnv* after = nullptr;
  if (const auto known = slot.outcome(&after)) {
    if (*known == kInProgress) {
      recursion.stop(MatchStop::Cycle);
      return std::nullopt;
    }
    if (*known == kNoMatch) return std::nullopt;
    if (after != nullptr) env.to_mut() = *after;
    return links.node(*known);
  }
  if (recursion.level >= kSuspendLevel) {
    recursion.suspend(UtilityGoal{&util, site.index, util.uses_captures ? std::optional(before) : std::nullopt});
    return std::nullopt;
  }
  slot.keep(kInProgress, nullptr);
  EnvView view = env.borrow();
  const std::optional<Node> found = match_rule(util.rule, site, view, links);
  if (recursion.unwinding()) {
    slot.forget();
    return std::nullopt;
  }
  slot.keep(outcome_of(found, site, links), captures_left(util, view));
  if (found) env.commit(std::move(view));
  return found;
}

bool work_off_goals(TreeLinks& links) {
  MatchRecursion& recursion = links.recursion;
  static const MetaVarEnv kNothingBound;
  std::vector<UtilityGoal> goals;
  const auto take_wanted = [&] {
    UtilityGoal goal = std::move(*recursion.wanted);
    recursion.wanted.reset();
    recursion.unwind = Unwind::None;
    OutcomeSlot(*goal.util, goal.node, goal.env ? *goal.env : kNothingBound, links).keep(kInProgress, nullptr);
    goals.push_back(std::move(goal));
  };
  take_wanted();
  while (!goals.empty()) {
    std::optional<Node> found;
    {
      const UtilityGoal& goal = goals.back();
      const MetaVarEnv& before = goal.env ? *goal.env : kNothingBound;
      const TreeLinks::Site site = links.site(goal.node);
      EnvView view(before);
      found = match_rule(goal.util->rule, site, view, links);
      if (!recursion.unwinding()) {
        OutcomeSlot(*goal.util, goal.node, before, links)
            .keep(outcome_of(found, site, links), captures_left(*goal.util, view));
      }
    }
    switch (recursion.unwind) {
      case Unwind::None: goals.pop_back(); break;
      case Unwind::Suspend: take_wanted(); break;
      case Unwind::Stop:
        for (const UtilityGoal& goal : goals) {
          OutcomeSlot(*goal.util, goal.node, goal.env ? *goal.env : kNothingBound, links).forget();
        }
        return false;
    }
  }
  return true;
}

}  // namespace norvel_config
