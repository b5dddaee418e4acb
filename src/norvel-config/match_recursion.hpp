// How matching follows a utility that reaches itself (through `inside`, `has`, `precedes` or
// `follows`) over code of any depth or length without recursing deeper than a thread's stack,
// and without walking the same chain of nodes again for every node on it.
//
// Such a utility's outcome on a node is remembered for the rest of the tree: whether it matched,
// the node it yielded and, when the utility uses captures, the captures it left, keyed by the
// captures bound before it. A later match that reaches the utility on that node takes the
// outcome instead of matching again, so a chain of N statements costs N steps, not N * N / 2.
//
// A match that reaches such a utility more than `kSuspendLevel` rule levels deep does not go
// deeper: it asks for that outcome (a `UtilityGoal`) and unwinds, failing at once on every level.
// The match that started it (the driven match, at the bottom of the thread's stack) then works
// the goals off an explicit stack, each from the bottom of the thread's stack again, and starts
// over once they are known; every attempt gets further, since all it learnt is remembered. The
// answer is the recursive one: remembering and unwinding change how it is found, not what it is.
//
// A match that comes back to the utility on the same node with the same captures while it is
// still matching there would never end; it stops (`MatchStop::Cycle`), and so does a match that
// nests deeper than `kMaxMatchDepth` levels through rules whose outcomes are not remembered
// (`MatchStop::TooDeep`). Only that driven match stops: it fails, its caller can take the reason,
// and everything remembered before stays true.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

struct LocalUtil;

// Rule levels a match may nest before it asks for a remembered utility's outcome instead of
// matching it; with the levels that rules without such utilities add (`kMaxRuleNesting` at most,
// and the document's rule) a match stays well within `kMaxMatchDepth`.
inline constexpr std::uint32_t kSuspendLevel = 256;
// Deeper than any match nests through remembered utilities, and shallow enough for the stack of a
// scanning thread under the sanitizers.
inline constexpr std::uint32_t kMaxMatchDepth = 1000;

// A call of a parameterized utility matches a whole rule core (with an environment and an
// argument frame of its own) on frames several times those of one rule level: it counts as this
// many more levels against `kMaxMatchDepth`, so that a chain of calls at the bound still fits
// the stack of a scanning worker under the sanitizers.
inline constexpr std::uint32_t kCallLevels = 4;

enum class MatchStop : std::uint8_t { Cycle, TooDeep };

// Whether nothing is bound in `env`: a match with it is a match with nothing bound before.
inline bool env_is_empty(const norvel_core::MetaVarEnv& env) {
  return env.singles().empty() && env.multis().empty() && env.transformed_vars().empty();
}

// The outcome of a remembered utility on the node numbered `node`, with the captures bound
// before it when the utility uses captures (else none), that a match needs before it can go on.
struct UtilityGoal {
  const LocalUtil* util;
  std::uint32_t node;
  std::optional<norvel_core::MetaVarEnv> env;
};

// What a thread's matches keep on its links (tree_links.hpp) while they run, and the remembered
// outcomes of utilities that use captures for the recorded tree. Not thread-safe, like the links.
struct MatchRecursion {
  enum class Unwind : std::uint8_t { None, Suspend, Stop };

  // Rule levels of the match in progress.
  std::uint32_t level = 0;
  // A driven match is running: a match started inside it is part of it.
  bool active = false;
  // While not `None`, every match fails at once, down to the driven match.
  Unwind unwind = Unwind::None;
  std::optional<UtilityGoal> wanted;    // with `Suspend`
  MatchStop reason = MatchStop::Cycle;  // with `Stop`
  // Why the last driven match stopped, until taken (match_rule.hpp, `take_match_stop`).
  std::optional<MatchStop> stopped;

  // Remembered outcomes of utilities that use captures. With nothing bound before, for the
  // recorded tree: a node's memo slot holds the entry's place in `kept`.
  struct Kept {
    std::uint32_t outcome;
    std::optional<norvel_core::MetaVarEnv> after;  // when the match added captures
  };
  std::vector<Kept> kept;
  // With captures bound before, only for the driven match in progress: such captures are those of
  // one match and rarely meet another's, and keeping them for the tree would cost memory in
  // proportion to the matches times the chains they walk. Found by utility and node; each entry
  // holds the next one for other captures.
  struct Passing {
    norvel_core::MetaVarEnv before;
    std::uint32_t outcome;
    std::optional<norvel_core::MetaVarEnv> after;
    std::uint32_t next;
  };
  std::vector<Passing> passing;
  struct PlaceHash {
    std::size_t operator()(const std::pair<const LocalUtil*, std::uint32_t>& place) const {
      return std::hash<const void*>{}(place.first) * 31 + place.second;
    }
  };
  std::unordered_map<std::pair<const LocalUtil*, std::uint32_t>, std::uint32_t, PlaceHash> passing_first;

  void suspend(UtilityGoal goal) {
    if (unwind != Unwind::None) return;
    unwind = Unwind::Suspend;
    wanted.emplace(std::move(goal));
  }
  void stop(MatchStop why) {
    if (unwind != Unwind::None) return;
    unwind = Unwind::Stop;
    reason = why;
  }
  bool unwinding() const { return unwind != Unwind::None; }
  // Ends the driven match: what it remembered with captures bound before goes.
  void finish() {
    active = false;
    unwind = Unwind::None;
    wanted.reset();
    passing.clear();
    passing_first.clear();
  }
  // Forgets the match in progress (not what is remembered for the tree), as a new lease of the
  // links starts.
  void restart() {
    finish();
    level = 0;
    stopped.reset();
  }
};

}  // namespace norvel_config
