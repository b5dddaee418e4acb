// The node matcher. Leaves (terminals and meta-variables) are compared directly; the
// children of an internal goal are walked by a resumable frame per internal goal on an
// explicit stack, all sharing one tree cursor that descends and climbs with the frames.
#include "norvel-core/match_node.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-core/overloaded.hpp"
#include "norvel-language/parsers.hpp"

namespace norvel_core {
namespace {

using norvel_language::kErrorKindId;

bool kinds_agree(std::uint16_t goal, std::uint16_t candidate) { return goal == kErrorKindId || goal == candidate; }

// Whether extra nodes (comments) facing a leaf goal are stepped over.
bool skips_extras(Strictness strictness) { return strictness != Strictness::Cst && strictness != Strictness::Ast; }

// The mismatch of two leaves decided by their named flags alone.
MatchStep by_named_flags(bool goal_named, bool candidate_named) {
  if (goal_named) return candidate_named ? MatchStep::NoMatch : MatchStep::SkipCandidate;
  return candidate_named ? MatchStep::SkipGoal : MatchStep::SkipBoth;
}

MatchStep match_terminal(const PatternNode::Terminal& goal, const Node& candidate, Strictness strictness) {
  const bool agree = kinds_agree(goal.kind_id, candidate.kind_id());
  if (agree && (!goal.named || candidate.text() == goal.text)) return MatchStep::MatchedBoth;
  if (skips_extras(strictness) && candidate.is_extra()) return MatchStep::SkipCandidate;
  switch (strictness) {
    case Strictness::Cst: return MatchStep::NoMatch;
    case Strictness::Smart: return candidate.is_named() ? MatchStep::NoMatch : MatchStep::SkipCandidate;
    case Strictness::Ast:
    case Strictness::Relaxed: return by_named_flags(goal.named, candidate.is_named());
    case Strictness::Signature:
      return agree ? MatchStep::MatchedBoth : by_named_flags(goal.named, candidate.is_named());
    case Strictness::Template:
      if (candidate.text() == goal.text) return MatchStep::MatchedBoth;
      return candidate.is_named() ? MatchStep::NoMatch : MatchStep::SkipCandidate;
  }
  return MatchStep::NoMatch;
}

MatchStep match_leaf(const PatternNode& goal, const Node& candidate, EnvView& env, Strictness strictness) {
  if (const MetaVariable* var = goal.meta_var()) {
    if (skips_extras(strictness) && candidate.is_extra()) return MatchStep::SkipCandidate;
    return match_meta_var(env, *var, candidate) ? MatchStep::MatchedBoth : MatchStep::NoMatch;
  }
  return match_terminal(*goal.terminal(), candidate, strictness);
}

// What an internal goal asks before its children are walked: its kind (unless `Template`)
// and at least one child on the candidate.
bool internal_may_match(const PatternNode::Internal& goal, const Node& candidate, Strictness strictness) {
  if (strictness != Strictness::Template && !kinds_agree(goal.kind_id, candidate.kind_id())) return false;
  return candidate.child_count() > 0;
}

// Whether a goal left over when the candidates ran out may go unmatched.
bool may_leave_out(const PatternNode& goal, Strictness strictness) {
  switch (strictness) {
    case Strictness::Cst: return false;
    case Strictness::Smart:
    case Strictness::Template: return goal.is_ellipsis();
    case Strictness::Ast:
    case Strictness::Relaxed:
    case Strictness::Signature: {
      if (goal.is_ellipsis() || goal.is_trivial()) return true;
      const MetaVariable* var = goal.meta_var();
      if (var == nullptr) return false;
      if (const auto* capture = std::get_if<MetaVariable::Capture>(&var->value)) return !capture->named;
      if (const auto* dropped = std::get_if<MetaVariable::Dropped>(&var->value)) return !dropped->named;
      return false;
    }
  }
  return false;
}

// Whether a candidate left over after the last goal forbids the match.
bool leftover_blocks(const Node& candidate, Strictness strictness) {
  switch (strictness) {
    case Strictness::Cst: return true;
    case Strictness::Smart: return false;
    case Strictness::Ast: return candidate.is_named();
    case Strictness::Relaxed:
    case Strictness::Signature: return candidate.is_named() && !candidate.is_extra();
    case Strictness::Template: return !candidate.is_extra();
  }
  return true;
}

// The first `nodes.size() - drop` nodes (none when fewer than `drop`).
std::vector<Node> without_last(std::vector<Node> nodes, std::size_t drop) {
  nodes.erase(nodes.end() - static_cast<std::ptrdiff_t>(std::min(drop, nodes.size())), nodes.end());
  return nodes;
}

// The children walk of one internal goal against one candidate and, below it, of every
// internal goal met on the way.
class ChildrenWalk {
 public:
  ChildrenWalk(const Pattern& pattern, Strictness strictness, const Node& candidate)
      : pattern_(pattern), strictness_(strictness), lease_(candidate), cursor_(lease_.cursor()), frames_(lease_.frames()) {
    // Frames are found by index, so the stack may grow; most patterns are shallow.
    frames_.reserve(std::min<std::size_t>(pattern.internal_depth(), kInitialFrames));
  }

