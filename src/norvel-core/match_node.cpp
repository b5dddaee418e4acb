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
#include "norvel-language/parsers.hpp"
#include "platform/overloaded.hpp"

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

MatchStep match_terminal(const PatternNode::Terminal& goal, const Node& candidate, std::uint16_t kind,
                         Strictness strictness) {
  const bool agree = kinds_agree(goal.kind_id, kind);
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

// Whether a meta-variable of the pattern accepts a node, binding or comparing its capture by id.
bool match_pattern_var(EnvView& env, const PatternNode::MetaVar& var, const Node& node) {
  return std::visit(platform::Overloaded{
                        [&](const MetaVariable::Capture& capture) {
                          if (capture.named && !node.is_named()) return false;
                          return env_bind_single(env.to_mut(), var.id, node);
                        },
                        [&](const MetaVariable::Dropped& dropped) { return !dropped.named || node.is_named(); },
                        [](const MetaVariable::Multiple&) { return true; },
                        [&](const MetaVariable::MultiCapture&) {
                          return env_bind_multi(env.to_mut(), var.id, NodeRun::one(node));
                        },
                    },
                    var.variable.value);
}

MatchStep match_leaf(const PatternNode& goal, const Node& candidate, std::uint16_t kind, EnvView& env,
                     Strictness strictness) {
  if (const PatternNode::MetaVar* var = goal.pattern_meta_var()) {
    if (skips_extras(strictness) && candidate.is_extra()) return MatchStep::SkipCandidate;
    return match_pattern_var(env, *var, candidate) ? MatchStep::MatchedBoth : MatchStep::NoMatch;
  }
  return match_terminal(*goal.terminal(), candidate, kind, strictness);
}

// What an internal goal asks before its children are walked: its kind (unless `Template`)
// and at least one child on the candidate.
bool internal_may_match(const PatternNode::Internal& goal, const Node& candidate, std::uint16_t kind,
                        Strictness strictness) {
  if (strictness != Strictness::Template && !kinds_agree(goal.kind_id, kind)) return false;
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

// `count` less `drop`, never below zero.
std::uint32_t without_last(std::uint32_t count, std::size_t drop) {
  return count - static_cast<std::uint32_t>(std::min<std::size_t>(drop, count));
}

// The children walk of one internal goal against one candidate and, below it, of every
// internal goal met on the way.
class ChildrenWalk {
 public:
  ChildrenWalk(const Pattern& pattern, Strictness strictness, const Node& candidate)
      : pattern_(pattern),
        strictness_(strictness),
        lease_(candidate),
        cursor_(lease_.cursor()),
        frames_(lease_.frames()) {
    // A trial environment held by a frame may be borrowed by the frames above it, so the stack
    // must never move: it gets room for the deepest nesting of the pattern at once (the
    // thread's stack keeps that room for later walks).
    frames_.reserve(pattern.internal_depth());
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

  enum class Phase : std::uint8_t {
    Ellipsis,   // at a goal that may be an ellipsis
    LazyTrial,  // an ellipsis takes candidates until the next goal matches one
    Single,     // one goal against the next candidate
    AfterGoal,  // a goal is done
  };
  enum class Awaiting : std::uint8_t { SingleResult, TrialResult };

  struct Frame {
    explicit Frame(const Node& candidate) : parent(candidate) {}
    Node parent;  // the candidate whose children are walked
    std::span<const PatternNode> goals;
    std::size_t goal = 0;         // index of the current goal
    std::uint32_t total = 0;      // children of the candidate
    std::uint32_t remaining = 0;  // candidates not consumed; the cursor is on the next one
    Phase phase = Phase::Ellipsis;
    Awaiting awaiting = Awaiting::SingleResult;
    std::ptrdiff_t env_frame = kWalkEnv;             // whose trial environment this frame writes to
    const PatternNode::MetaVar* ellipsis = nullptr;  // a named ellipsis being matched
    std::size_t skipped = 0;                         // trivial goals skipped after the ellipsis
    std::uint32_t taken_from = 0;                    // position of the first candidate the ellipsis took
    std::uint32_t taken = 0;                         // how many it took
    std::optional<EnvView> trial;                    // alive while an internal goal is tried below this frame

    std::uint32_t position() const { return total - remaining; }
    NodeRun taken_run(std::uint32_t count) const { return NodeRun::children(parent, taken_from, count); }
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
    Frame& frame = frames_.emplace_back(cursor_.current());
    frame.goals = pattern_.children(goal);
    frame.total = frame.parent.child_count();
    frame.remaining = frame.total;
    frame.env_frame = env_frame;
    cursor_.goto_first_child();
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
          const std::uint16_t kind = candidate.kind_id();
          if (const auto* internal = goal.internal()) {
            if (internal_may_match(*internal, candidate, kind, strictness_)) {
              frame.trial.emplace(env_of(frame).borrow());
              frame.awaiting = Awaiting::TrialResult;
              return Action{internal, static_cast<std::ptrdiff_t>(index), false};
            }
            ended = after_trial(frame, MatchStep::NoMatch);
          } else {
            EnvView trial = env_of(frame).borrow();
            ended = after_trial(frame, match_leaf(goal, candidate, kind, trial, strictness_));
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
          const std::uint16_t kind = candidate.kind_id();
          if (const auto* internal = goal.internal()) {
            if (internal_may_match(*internal, candidate, kind, strictness_)) {
              frame.awaiting = Awaiting::SingleResult;
              return Action{internal, frame.env_frame, false};
            }
            ended = after_single(frame, MatchStep::NoMatch);
          } else {
            ended = after_single(frame, match_leaf(goal, candidate, kind, env_of(frame), strictness_));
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
    const PatternNode::MetaVar* var = current.pattern_meta_var();
    frame.ellipsis = std::holds_alternative<MetaVariable::MultiCapture>(var->variable.value) ? var : nullptr;
    frame.taken_from = frame.position();
    frame.taken = 0;
    frame.skipped = 0;
    ++frame.goal;
    while (frame.goal < frame.goals.size() && frame.goals[frame.goal].is_trivial()) {
      ++frame.goal;
      ++frame.skipped;
    }
    if (frame.goal == frame.goals.size()) return match_trailing_ellipsis(frame);
    if (frame.goals[frame.goal].is_ellipsis()) {
      // Two ellipses in a row: the first takes exactly one candidate.
      consume(frame);
      if (frame.remaining == 0) return false;
      if (frame.ellipsis != nullptr) {
        const NodeRun run = frame.taken_run(frame.skipped == 0 ? 1 : 0);
        if (!env_bind_multi(env_of(frame).to_mut(), frame.ellipsis->id, run)) return false;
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
      if (frame.ellipsis != nullptr) {
        const NodeRun run = frame.taken_run(without_last(frame.taken, frame.skipped));
        if (!env_bind_multi(env_of(frame).to_mut(), frame.ellipsis->id, run)) return false;
      }
      frame.phase = Phase::Single;  // the same goal and candidate again, with the real environment
      return std::nullopt;
    }
    ++frame.taken;
    consume(frame);
    if (frame.remaining == 0) return false;
    return std::nullopt;
  }

  // The ellipsis is the last significant goal: it takes every remaining candidate, and the
  // skipped trivial goals leave as many of them out of the capture.
  bool match_trailing_ellipsis(Frame& frame) {
    if (frame.ellipsis == nullptr) return true;
    const std::uint32_t taken = frame.taken + frame.remaining;
    while (frame.remaining > 0) consume(frame);
    return env_bind_multi(env_of(frame).to_mut(), frame.ellipsis->id,
                          frame.taken_run(without_last(taken, frame.skipped)));
  }

  std::optional<bool> after_single(Frame& frame, MatchStep step) {
    switch (step) {
      case MatchStep::MatchedBoth:
        consume(frame);
        ++frame.goal;
        frame.phase = Phase::AfterGoal;
        return std::nullopt;
      case MatchStep::SkipBoth: consume(frame); [[fallthrough]];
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
  // The cursor and frame stack of a walk. Each thread keeps one frame stack between matches,
  // so that trying a candidate allocates nothing once the thread has warmed up; a walk that
  // starts while the thread's stack is taken (a match inside a match) uses a stack of its own.
  struct Frames {
    std::vector<Frame> stack;
    bool taken = false;
  };
  class ScratchLease {
   public:
    explicit ScratchLease(const Node& candidate) : cursor_(candidate) {
      thread_local Frames per_thread;
      frames_ = per_thread.taken ? &own_ : &per_thread;
      frames_->taken = true;
      frames_->stack.clear();
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    ~ScratchLease() {
      frames_->stack.clear();  // drops what the frames hold (trial environments)
      frames_->taken = false;
    }
    TreeCursor& cursor() { return *cursor_; }
    std::vector<Frame>& frames() { return frames_->stack; }

   private:
    ScratchCursor cursor_;
    Frames own_;
    Frames* frames_;
  };

  ScratchLease lease_;
  TreeCursor& cursor_;
  EnvView* walk_env_ = nullptr;
  std::vector<Frame>& frames_;
};

MatchStep match_goal(const Pattern& pattern, const PatternNode& goal, const Node& candidate, std::uint16_t kind,
                     EnvView& env, Strictness strictness) {
  const PatternNode::Internal* internal = goal.internal();
  if (internal == nullptr) return match_leaf(goal, candidate, kind, env, strictness);
  if (!internal_may_match(*internal, candidate, kind, strictness)) return MatchStep::NoMatch;
  // The walk opens by comparing a leading terminal goal with the first child; when that
  // fails, the walk would fail at once, so it need not be set up.
  const auto goals = pattern.children(*internal);
  if (!goals.empty() && goals.front().terminal() != nullptr) {
    const Node first = *candidate.child(0);
    if (match_terminal(*goals.front().terminal(), first, first.kind_id(), strictness) == MatchStep::NoMatch) {
      return MatchStep::NoMatch;
    }
  }
  ChildrenWalk walk(pattern, strictness, candidate);
  return walk.run(*internal, env) ? MatchStep::MatchedBoth : MatchStep::NoMatch;
}

}  // namespace

bool match_meta_var(EnvView& env, const MetaVariable& variable, const Node& node) {
  PatternNode::MetaVar var{variable};
  if (auto name = variable.captured_name()) var.id = intern_var(*name);
  return match_pattern_var(env, var, node);
}

MatchStep match_pattern_node(const Pattern& pattern, const PatternNode& goal, const Node& candidate, EnvView& env,
                             Strictness strictness) {
  return match_goal(pattern, goal, candidate, candidate.kind_id(), env, strictness);
}

std::optional<Node> match_pattern(const Pattern& pattern, const Node& node, std::uint16_t kind, EnvView& env) {
  if (pattern.root_kind() && kind != *pattern.root_kind()) return std::nullopt;
  EnvView working = env.borrow();
  const PatternNode& root = pattern.root();
  bool matched = false;
  if (const PatternNode::MetaVar* var = root.pattern_meta_var(); var && pattern.strictness() == Strictness::Smart) {
    matched = match_pattern_var(working, *var, node);
  } else {
    matched = match_goal(pattern, root, node, kind, working, pattern.strictness()) == MatchStep::MatchedBoth;
  }
  if (!matched) return std::nullopt;
  env.commit(std::move(working));
  return node;
}

std::optional<Node> match_pattern(const Pattern& pattern, const Node& node, EnvView& env) {
  return match_pattern(pattern, node, node.kind_id(), env);
}

}  // namespace norvel_core
