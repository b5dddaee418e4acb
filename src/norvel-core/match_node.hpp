// The node matcher: whether a compiled pattern matches one syntax node under its strictness,
// with lazy `$$$` ellipses and captures written through a copy-on-write environment.
#pragma once

#include <cstdint>
#include <optional>

#include "norvel-core/meta_var_env.hpp"
#include "norvel-core/pattern.hpp"
#include "norvel-core/source.hpp"
#include "norvel-core/strictness.hpp"

namespace norvel_core {

// The outcome of comparing one pattern node (the goal) with one tree node (the candidate).
enum class MatchStep : std::uint8_t {
  MatchedBoth,    // both correspond and are consumed
  SkipBoth,       // neither matters here; both are consumed
  SkipGoal,       // the goal may be left out; the candidate stays
  SkipCandidate,  // the candidate may be left out; the goal stays
  NoMatch,        // the whole match fails
};

// Matches the pattern against `node`. On success the node is returned and `env` holds the
// captures the match added; on failure `env` is exactly as before. No allocation happens
// for a node whose kind cannot match.
std::optional<Node> match_pattern(const Pattern& pattern, const Node& node, EnvView& env);
// The same with the node's kind id, as a walk that has read it already passes it on.
std::optional<Node> match_pattern(const Pattern& pattern, const Node& node, std::uint16_t kind, EnvView& env);

// Compares one goal of `pattern` with one candidate under `strictness`, writing captures
// into `env`. The walk below an internal goal uses an explicit stack, not recursion.
MatchStep match_pattern_node(const Pattern& pattern, const PatternNode& goal, const Node& candidate, EnvView& env,
                             Strictness strictness);

// Whether a meta-variable accepts a node, binding or comparing its capture.
bool match_meta_var(EnvView& env, const MetaVariable& variable, const Node& node);

}  // namespace norvel_core