  bool run(const PatternNode::Internal& goal, EnvView& env) {
    walk_env_ = &env;
    open_frame(goal, kWalkEnv);
    std::optional<MatchStep> delivered;
    while (true) {
      const Action action = advance(frames_.size() - 1, delivered);
      if (action.descend != nullptr) {
        open_frame(*action.descend, action.env_frame);
        delivered.reset();
        continue;
      }
      frames_.pop_back();
      if (frames_.empty()) return action.matched;
      cursor_.goto_parent();
      delivered = action.matched ? MatchStep::MatchedBoth : MatchStep::NoMatch;
    }
  }

 private:
  static constexpr std::ptrdiff_t kWalkEnv = -1;
  static constexpr std::size_t kInitialFrames = 8;

  enum class Phase : std::uint8_t {
    Ellipsis,    // at a goal that may be an ellipsis
    LazyTrial,   // an ellipsis takes candidates until the next goal matches one
    Single,      // one goal against the next candidate
    AfterGoal,   // a goal is done
  };
  enum class Awaiting : std::uint8_t { SingleResult, TrialResult };

  struct Frame {
    std::span<const PatternNode> goals;
    std::size_t goal = 0;          // index of the current goal
    std::uint32_t remaining = 0;   // candidates not consumed; the cursor is on the next one
    Phase phase = Phase::Ellipsis;
    Awaiting awaiting = Awaiting::SingleResult;
    std::ptrdiff_t env_frame = kWalkEnv;  // whose trial environment this frame writes to
    const std::string* ellipsis_name = nullptr;
    std::size_t skipped = 0;       // trivial goals skipped after the ellipsis
    std::vector<Node> matched;     // what a named ellipsis took
    std::optional<EnvView> trial;  // alive while an internal goal is tried below this frame
  };

  // Either descend into an internal goal (against the candidate under the cursor), or the
  // frame's walk has ended.
  struct Action {
    const PatternNode::Internal* descend = nullptr;
    std::ptrdiff_t env_frame = kWalkEnv;
    bool matched = false;
  };
  static Action done(bool matched) { return Action{nullptr, kWalkEnv, matched}; }

  void open_frame(const PatternNode::Internal& goal, std::ptrdiff_t env_frame) {
    const Node candidate = cursor_.current();
    Frame frame;
    frame.goals = pattern_.children(goal);
    frame.remaining = candidate.child_count();
    frame.env_frame = env_frame;
    cursor_.goto_first_child();
    frames_.push_back(std::move(frame));
  }

  EnvView& env_of(const Frame& frame) {
    return frame.env_frame == kWalkEnv ? *walk_env_ : *frames_[static_cast<std::size_t>(frame.env_frame)].trial;
  }
  Node peek() const { return cursor_.current(); }
  void consume(Frame& frame) {
    if (--frame.remaining > 0) cursor_.goto_next_sibling();
  }

  Action advance(std::size_t index, std::optional<MatchStep> delivered) {
    Frame& frame = frames_[index];
    if (delivered) {
      std::optional<bool> ended;
      if (frame.awaiting == Awaiting::TrialResult) {
        frame.trial.reset();
        ended = after_trial(frame, *delivered);
      } else {
        ended = after_single(frame, *delivered);
      }
      if (ended) return done(*ended);
    }
    while (true) {
      std::optional<bool> ended;
      switch (frame.phase) {
        case Phase::Ellipsis: ended = match_multi_nodes(frame); break;
        case Phase::LazyTrial: {
          const PatternNode& goal = frame.goals[frame.goal];
          const Node candidate = peek();
          if (const auto* internal = goal.internal()) {
            if (internal_may_match(*internal, candidate, strictness_)) {
              frame.trial.emplace(env_of(frame).borrow());
              frame.awaiting = Awaiting::TrialResult;
              return Action{internal, static_cast<std::ptrdiff_t>(index), false};
            }
            ended = after_trial(frame, MatchStep::NoMatch);
          } else {
            EnvView trial = env_of(frame).borrow();
            ended = after_trial(frame, match_leaf(goal, candidate, trial, strictness_));
          }
          break;
        }
        case Phase::Single: {
          if (frame.remaining == 0) {
            ended = exhausted(frame);
            break;
          }
          const PatternNode& goal = frame.goals[frame.goal];
          const Node candidate = peek();
          if (const auto* internal = goal.internal()) {
            if (internal_may_match(*internal, candidate, strictness_)) {
              frame.awaiting = Awaiting::SingleResult;
              return Action{internal, frame.env_frame, false};
            }
            ended = after_single(frame, MatchStep::NoMatch);
          } else {
            ended = after_single(frame, match_leaf(goal, candidate, env_of(frame), strictness_));
          }
          break;
        }
        case Phase::AfterGoal:
          if (frame.goal == frame.goals.size()) {
            ended = !remaining_children_block_match(frame);
          } else if (frame.remaining == 0) {
            ended = false;  // a goal is never matched against nothing here, whatever it is
          } else {
            frame.phase = Phase::Ellipsis;
          }
          break;
      }
      if (ended) return done(*ended);
    }
  }

  // The ellipsis step: hands a plain goal on to the single step, or starts an ellipsis.
  std::optional<bool> match_multi_nodes(Frame& frame) {
    if (frame.goal == frame.goals.size()) return true;
    const PatternNode& current = frame.goals[frame.goal];
    if (!current.is_ellipsis()) {
      frame.phase = Phase::Single;
      return std::nullopt;
    }
    const auto* multi = std::get_if<MetaVariable::MultiCapture>(&current.meta_var()->value);
    frame.ellipsis_name = multi ? &multi->name : nullptr;
    frame.matched.clear();
    frame.skipped = 0;
    ++frame.goal;
    while (frame.goal < frame.goals.size() && frame.goals[frame.goal].is_trivial()) {
      ++frame.goal;
      ++frame.skipped;
    }
    if (frame.goal == frame.goals.size()) return match_trailing_ellipsis(frame);
    if (frame.goals[frame.goal].is_ellipsis()) {
      // Two ellipses in a row: the first takes exactly one candidate.
      const Node taken = peek();
      consume(frame);
      if (frame.remaining == 0) return false;
      if (frame.ellipsis_name != nullptr) {
        std::vector<Node> list;
        if (frame.skipped == 0) list.push_back(taken);
        if (!env_bind_multi(env_of(frame).to_mut(), *frame.ellipsis_name, std::move(list))) return false;
      }
      return std::nullopt;  // the next ellipsis is now the current goal
    }
    frame.phase = Phase::LazyTrial;
    return std::nullopt;
  }

  // One trial of the goal after an ellipsis has ended: the first candidate it matches ends
  // the ellipsis; any other is taken by the ellipsis for good.
  std::optional<bool> after_trial(Frame& frame, MatchStep step) {
    if (step == MatchStep::MatchedBoth) {
      if (frame.ellipsis_name != nullptr) {
        EnvView& env = env_of(frame);
        if (!env_bind_multi(env.to_mut(), *frame.ellipsis_name, without_last(std::move(frame.matched), frame.skipped))) {
          return false;
        }
      }
      frame.phase = Phase::Single;  // the same goal and candidate again, with the real environment
      return std::nullopt;
    }
    if (frame.ellipsis_name != nullptr) frame.matched.push_back(peek());
    consume(frame);
    if (frame.remaining == 0) return false;
    return std::nullopt;
  }

  // The ellipsis is the last significant goal: it takes every remaining candidate, and the
  // skipped trivial goals leave as many of them out of the capture.
  bool match_trailing_ellipsis(Frame& frame) {
    if (frame.ellipsis_name == nullptr) return true;
    frame.matched.reserve(frame.matched.size() + frame.remaining);
    while (frame.remaining > 0) {
      frame.matched.push_back(peek());
      consume(frame);
    }
    return env_bind_multi(env_of(frame).to_mut(), *frame.ellipsis_name,
                          without_last(std::move(frame.matched), frame.skipped));
  }

  std::optional<bool> after_single(Frame& frame, MatchStep step) {
    switch (step) {
      case MatchStep::MatchedBoth:
        consume(frame);
        ++frame.goal;
        frame.phase = Phase::AfterGoal;
        return std::nullopt;
      case MatchStep::SkipBoth:
        consume(frame);
        [[fallthrough]];
      case MatchStep::SkipGoal:
        ++frame.goal;
        frame.phase = frame.goal == frame.goals.size() ? Phase::AfterGoal : Phase::Single;
        return std::nullopt;
      case MatchStep::SkipCandidate:
        consume(frame);
        frame.phase = Phase::Single;
        return std::nullopt;
      case MatchStep::NoMatch: return false;
    }
    return false;
  }

  // Candidates ran out inside the single step: every goal left must be one that may go.
  std::optional<bool> exhausted(Frame& frame) {
    for (std::size_t i = frame.goal; i < frame.goals.size(); ++i) {
      if (!may_leave_out(frame.goals[i], strictness_)) return false;
    }
    frame.goal = frame.goals.size();
    frame.phase = Phase::AfterGoal;
    return std::nullopt;
  }

  bool remaining_children_block_match(Frame& frame) {
    if (strictness_ == Strictness::Smart) return false;
    while (frame.remaining > 0) {
      if (leftover_blocks(peek(), strictness_)) return true;
      consume(frame);
    }
    return false;
  }

  const Pattern& pattern_;
  Strictness strictness_;
  // The cursor and frame stack of a walk. Each thread keeps one set between matches, so that
  // trying a candidate allocates nothing once the thread has warmed up; a walk that starts
  // while the thread's set is taken (a match inside a match) uses a set of its own.
  struct Scratch {
    std::optional<TreeCursor> cursor;
    std::vector<Frame> frames;
    bool taken = false;
  };
  class ScratchLease {
   public:
    explicit ScratchLease(const Node& candidate) {
      thread_local Scratch per_thread;
      scratch_ = per_thread.taken ? &own_ : &per_thread;
      scratch_->taken = true;
      scratch_->frames.clear();
      if (scratch_->cursor) {
        scratch_->cursor->reset(candidate);
      } else {
        scratch_->cursor.emplace(candidate);
      }
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    ~ScratchLease() {
      scratch_->frames.clear();  // drops what the frames hold (captures, trial environments)
      scratch_->taken = false;
    }
    TreeCursor& cursor() { return *scratch_->cursor; }
    std::vector<Frame>& frames() { return scratch_->frames; }

   private:
    Scratch own_;
    Scratch* scratch_;
  };

  ScratchLease lease_;
  TreeCursor& cursor_;
  EnvView* walk_env_ = nullptr;
  std::vector<Frame>& frames_;
};

}  // namespace

bool match_meta_var(EnvView& env, const MetaVariable& variable, const Node& node) {
  return std::visit(Overloaded{
                        [&](const MetaVariable::Capture& capture) {
                          if (capture.named && !node.is_named()) return false;
                          return env_bind_single(env.to_mut(), capture.name, node);
                        },
                        [&](const MetaVariable::Dropped& dropped) { return !dropped.named || node.is_named(); },
                        [](const MetaVariable::Multiple&) { return true; },
                        [&](const MetaVariable::MultiCapture& multi) {
                          return env_bind_multi(env.to_mut(), multi.name, std::vector<Node>{node});
                        },
                    },
                    variable.value);
}

MatchStep match_pattern_node(const Pattern& pattern, const PatternNode& goal, const Node& candidate, EnvView& env,
                             Strictness strictness) {
  const PatternNode::Internal* internal = goal.internal();
  if (internal == nullptr) return match_leaf(goal, candidate, env, strictness);
  if (!internal_may_match(*internal, candidate, strictness)) return MatchStep::NoMatch;
  // The walk opens by comparing a leading terminal goal with the first child; when that
  // fails, the walk would fail at once, so it need not be set up.
  const auto goals = pattern.children(*internal);
  if (!goals.empty() && goals.front().terminal() != nullptr &&
      match_terminal(*goals.front().terminal(), *candidate.child(0), strictness) == MatchStep::NoMatch) {
    return MatchStep::NoMatch;
  }
  ChildrenWalk walk(pattern, strictness, candidate);
  return walk.run(*internal, env) ? MatchStep::MatchedBoth : MatchStep::NoMatch;
}

std::optional<Node> match_pattern(const Pattern& pattern, const Node& node, EnvView& env) {
  if (pattern.root_kind() && node.kind_id() != *pattern.root_kind()) return std::nullopt;
  EnvView working = env.borrow();
  const PatternNode& root = pattern.root();
  bool matched = false;
  if (root.meta_var() != nullptr && pattern.strictness() == Strictness::Smart) {
    matched = match_meta_var(working, *root.meta_var(), node);
  } else {
    matched = match_pattern_node(pattern, root, node, working, pattern.strictness()) == MatchStep::MatchedBoth;
  }
  if (!matched) return std::nullopt;
  env.commit(std::move(working));
  return node;
}

}  // namespace norvel_core
